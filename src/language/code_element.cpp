#include "language/code_element.h"

#include "foundation/text.h"

namespace {

struct OperationInfo {
    const char* word;
    ListingOperand listing;
    const char* item_word;
    bool item_value;
};

constexpr OperationInfo kOperations[] = {
#define POLYTRAN_OPERATION_INFO(op, word, listing, item_word, item_value) \
    {word, ListingOperand::listing, item_word, item_value},
    POLYTRAN_OPERATIONS(POLYTRAN_OPERATION_INFO)
#undef POLYTRAN_OPERATION_INFO
};
static_assert(sizeof kOperations / sizeof kOperations[0] == static_cast<std::size_t>(Operation::kCount));

const OperationInfo* Info(Operation operation) {
    auto slot = static_cast<std::size_t>(operation);
    return slot < static_cast<std::size_t>(Operation::kCount) ? &kOperations[slot] : nullptr;
}

constexpr const char kUnknown[] = "<didn't find>";

} // namespace

CText& ElementName(const CCode_Element& element, CText& text) {
    const OperationInfo* info = Info(element.operation);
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

CText& OperationItemName(Operation operation, std::int32_t value, CText& text) {
    const OperationInfo* info = Info(operation);
    if (info == nullptr) return text += kUnknown;
    text += info->item_word;
    if (info->item_value) text += value;
    return text;
}

CText& CodeListing(const CPtr_Array<CCode_Element>& code, CText& text) {
    for (std::int32_t i = 0; i < code.count; ++i) {
        char index[16];
        char* end = CText::WriteDecimal(index, i);
        *end++ = '\t';
        text.Append(index, 0, static_cast<std::int32_t>(end - index));
        ElementName(*code.At(i), text);
        text += '\n';
    }
    return text;
}
