/*
 * Turns operations and code elements into readable text, driven by the table rows that
 * operation::Facts returns. The Format functions write characters at a pointer and return the new
 * end, adding no terminating zero; the CText functions call them on a local buffer and append the
 * stretch between start and end. Nothing checks the space while writing, so a longer word in the
 * table must still fit the buffer sizes.
 */
#include "language/code_element.h"

#include "foundation/text.h"

namespace {

constexpr const char kUnknown[] = "<didn't find>";

} // namespace

namespace {

// The listing name of an element written at out (at most kMaxElementName
// characters); returns the end.
constexpr std::int32_t kMaxElementName = 64;
char* FormatElementName(char* out, const CCode_Element& element) {
    const COperationFacts* info = operation::Facts(element.operation);
    for (const char* word = info == nullptr ? kUnknown : info->word; *word != '\0'; ++word) *out++ = *word;
    // Without a row there is no listing operand to choose, so the placeholder stands alone.
    if (info == nullptr) return out;
    switch (info->listing) {
    case ListingOperand::kNone:
        break;
    case ListingOperand::kValue:
        out = CText::WriteDecimal(out, element.value);
        break;
    case ListingOperand::kTarget:
        out = CText::WriteDecimal(out, element.target);
        break;
    case ListingOperand::kTargetVar:
        // Target 12 and value 3 give "jmp_12_var_3".
        out = CText::WriteDecimal(out, element.target);
        for (const char c : {'_', 'v', 'a', 'r', '_'}) *out++ = c;
        out = CText::WriteDecimal(out, element.value);
        break;
    }
    return out;
}

} // namespace

CText& ElementName(const CCode_Element& element, CText& text) {
    char name[kMaxElementName];
    text.Append(name, 0, static_cast<std::int32_t>(FormatElementName(name, element) - name));
    return text;
}

// The longest item, "FDO_start_function_" with a value of 11 characters, takes 30 of the 32
// allowed.
char* FormatOperationItemName(char* out, Operation operation, std::int32_t value) {
    const COperationFacts* info = operation::Facts(operation);
    for (const char* word = info == nullptr ? kUnknown : info->item_word; *word != '\0'; ++word)
        *out++ = *word;
    if (info != nullptr && info->item_value) out = CText::WriteDecimal(out, value);
    return out;
}

CText& OperationItemName(Operation operation, std::int32_t value, CText& text) {
    char name[kMaxOperationItemName];
    text.Append(name, 0, static_cast<std::int32_t>(FormatOperationItemName(name, operation, value) - name));
    return text;
}

CText& CodeListing(const CPtr_Array<CCode_Element>& code, CText& text) {
    return CodeListing(code, 0, code.Count(), text);
}

CText& CodeListing(const CPtr_Array<CCode_Element>& code, std::int32_t first, std::int32_t last,
                   CText& text) {
    // Each line is formed in a local line and appended at once.
    for (std::int32_t i = first; i < last && i < code.Count(); ++i) {
        // The index (at most 10 digits), the tab and the line feed take 12 of the 16 extra
        // characters.
        char line[16 + kMaxElementName];
        char* end = CText::WriteDecimal(line, i);
        *end++ = '\t';
        end = FormatElementName(end, *code.At(i));
        *end++ = '\n';
        text.Append(line, 0, static_cast<std::int32_t>(end - line));
    }
    return text;
}
