#include "language/code_element.h"

#include "foundation/text.h"

namespace {

constexpr const char kUnknown[] = "<didn't find>";

} // namespace

CText& ElementName(const CCode_Element& element, CText& text) {
    const COperationFacts* info = operation::Facts(element.operation);
    if (info == nullptr) return text += kUnknown;
    text += info->word;
    switch (info->listing) {
    case ListingOperand::kNone:
        break;
    case ListingOperand::kValue:
        text += element.value;
        break;
    case ListingOperand::kTarget:
        text += element.target;
        break;
    case ListingOperand::kTargetVar:
        text += element.target;
        text += "_var_";
        text += element.value;
        break;
    }
    return text;
}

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
    return CodeListing(code, 0, code.count, text);
}

CText& CodeListing(const CPtr_Array<CCode_Element>& code, std::int32_t first, std::int32_t last,
                   CText& text) {
    for (std::int32_t i = first; i < last && i < code.count; ++i) {
        char index[16];
        char* after = CText::WriteDecimal(index, i);
        *after++ = '\t';
        text.Append(index, 0, static_cast<std::int32_t>(after - index));
        ElementName(*code.At(i), text);
        text += '\n';
    }
    return text;
}
