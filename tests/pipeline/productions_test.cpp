// The table of productions against the handlers: on every program of the
// end-to-end cases and the examples (and a few more, so that every row is
// applied), each expansion's row must say exactly what its handler pushed,
// item by item: the terminals, the nonterminals with their attributes and
// the elements with their values, as far as the row's notation fixes them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text.h"
#include "language/code_element.h"
#include "language/terminals.h"
#include "parser/lexeme_creator.h"
#include "parser/productions.h"
#include "pipeline_programs.h"

namespace {

// One expansion as the observer saw it: the row, the item expanded (its copy;
// none for the start) and the items pushed, in processing order.
struct Seen {
    EProduction production;
    // CRow_Check takes a missing item to mean that the row's left side must read "start".
    std::optional<CStore_Item> item;
    std::vector<CStore_Item> pushed;
    std::int32_t lexeme = 0; // the current one, which chose the production
};

// Keeps copies of items, not pointers, because the parser goes on changing its store after each
// call. Expanding notes the item and the store's depth, and the Expanded that follows turns them
// into one record, so the two calls must come in pairs.
class CRecorder : public CParser_Observer {
public:
    std::vector<Seen> seen;
    void Started(const CProgram&, const CStore_Item& top, const CPtr_Array<CStore_Item>& store) override {
        Seen start{EProduction::kStart, std::nullopt, {top}, 0};
        // The store is a stack with its top at the last index, so walking backwards lists the
        // items in the order they will be processed, after the top item passed apart.
        for (std::int32_t k = store.Count() - 1; k >= 0; --k) start.pushed.push_back(*store[k]);
        seen.push_back(start);
    }
    void Expanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store,
                   std::int32_t lexeme) override {
        item_ = top;
        // The depth marks where new items begin. With 5 items here and 8 in Expanded, indexes 7, 6
        // and 5 are what the handler pushed, read in that order.
        below_ = store.Count();
        lexeme_ = lexeme;
    }
    void Expanded(const CPtr_Array<CStore_Item>& store, EProduction production) override {
        Seen one{production, item_, {}, lexeme_};
        for (std::int32_t k = store.Count() - 1; k >= below_; --k) one.pushed.push_back(*store[k]);
        seen.push_back(one);
    }

private:
    CStore_Item item_;
    std::int32_t below_ = 0;
    std::int32_t lexeme_ = 0;
};

// The code a word of a row's lookahead column stands for: a terminal in
// quotes, ID, CONST or the end of text; none for "any", "other" and "otherwise".
std::optional<std::int32_t> LookaheadCode(const std::string& word) {
    if (word == "ID") return terminal::kIdentifier;
    if (word == "CONST") return terminal::kConstant;
    if (word == "end of text") return terminal::kEndOfText;
    // A word without quotes puts no condition on the lexeme, so the caller skips the comparison.
    if (word.size() < 2 || word.front() != '"') return std::nullopt;
    for (std::int32_t code = 0; code < terminal::kCount; ++code) {
        if (terminal::kTexts[code] == word.substr(1, word.size() - 2)) return code;
    }
    // A quoted word that matches no terminal is a mistake in the table, so it fails the test
    // instead of passing as "any".
    ADD_FAILURE() << "no terminal " << word;
    return std::nullopt;
}

// The row's lookahead column against the lexemes that chose it: "X" or
// "X, next Y" (or "X, otherwise").
void CheckSelection(const CProduction_Row& row, const CProgram& program, std::int32_t lexeme,
                    const std::string& where) {
    // The start is set up before any lexeme has chosen a production.
    if (row.production == EProduction::kStart) return;
    const std::string selects = row.selects;
    // A quoted comma is not mistaken for the separator, because a quote and not a blank follows
    // it. With no separator, the whole column is the first word.
    const std::size_t comma = selects.find(", ");
    auto code_at = [&](std::int32_t k) {
        // A position past the last lexeme yields -100 instead of reading outside the array.
        return k < program.lexemes.Count() ? program.lexemes.At(k)->code : -100;
    };
    if (const auto code = LookaheadCode(selects.substr(0, comma))) {
        EXPECT_EQ(code_at(lexeme), *code) << where << ": " << row.text << " chosen by " << row.selects;
    }
    // "X, otherwise" ends here, with only X checked. The 7 is the length of ", next ", which is
    // also skipped below to reach Y.
    if (comma == std::string::npos || selects.compare(comma, 7, ", next ") != 0) return;
    if (const auto next = LookaheadCode(selects.substr(comma + 7))) {
        EXPECT_EQ(code_at(lexeme + 1), *next) << where << ": " << row.text << " chosen by " << row.selects;
    }
}

// The operation list expands into one comparison per operation. Each name loses its first four
// characters, the length of "FDO_", so rows can write just "plus" or "remainder".
Operation OperationNamed(const std::string& word) {
#define POLYTRAN_OPERATION_WORD(operation, ...)                                                              \
    if (word == std::string_view(#operation).substr(4)) return Operation::operation;
    POLYTRAN_OPERATIONS(POLYTRAN_OPERATION_WORD)
#undef POLYTRAN_OPERATION_WORD
    ADD_FAILURE() << "no operation FDO_" << word;
    // The failure is already recorded; this value only lets the caller go on.
    return Operation::kCount;
}

// Searches by the printed name, so a row's spelling must match NonterminalName exactly.
Nonterminal NonterminalNamed(const std::string& name) {
    for (int k = 0; k < static_cast<int>(Nonterminal::kCount); ++k) {
        if (name == NonterminalName(static_cast<Nonterminal>(k))) return static_cast<Nonterminal>(k);
    }
    ADD_FAILURE() << "no nonterminal " << name;
    return Nonterminal::kCount;
}

// The short names that rows give attributes besides a0..a11.
std::int32_t ShortName(Nonterminal nonterminal, const std::string& name) {
    // The same letter can mean different attributes: r is attribute 1 in an expression but 3 in a
    // parameter list. The nonterminal being expanded therefore decides which map applies.
    static const std::map<std::string, std::int32_t> expression{{"m", 0}, {"r", 1}, {"md", 2}, {"ad", 3}};
    static const std::map<std::string, std::int32_t> parameters{{"f", 0}, {"n", 1}, {"s", 2}, {"r", 3}};
    const std::map<std::string, std::int32_t>* names = nullptr;
    switch (nonterminal) {
    case Nonterminal::E:
    case Nonterminal::N:
    case Nonterminal::P:
    case Nonterminal::P2:
    case Nonterminal::V2:
    case Nonterminal::V2N:
    case Nonterminal::V2P:
    case Nonterminal::V2P2:
        names = &expression;
        break;
    case Nonterminal::R:
    case Nonterminal::R1:
    case Nonterminal::R2:
        names = &parameters;
        break;
    default:
        break;
    }
    // The result -1 tells callers that the name is no short name here, so Value may treat it as
    // one found at expansion.
    if (names == nullptr) return -1;
    auto found = names->find(name);
    return found == names->end() ? -1 : found->second;
}

// Reads one row against one expansion; every disagreement is a failure
// naming the row.
class CRow_Check {
public:
    // Keeps a reference to the expansion, not a copy, so the record must outlive the check.
    CRow_Check(const Seen& seen, const std::string& where)
        : seen_(seen), row_(ProductionOf(seen.production)), where_(where) {}

    // Splits the row at its arrow, checks the left side against the expanded item, then reads the
    // right side symbol by symbol, each symbol using up the pushed items it describes. At the end
    // no pushed item may be left over.
    void Run() {
        const std::string text = row_.text;
        const std::size_t arrow = text.find(" -> ");
        ASSERT_NE(arrow, std::string::npos) << Context();
        const std::string left = text.substr(0, arrow);
        if (seen_.item) {
            EXPECT_EQ(left, NonterminalName(seen_.item->nonterminal)) << Context();
            EXPECT_EQ(row_.left, seen_.item->nonterminal) << Context();
            // The item carries the attributes its view names.
            EXPECT_EQ(static_cast<std::size_t>(seen_.item->attribute_count),
                      AttributeNames(seen_.item->nonterminal).size())
                << Context();
        } else {
            EXPECT_EQ(left, "start") << Context();
            EXPECT_EQ(row_.left, Nonterminal::kCount) << Context();
        }
        // Reading stops at the first failure, since row and items are then out of step and later
        // messages would mislead. The check covers the whole running test, not just this row.
        rest_ = text.substr(arrow + 4);
        while (!rest_.empty() && !::testing::Test::HasFailure()) Symbol();
        EXPECT_EQ(next_, seen_.pushed.size()) << Context() << "\nthe handler pushed more than the row says";
    }

private:
    const Seen& seen_;
    const CProduction_Row& row_;
    std::string where_;
    std::string rest_;
    std::size_t next_ = 0; // the next pushed item to read
    // Values of names first met in this row, such as new labels. Each check starts with none, so a
    // name ties values together only within one expansion.
    std::map<std::string, std::int32_t> bound_;

    std::string Context() const {
        return where_ + ": " + row_.text + " (item " + std::to_string(next_) + ")";
    }
    // Also drops the blanks after the token, so the rest begins at the next symbol. Take(0) drops
    // blanks alone.
    std::string Take(std::size_t n) {
        std::string token = rest_.substr(0, n);
        rest_.erase(0, n);
        while (!rest_.empty() && rest_.front() == ' ') rest_.erase(0, 1);
        return token;
    }
    // Moves on only when an item is left. On null the failure is already recorded, and callers
    // simply return.
    const CStore_Item* NextItem() {
        if (next_ >= seen_.pushed.size()) {
            ADD_FAILURE() << Context() << "\nthe row says more than the handler pushed";
            return nullptr;
        }
        return &seen_.pushed[next_++];
    }
    // The start has no expanded item, so its attributes count as zero.
    std::int32_t Attribute(std::int32_t k) const { return seen_.item ? seen_.item->Attribute(k) : 0; }

    // The value of an expression of the row: a number, an attribute, n+1, or
    // a name found at expansion, which must be the same wherever it stands.
    void Value(const std::string& expression, std::int32_t actual, bool bind) {
        // Splits off an addend first: "n+1" becomes the name n and 1. The name is then tried as a
        // number, as a numbered attribute, as a short name, and last as a name bound in this row.
        std::string name = expression;
        std::int32_t add = 0;
        if (const std::size_t plus = name.find('+'); plus != std::string::npos) {
            add = std::atoi(name.c_str() + plus + 1);
            name.erase(plus);
        }
        std::optional<std::int32_t> expected;
        if (!name.empty() && (std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == '-')) {
            expected = std::atoi(name.c_str());
        } else if (name.size() >= 2 && name[0] == 'a' && std::isdigit(static_cast<unsigned char>(name[1]))) {
            // The digit test keeps the short name "ad" from being read as a numbered attribute,
            // while "a10" gives attribute 10.
            expected = Attribute(std::atoi(name.c_str() + 1));
        } else if (const std::int32_t k = seen_.item ? ShortName(seen_.item->nonterminal, name) : -1;
                   k >= 0) {
            expected = Attribute(k);
        } else if (bind) {
            // The first use sets the value and cannot fail; later uses must agree. A new name
            // written with "+1" against an actual 5 is bound to 4, so the bare name must then
            // stand for 4.
            auto [place, fresh] = bound_.emplace(name, actual - add);
            if (fresh) return;
            expected = place->second;
        } else {
            // Without binding, an unknown name is left unchecked, so repeated emissions may carry
            // different values under one name.
            return;
        }
        EXPECT_EQ(actual, *expected + add) << Context() << "\n" << expression;
    }

    // The repeat count is an attribute of the expanded item, named by its short name; a name bound
    // in the row is not accepted.
    std::int32_t Count(const std::string& name) {
        const std::int32_t k = seen_.item ? ShortName(seen_.item->nonterminal, name) : -1;
        EXPECT_GE(k, 0) << Context() << "\nrepeated by " << name;
        return Attribute(k);
    }

    void Terminal(const std::string& text) {
        const CStore_Item* item = NextItem();
        if (item == nullptr) return;
        ASSERT_EQ(item->kind, ItemKind::kTerminal) << Context() << "\nexpected " << text;
        std::int32_t code = item->terminal_code;
        if (text == "ID" || text == "CONST") {
            EXPECT_EQ(code, text == "ID" ? terminal::kIdentifier : terminal::kConstant) << Context();
        } else {
            // A negative code would index before the start of the table of texts, so the check
            // must stop here.
            ASSERT_GE(code, 0) << Context() << "\nexpected " << text;
            EXPECT_EQ(terminal::kTexts[code], text.substr(1, text.size() - 2)) << Context();
        }
    }

    // An empty value means that the row does not fix it, and then only the operation is compared.
    void Emission(const std::string& op, const std::string& value, bool bind) {
        const CStore_Item* item = NextItem();
        if (item == nullptr) return;
        ASSERT_EQ(item->kind, ItemKind::kEmission) << Context() << "\nexpected {" << op << "}";
        EXPECT_EQ(item->operation, OperationNamed(op)) << Context() << "\nexpected {" << op << "}";
        if (!value.empty()) Value(value, item->value, bind);
    }

    // Takes a token such as "R[a0 a1]" apart into the name and its attribute values. A name
    // without brackets requires an item with no attributes.
    void Nonterminal(const std::string& token) {
        const std::size_t open = token.find('[');
        const std::string name = token.substr(0, open);
        const CStore_Item* item = NextItem();
        if (item == nullptr) return;
        ASSERT_EQ(item->kind, ItemKind::kNonterminal) << Context() << "\nexpected " << name;
        EXPECT_EQ(item->nonterminal, NonterminalNamed(name)) << Context();
        std::vector<std::string> values;
        if (open != std::string::npos) {
            // Leaves out both brackets: "R[a0 a1]" has 8 characters with the bracket at 1, so 5
            // characters from index 2 give "a0 a1".
            std::string list = token.substr(open + 1, token.size() - open - 2);
            for (std::size_t at = 0; at < list.size();) {
                std::size_t end = list.find(' ', at);
                if (end == std::string::npos) end = list.size();
                values.push_back(list.substr(at, end - at));
                at = end + 1;
            }
        }
        // "a0 ... a7" stands for every attribute from a0 to a7.
        std::vector<std::string> full;
        for (std::size_t k = 0; k < values.size(); ++k) {
            // Dots count as a range only between two values; at either end they are kept as an
            // ordinary word.
            if (values[k] != "..." || full.empty() || k + 1 == values.size()) {
                full.push_back(values[k]);
                continue;
            }
            // For "a0 ... a7" the list already ends in a0, the loop adds a1 to a6, and the next
            // round of the outer loop adds a7 itself.
            const int from = std::atoi(full.back().c_str() + 1);
            const int to = std::atoi(values[k + 1].c_str() + 1);
            for (int a = from + 1; a < to; ++a) full.push_back("a" + std::to_string(a));
        }
        // Stops on a difference, because the loop below uses one index for both lists.
        ASSERT_EQ(static_cast<std::size_t>(item->attribute_count), full.size()) << Context() << "\n" << token;
        for (std::size_t k = 0; k < full.size(); ++k) {
            Value(full[k], item->attributes[k], true);
        }
    }

    // W%, W* and W: the operators waiting by r, md and ad that are released.
    void Waiting(int level) {
        // Operators come out from the tightest binding to the loosest, and a higher level releases
        // fewer: 3 only the remainder, 2 also multiply or divide, 1 also plus or minus. With r=1,
        // md=2 and ad=1, W expects remainder, divide, plus, while W* stops after divide.
        auto emit = [&](const char* op) { Emission(op, "", false); };
        if (Attribute(1) == 1) emit("remainder");
        if (level > 2) return;
        if (Attribute(2) == 1) emit("multiply");
        if (Attribute(2) == 2) emit("divide");
        if (level > 1) return;
        if (Attribute(3) == 1) emit("plus");
        if (Attribute(3) == 2) emit("minus");
    }

    // The first character decides how the next symbol is read, and each branch removes what it
    // read, so the loop in Run comes to an end.
    void Symbol() {
        // The sign takes more than one byte in UTF-8, so its length is measured, not taken as 1.
        // It stands for pushing nothing.
        if (rest_.rfind("ε", 0) == 0) {
            Take(std::string_view("ε").size());
            return;
        }
        // The search starts after the opening quote, and the token keeps both quotes for Terminal
        // to strip.
        if (rest_.front() == '"') {
            Terminal(Take(rest_.find('"', 1) + 1));
            return;
        }
        if (rest_.front() == '{') {
            const std::string emission = rest_.substr(1, rest_.find('}') - 1);
            // Removes the text and its two braces but no blanks, because a repeat sign belongs to
            // the emission only when it follows directly.
            rest_.erase(0, emission.size() + 2);
            const std::size_t blank = emission.find(' ');
            const std::string op = emission.substr(0, blank);
            const std::string value = blank == std::string::npos ? "" : emission.substr(blank + 1);
            if (rest_.rfind("×", 0) == 0) {
                rest_.erase(0, std::string_view("×").size());
                const std::string by =
                    Take(rest_.find(' ') == std::string::npos ? rest_.size() : rest_.find(' '));
                // A count of zero expects no item at all. Binding is off, so the repeats need not
                // share one value.
                for (std::int32_t k = Count(by); k > 0; --k) Emission(op, value, false);
                return;
            }
            // With no repeat sign, the blanks left after the brace still have to go before the
            // next symbol.
            Take(0);
            Emission(op, value, true);
            return;
        }
        // Attribute lists contain blanks, so a token with a bracket before its first blank runs to
        // the closing bracket. In "E[0 a1] ID" the bracket is at 1 and the blank at 3, so the
        // token is "E[0 a1]".
        std::size_t end = rest_.find('[') < rest_.find(' ') ? rest_.find(']') + 1 : rest_.find(' ');
        const std::string token = Take(end == std::string::npos ? rest_.size() : end);
        if (token == "ID" || token == "CONST") return Terminal(token);
        // The waiting forms must be tested before the last line, which would look them up as
        // nonterminals.
        if (token == "W%") return Waiting(3);
        if (token == "W*") return Waiting(2);
        if (token == "W") return Waiting(1);
        Nonterminal(token);
    }
};

// Programs that apply the rows no case and no example applies.
const char* const kMorePrograms[] = {
    "void main { new a; new b; a = -(a % b) * b; b = (a) - -b; print (a) % b, (a) / b, (a) * b, (a) - b, a; "
    "}",
    "void main { new a; print a % a, [1x^0] % a, a / [2x^0], a - [1x^0] + a, -(a), a, [1x^0]; }",
    "void main { new a; print (a) + a, (a) , [1x^0] * a, [1x^0] - a; a = (a) + (a); a = [1x^0] - a; }",
    "void main { new a; a = [1x^0] + [2x^0] * [3x^0] / [4x^0] % a; a = (a) / a; print (a) - a, (a) / a, (a) "
    "% a; }",
};

// Translates each program under a recorder, checks every recorded expansion against its row, and
// collects the rows met. The closing loop then demands that none was left out, since a row never
// applied was never checked.
TEST(Productions, EveryRowSaysWhatItsHandlerPushes) {
    std::set<EProduction> applied;
    std::vector<pipeline_test::SourceProgram> programs = pipeline_test::EndToEndPrograms();
    for (const char* text : kMorePrograms) programs.push_back({"more", text});
    CLexeme_Creator parser;
    for (const pipeline_test::SourceProgram& source : programs) {
        CProgram program;
        CRecorder recorder;
        testing::internal::CaptureStdout();
        // A program refused by lexical analysis is not parsed, so it leaves nothing to check.
        if (pipeline_test::Lex(program, source.text)) {
            try {
                parser.Run(&program, &recorder);
            } catch (const CFailure&) {
                // What was expanded before the refusal is checked all the same.
            }
        }
        testing::internal::GetCapturedStdout();
        for (std::size_t k = 0; k < recorder.seen.size(); ++k) {
            const Seen& seen = recorder.seen[k];
            // Has to come before the row is looked up, as kCount and beyond name no row.
            ASSERT_LT(seen.production, EProduction::kCount)
                << source.name << ": expansion " << k << " names no row";
            applied.insert(seen.production);
            const std::string where = source.name + ", expansion " + std::to_string(k);
            CRow_Check(seen, where).Run();
            CheckSelection(ProductionOf(seen.production), program, seen.lexeme, where);
            // An ASSERT inside a helper leaves only that helper, so the test itself must stop
            // here. It also skips the search for unapplied rows, which would be incomplete.
            if (testing::Test::HasFailure()) return;
        }
    }
    for (const CProduction_Row& row : Productions()) {
        EXPECT_TRUE(applied.count(row.production)) << "never applied: " << row.text;
    }
}

TEST(Productions, AttributesAreNamedByTheirViews) {
    // Eight distinct positions with two nonzero values, 3 and -3, show that each name is paired
    // with the value at its own index.
    CStore_Item item = CStore_Item::NonterminalItem(Nonterminal::O, {0, 0, 0, 0, 3, -3, 0, 0});
    CText text;
    EXPECT_STREQ(NamedAttributes(item, text).Data(),
                 "in_try=0 catch_label=0 in_switch=0 break_label=0 declarations=3 return_label=-3 spare6=0 "
                 "spare7=0");
    // A view that extends another one goes on with its own names.
    CStore_Item body =
        CStore_Item::NonterminalItem(Nonterminal::C1, {0, 0, 1, -4, 0, -3, 0, 0, -4, 2, -6, -7});
    CText named;
    // The first eight names are those of the view above, and the four added ones start at index 8,
    // where -4 becomes end_label.
    EXPECT_STREQ(NamedAttributes(body, named).Data(),
                 "in_try=0 catch_label=0 in_switch=1 break_label=-4 declarations=0 return_label=-3 spare6=0 "
                 "spare7=0 end_label=-4 variable=2 next_test=-6 default_label=-7");
    CStore_Item definition = CStore_Item::NonterminalItem(Nonterminal::R1, {4, 2, -5, -4});
    CText parameters;
    EXPECT_STREQ(NamedAttributes(definition, parameters).Data(), "function=4 count=2 start=-5 label=-4");
    // A nonterminal without a view has no names, so CRow_Check expects its items to carry no
    // attributes.
    EXPECT_TRUE(AttributeNames(Nonterminal::T2).empty());
}

} // namespace
