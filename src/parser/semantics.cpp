// The parser's bookkeeping besides the store: error texts, the scope stack,
// the function table and the hidden variables.
#include "foundation/cp1251.h"
#include "language/terminals.h"
#include "parser/lexeme_creator.h"

namespace {

// The key of a function in the index of the function table.
std::uint64_t FunctionKey(std::int32_t name, std::int32_t parameter_count) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(name)) << 32) |
           static_cast<std::uint32_t>(parameter_count);
}

} // namespace

namespace {

// How an error's text is laid out around its words: after the expected-item
// report, before the current and the next lexeme, or on its own.
enum class ELayout { kSequence, kPositioned, kFixed };

struct ErrorForm {
    EParseError error;
    ELayout layout;
    const char* words;
};

// The one table of the parser's error texts.
constexpr ErrorForm kErrorForms[] = {
    {EParseError::kUnexpectedLexeme, ELayout::kSequence,
     "неверная последовательность лексем, после лексемы \r\n"_cp},
    {EParseError::kScopeUnderflow, ELayout::kPositioned,
     "\r\nвнутренняя ошибка удоления переменных : \r\n"_cp},
    {EParseError::kUndeclaredVariable, ELayout::kPositioned, "\r\nне обьявленная переменная : \r\n"_cp},
    {EParseError::kFunctionDeclaredTwice, ELayout::kPositioned,
     "\r\nдвойная инициализация функции : \r\n"_cp},
    {EParseError::kUndeclaredFunction, ELayout::kPositioned, "\r\nне обьявленная функция \r\n"_cp},
    {EParseError::kVariableDeclaredTwice, ELayout::kPositioned,
     "\r\nПовторное обьявление переменной \r\n"_cp},
    {EParseError::kGotoOutsideFunction, ELayout::kFixed,
     "\r\nОператор GOTO переходит к метке расположенной вне функции \r\n"_cp},
    {EParseError::kUndefinedFunction, ELayout::kFixed, "\r\nне известная ошибка \r\n"_cp},
    {EParseError::kMainDeclared, ELayout::kFixed,
     "\n\rфункцию main не нужно еще раз инициализировать \n\r"_cp},
    {EParseError::kSecondMain, ELayout::kFixed, "\n\rнаедена более чем одна функция main \n\r"_cp},
    {EParseError::kNoMain, ELayout::kFixed, "\n\rне найдена функция main \n\r"_cp},
    {EParseError::kEmptyStore, ELayout::kFixed, " магазин пуст "_cp},
    {EParseError::kLexemesEnd, ELayout::kFixed, "не найден конец лексем \\0 \r\n "_cp},
};

const ErrorForm& FormOf(EParseError error) {
    for (const ErrorForm& form : kErrorForms) {
        if (form.error == error) return form;
    }
    return kErrorForms[0];
}

} // namespace

void CLexeme_Creator::AppendLexemeLine(CText& text, std::int64_t j) const {
    // Outside the table (or without a program) a bare line break.
    if (program_ == nullptr || j < 0 || j >= program_->lexemes.Count()) {
        text += "\r\n";
    } else {
        program_->LexemeLine(text, static_cast<std::int32_t>(j));
    }
}

CText CLexeme_Creator::ErrorText(EParseError error) const {
    const ErrorForm& form = FormOf(error);
    const std::int64_t i = current_;
    CText text;
    text += form.words;
    switch (form.layout) {
    case ELayout::kSequence:
        AppendLexemeLine(text, i - 1);
        text += "недолжна идти лексема : \r\n"_cp;
        AppendLexemeLine(text, i);
        text += "скорей всего должна идти : \r\n"_cp;
        if (top_item_ && top_item_->kind == ItemKind::kTerminal) {
            TerminalText(text, top_item_->terminal_code);
        } else {
            text += "нет вариантов, не верно обработан нетерминал :\n "_cp;
            if (top_item_) top_item_->PrintItem(text);
        }
        break;
    case ELayout::kPositioned:
        AppendLexemeLine(text, i);
        text += " \r\n";
        AppendLexemeLine(text, i + 1);
        break;
    case ELayout::kFixed:
        break;
    }
    return text;
}

// Scope stack.  Besides the entries in stack order, every identifier keeps
// the position of its innermost entry (each entry remembers the one it hides)
// and the block marks keep their positions, so that declaring, closing and
// finding take constant time whatever the number of live declarations.

std::int32_t CLexeme_Creator::InnermostPosition(std::int32_t index) const {
    auto found = innermost_.find(index);
    return found == innermost_.end() ? -1 : found->second;
}

void CLexeme_Creator::DeclareVariable(std::int32_t index) {
    const auto position = static_cast<std::int32_t>(scope_.size());
    if (index == -1) {
        scope_.push_back({-1, -1, scope_variables_});
        block_marks_.push_back(position);
        return;
    }
    // A declaration above the innermost block mark is one of the same block.
    const std::int32_t innermost_mark = block_marks_.empty() ? -1 : block_marks_.back();
    const std::int32_t previous = InnermostPosition(index);
    if (previous > innermost_mark) Fail(EParseError::kVariableDeclaredTwice);
    scope_.push_back({index, previous, scope_variables_});
    innermost_[index] = position;
    ++scope_variables_;
}

std::int32_t CLexeme_Creator::CloseBlock() {
    if (scope_.empty()) Fail(EParseError::kScopeUnderflow);
    std::int32_t removed = 0;
    for (;;) {
        const ScopeEntry entry = scope_.back();
        scope_.pop_back();
        if (entry.index == -1) {
            block_marks_.pop_back();
            return removed;
        }
        ++removed;
        --scope_variables_;
        if (entry.shadowed < 0) {
            innermost_.erase(entry.index);
        } else {
            innermost_[entry.index] = entry.shadowed;
        }
        if (scope_.empty()) Fail(EParseError::kScopeUnderflow);
    }
}

std::int32_t CLexeme_Creator::FindVariable(std::int32_t index) const {
    // The search from the top meets the innermost entry equal to index; for
    // -1 that is the innermost block mark.
    const std::int32_t position =
        index == -1 ? (block_marks_.empty() ? -1 : block_marks_.back()) : InnermostPosition(index);
    if (position < 0) Fail(EParseError::kUndeclaredVariable);
    const ScopeEntry& entry = scope_[static_cast<std::size_t>(position)];
    return scope_variables_ - entry.variables_below - (entry.index == -1 ? 0 : 1);
}

// Function table.  DeclareFunction refuses a second record of the same name
// and parameter count, defined or not, so each (name, count) has at most one
// record, which the index finds.

void CLexeme_Creator::DeclareFunction(std::int32_t name, std::int32_t parameter_count) {
    const std::uint64_t key = FunctionKey(name, parameter_count);
    if (function_index_.find(key) != function_index_.end()) Fail(EParseError::kFunctionDeclaredTwice);
    CFunction_Record record;
    record.defined = false;
    record.parameter_count = parameter_count;
    record.name = name;
    record.start = 0;
    record.return_index = 0;
    functions_.PushCopy(record);
    function_index_.emplace(key, functions_.Count() - 1);
}

void CLexeme_Creator::DefineFunction(std::int32_t name, std::int32_t parameter_count, std::int32_t start) {
    auto found = function_index_.find(FunctionKey(name, parameter_count));
    // Not declared, or already defined.
    if (found == function_index_.end() || functions_[found->second]->defined)
        Fail(EParseError::kUndeclaredFunction);
    CFunction_Record& record = *functions_[found->second];
    record.defined = true;
    record.start = start;
}

std::int32_t CLexeme_Creator::FindFunction(std::int32_t name, std::int32_t parameter_count) const {
    auto found = function_index_.find(FunctionKey(name, parameter_count));
    if (found == function_index_.end()) Fail(EParseError::kUndeclaredFunction);
    return found->second;
}

std::int32_t CLexeme_Creator::NewLocalVariable() {
    CPtr_Array<CText>& identifiers = program_->identifiers;
    identifiers.PushCopy(CText("LocalVar_"));
    const std::int32_t k = identifiers.Count() - 1;
    identifiers[k]->AppendInt(k);
    return k;
}
