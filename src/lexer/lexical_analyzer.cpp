/*
 * Splits the source text into lexemes with a state machine whose states are member functions. Run
 * resets everything, then hands the character at position_ to the current state until a state
 * returns false, which Start does at the zero byte. A state may leave a character unconsumed and
 * change state_, so that the next state sees the same character. Words and constants collect in
 * text_ and, like the terminals, end in one of the Add methods, which fill the program's tables.
 * Failures leave by exception, so the observer's Analyzed is reached only after a complete
 * analysis.
 */
#include "lexer/lexical_analyzer.h"

#include <algorithm>
#include <memory>

#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "language/terminals.h"
#include "program/constant.h"

namespace {

// Character classes, looked up by the unsigned byte.
enum CharClass : std::uint8_t {
    kOther, // every character that starts no lexeme
    kZero,  // the end of the text
    kBlank, // space, tab, carriage return, backspace
    kLineFeed,
    kLetter, // a..z, A..Z, _
    kDigit,
    kSingle, // a one-character terminal that begins no longer one: ; + - * / % ( ) { } , :
    kBang,
    kLess,
    kEqual,
    kGreater,
    kOpenBracket,
};

// Built at compile time, so classifying a character costs one array access. single_code is 0 for
// characters of other classes, which is also the code of ";", so it means something only where the
// class is kSingle.
struct ClassTable {
    CharClass of[256];
    std::int32_t single_code[256]; // the terminal code of a kSingle character

    constexpr ClassTable() : of{}, single_code{} {
        for (auto& c : of) c = kOther;
        of[0] = kZero;
        of[static_cast<unsigned char>(' ')] = kBlank;
        of[static_cast<unsigned char>('\t')] = kBlank;
        of[static_cast<unsigned char>('\r')] = kBlank;
        of[static_cast<unsigned char>('\b')] = kBlank;
        of[static_cast<unsigned char>('\n')] = kLineFeed;
        for (int c = 'a'; c <= 'z'; ++c) of[c] = kLetter;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = kLetter;
        of[static_cast<unsigned char>('_')] = kLetter;
        for (int c = '0'; c <= '9'; ++c) of[c] = kDigit;
        // The terminal table says which characters are terminals by themselves.
        for (std::int32_t code = 0; code < terminal::kCount; ++code) {
            const std::string_view text = terminal::kTexts[code];
            // Skips the words and the empty end-of-text entry, and also "<", "=" and ">", which
            // begin longer operators and get classes of their own below.
            if (text.size() != 1 || terminal::BeginsLongerTerminal(text.front())) continue;
            of[static_cast<unsigned char>(text.front())] = kSingle;
            single_code[static_cast<unsigned char>(text.front())] = code;
        }
        of[static_cast<unsigned char>('!')] = kBang;
        of[static_cast<unsigned char>('<')] = kLess;
        of[static_cast<unsigned char>('=')] = kEqual;
        of[static_cast<unsigned char>('>')] = kGreater;
        of[static_cast<unsigned char>('[')] = kOpenBracket;
    }
};

constexpr ClassTable kClasses;

std::int32_t SingleCharacterCode(char c) { return kClasses.single_code[static_cast<unsigned char>(c)]; }

// The cast matters: where char is signed, bytes above 127 would index before the table.
CharClass ClassOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

} // namespace

void CLexical_Analyzer::Run(CProgram* program, CLexer_Observer* observer) {
    if (program == nullptr) throw CFailure("не верно: CProgram * _program == NULL  \r\n "_cp);
    program_ = program;
    observer_ = observer;
    // Kept apart from observer_, because an observer that does not want the lexemes is still told
    // of the end.
    lexeme_observer_ = observer != nullptr && observer->WantsLexemes() ? observer : nullptr;
    Reset();
    const CText& source = program_->source;
    SetNextFigure(0);
    // The first step stands outside the loop: a source that begins with the zero byte ends here,
    // before ShowProgress can divide by its length.
    if ((this->*state_)(source.CharAt(position_))) {
        std::int64_t last_shown = 0;
        for (;;) {
            // A position equal to the length is still handed to the state; only one beyond it is a
            // failure.
            if (source.Length() < position_) throw CFailure("не найден конец кода \\0 \r\n "_cp);
            if (position_ >= figure_at_) ShowProgress(last_shown);
            if (!(this->*state_)(source.CharAt(position_))) break;
        }
    }
    if (observer_ != nullptr) observer_->Analyzed(*program_);
}

void CLexical_Analyzer::Reset() {
    state_ = &CLexical_Analyzer::Start;
    position_ = 0;
    start_ = 0;
    program_->constants.Clear();
    program_->lexemes.Clear();
    program_->identifiers.Clear();
    // The index maps words to places in identifiers, so both must be emptied together; a leftover
    // entry would point into the old table.
    identifier_index_.clear();
    line_ = 0;
    constant_failed_ = false;
    text_.SetLength(0);
}

// The figure is (position + 1) * 100 / length, shown whenever it changes.
// It only grows, so it is looked at again only from the first position at
// which it is above the one shown.
void CLexical_Analyzer::ShowProgress(std::int64_t& last_shown) {
    // 64-bit, so that a large source cannot overflow the figure.
    const std::int64_t p = (static_cast<std::int64_t>(position_) + 1) * 100 / program_->source.Length();
    if (p != last_shown) {
        last_shown = p;
        // The carriage return lets each figure overwrite the one before it on a terminal.
        CText figure("\r");
        figure += static_cast<std::int32_t>(p);
        figure += "%  ";
        console::WriteProgress(figure);
    }
    SetNextFigure(last_shown);
}

void CLexical_Analyzer::SetNextFigure(std::int64_t last_shown) {
    // The first position with (position + 1) * 100 >= (last_shown + 1) * length.
    const std::int64_t length = program_->source.Length();
    // Adding 99 rounds the division up. With length 250 and 0 shown, (250 + 99) / 100 - 1 = 2, and
    // position 2 gives 3 * 100 / 250 = 1, while position 1 still gives 0.
    const std::int64_t next = ((last_shown + 1) * length + 99) / 100 - 1;
    // The cap, length + 1, lies past the last position that Run accepts.
    figure_at_ = static_cast<std::int32_t>(std::min(next, length + 1));
}

// Decides by the first character what kind of lexeme begins. It is the only state that returns
// false, so the others must come back here for the analysis to end.
bool CLexical_Analyzer::Start(char c) {
    CharClass k = ClassOf(c);
    switch (k) {
    case kZero:
        Begin();
        AddTerminal(terminal::kEndOfText); // the zero byte equals the empty entry
        return false;
    case kLineFeed:
    case kBlank:
        // A run of blanks and line feeds in one call.
        for (;;) {
            if (k == kLineFeed) ++line_;
            Consume();
            // Leaving early loses nothing: the state is still Start, and Run calls it again with
            // the next character.
            if (!TakesNext()) break;
            k = ClassOf(Next());
            if (k != kBlank && k != kLineFeed) break;
        }
        break;
    case kSingle:
        Begin();
        Consume();
        AddTerminal(SingleCharacterCode(c));
        break;
    case kBang:
    case kLess:
    case kEqual:
    case kGreater:
        // An operator that a longer one may begin with: the next character decides.
        Begin();
        Consume();
        state_ = AfterOperatorStart(k);
        break;
    case kOpenBracket:
    case kLetter:
        Begin();
        // The opening bracket is kept too, so a constant reaches AddConstant with both its
        // brackets.
        text_.AssignChar(c);
        Consume();
        state_ = k == kLetter ? &CLexical_Analyzer::Word : &CLexical_Analyzer::Constant;
        break;
    case kDigit:
    case kOther:
        // A digit starts no lexeme: numbers stand only inside brackets, and digits in a word only
        // after its first character.
        Fail();
    }
    return true;
}

// The parameter is a plain byte because CharClass is local to this source file. The default case
// stands for kGreater, the one other class that Start passes.
CLexical_Analyzer::State CLexical_Analyzer::AfterOperatorStart(std::uint8_t character_class) {
    switch (character_class) {
    case kBang:
        return &CLexical_Analyzer::AfterBang;
    case kLess:
        return &CLexical_Analyzer::AfterLess;
    case kEqual:
        return &CLexical_Analyzer::AfterEqual;
    default:
        return &CLexical_Analyzer::AfterGreater;
    }
}

// The longest operator wins: "<=>" goes through AfterLessEqual and becomes one lexeme. A character
// that does not extend the operator is not consumed, so Start sees it next; the other After states
// work the same way.
bool CLexical_Analyzer::AfterLess(char c) {
    if (c == '<') {
        Consume();
        AddTerminal(terminal::kLabelOpen);
    } else if (c == '=') {
        Consume();
        state_ = &CLexical_Analyzer::AfterLessEqual;
        return true;
    } else {
        AddTerminal(terminal::kLess);
    }
    state_ = &CLexical_Analyzer::Start;
    return true;
}

bool CLexical_Analyzer::AfterLessEqual(char c) {
    if (c == '>') {
        Consume();
        AddTerminal(terminal::kSameDegree);
    } else {
        AddTerminal(terminal::kLessEqual);
    }
    state_ = &CLexical_Analyzer::Start;
    return true;
}

// At most two characters are taken, so ">>=" gives ">>" and then "=".
bool CLexical_Analyzer::AfterGreater(char c) {
    if (c == '=') {
        Consume();
        AddTerminal(terminal::kGreaterEqual);
    } else if (c == '>') {
        Consume();
        AddTerminal(terminal::kLabelClose);
    } else {
        AddTerminal(terminal::kGreater);
    }
    state_ = &CLexical_Analyzer::Start;
    return true;
}

bool CLexical_Analyzer::AfterEqual(char c) {
    if (c == '=') {
        Consume();
        AddTerminal(terminal::kEqual);
    } else {
        AddTerminal(terminal::kAssign);
    }
    state_ = &CLexical_Analyzer::Start;
    return true;
}

bool CLexical_Analyzer::AfterBang(char c) {
    // "!" is no terminal by itself, so anything but "=" after it is an error.
    if (c != '=') Fail();
    Consume();
    AddTerminal(terminal::kNotEqual);
    state_ = &CLexical_Analyzer::Start;
    return true;
}

bool CLexical_Analyzer::Word(char c) {
    CharClass k = ClassOf(c);
    if (k == kLetter || k == kDigit) {
        // The word's letters and digits in one call.
        do {
            text_.AppendChar(c);
            // The loop condition also loads c and k, so the body appends the character that was
            // just tested.
            Consume();
        } while (TakesNext() && ((k = ClassOf(c = Next())) == kLetter || k == kDigit));
        return true;
    }
    static const CText kComment("rem");
    // Compared only when the word is complete: "rem" opens a comment and adds no lexeme, while
    // "remark" is an ordinary word.
    if (text_ == kComment) {
        state_ = &CLexical_Analyzer::Comment;
    } else {
        AddWord(text_);
        state_ = &CLexical_Analyzer::Start;
    }
    return true;
}

bool CLexical_Analyzer::Comment(char c) {
    if (c != '\n' && c != '\0') {
        do {
            Consume();
        } while (TakesNext() && (c = Next()) != '\n' && c != '\0');
    } else {
        // The line feed or zero byte is left for Start, which counts the line or ends the text.
        state_ = &CLexical_Analyzer::Start;
    }
    return true;
}

namespace {

// The characters inside a constant that keep it in the same state.
bool InConstantRun(CharClass k, char c) {
    return k == kBlank || k == kLineFeed || k == kDigit || c == '+' || c == '-';
}

} // namespace

// Collects a constant up to its closing bracket: "[2x^3 - 1]" becomes "[2x^3-1]". Only the
// characters and the pair "x^" are checked here; the rest is left to Parse in AddConstant.
bool CLexical_Analyzer::Constant(char c) {
    CharClass k = ClassOf(c);
    if (InConstantRun(k, c)) {
        // Digits and signs are kept, blanks and line feeds dropped, in one call.
        for (;;) {
            if (k == kLineFeed) {
                // Start never sees these line feeds, so they must be counted here to keep line_
                // right.
                ++line_;
            } else if (k != kBlank) {
                text_.AppendChar(c);
            }
            // Since blanks leave no trace in text_, "[1 2]" reads as "[12]".
            Consume();
            if (!TakesNext()) break;
            c = Next();
            k = ClassOf(c);
            if (!InConstantRun(k, c)) break;
        }
    } else if (c == 'x') {
        text_.AppendChar(c);
        Consume();
        state_ = &CLexical_Analyzer::ConstantX;
    } else if (c == ']') {
        text_.AppendChar(c);
        Consume();
        AddConstant(text_);
        state_ = &CLexical_Analyzer::Start;
    } else {
        // The zero byte comes here as well, so an unclosed constant fails instead of ending the
        // text.
        Fail();
    }
    return true;
}

bool CLexical_Analyzer::ConstantX(char c) {
    // No blank is dropped in this state, so the "^" must follow the "x" directly.
    if (c != '^') Fail();
    text_.AppendChar(c);
    Consume();
    state_ = &CLexical_Analyzer::Constant;
    return true;
}

void CLexical_Analyzer::AddTerminal(std::int32_t code) {
    CLexeme* lexeme = NewLexeme();
    lexeme->code = code;
    program_->lexemes.Push(lexeme);
    // Called last in each Add method, when the code and index are set, since observers are
    // promised a complete lexeme.
    Made();
}

void CLexical_Analyzer::AddWord(const CText& text) {
    CLexeme* lexeme = NewLexeme();
    program_->lexemes.Push(lexeme);
    // Terminals are tried first, so a word such as "while" never enters the identifier table.
    if (lexeme->SetTerminal(text)) return Made();
    lexeme->code = terminal::kIdentifier;
    std::string_view key(text.Data(), static_cast<std::size_t>(text.Length()));
    auto found = identifier_index_.find(key);
    if (found != identifier_index_.end()) {
        // A repeated name shares its first entry: "a b a" gives the indexes 0, 1, 0.
        lexeme->index = found->second;
        return Made();
    }
    CPtr_Array<CText>& identifiers = program_->identifiers;
    identifiers.PushCopy(text);
    lexeme->index = identifiers.Count() - 1;
    const CText& stored = *identifiers.At(lexeme->index);
    // The key is made from the table's own copy; the text passed in is the analyzer's text_, which
    // the next word overwrites.
    identifier_index_.emplace(std::string_view(stored.Data(), static_cast<std::size_t>(stored.Length())),
                              lexeme->index);
    Made();
}

// Each constant gets an entry of its own, even when an equal one exists. Its lexeme is pushed
// before parsing, so after a failure the lexeme is in the table but the constant is not.
void CLexical_Analyzer::AddConstant(const CText& text) {
    CLexeme* lexeme = NewLexeme();
    lexeme->code = terminal::kConstant;
    program_->lexemes.Push(lexeme);
    auto constant = std::make_unique<CConstant>();
    // Kept as long as the program, so without room to grow: a program has
    // as many constants as it has numbers.
    constant->text.SetGrowthStep(1);
    constant->text = text;
    try {
        constant->value.Parse(constant->text.Data());
    } catch (const CFailure& caught) {
        // The position of the constant, then what the reading found wrong.
        constant_failed_ = true;
        throw CFailure(ErrorText() + caught.Text());
    }
    // Ownership passes to the table only after a successful parse; until then the unique_ptr frees
    // the constant if an exception leaves.
    program_->constants.Push(constant.release());
    lexeme->index = program_->constants.Count() - 1;
    Made();
}

// Quotes the source from start_ up to, not including, position_. line_ is the number of line feeds
// passed, so the first line is reported as 0.
CText CLexical_Analyzer::ErrorText() const {
    CText message("не верна лексема ,после этой\""_cp);
    message.Append(program_->source, start_, position_ - start_);
    message += "\" на строке : "_cp;
    message += line_;
    message += " \\-с места : "_cp;
    message += start_;
    message += " до "_cp;
    message += position_;
    message += " \r\n ";
    return message;
}
