#include "parser/store_item.h"

#include "foundation/text.h"
#include "language/terminals.h"

namespace {

constexpr const char* kNonterminalNames[] = {
#define POLYTRAN_NONTERMINAL_NAME(name) #name,
    POLYTRAN_NONTERMINALS(POLYTRAN_NONTERMINAL_NAME)
#undef POLYTRAN_NONTERMINAL_NAME
};
static_assert(sizeof kNonterminalNames / sizeof kNonterminalNames[0] ==
              static_cast<std::size_t>(Nonterminal::kCount));

} // namespace

const char* NonterminalName(Nonterminal nonterminal) {
    auto slot = static_cast<std::size_t>(nonterminal);
    return slot < static_cast<std::size_t>(Nonterminal::kCount) ? kNonterminalNames[slot] : "<didn't find>";
}

CStore_Item CStore_Item::Terminal(std::int32_t code) {
    CStore_Item item;
    item.kind = ItemKind::kTerminal;
    item.terminal_code = code;
    return item;
}

CStore_Item CStore_Item::Emission(Operation operation, std::int32_t value) {
    CStore_Item item;
    item.kind = ItemKind::kEmission;
    item.operation = operation;
    item.value = value;
    return item;
}

CStore_Item CStore_Item::NonterminalItem(Nonterminal nonterminal, std::initializer_list<std::int32_t> list) {
    return NonterminalItem(nonterminal, list.begin(), static_cast<std::int32_t>(list.size()));
}

CStore_Item CStore_Item::NonterminalItem(Nonterminal nonterminal, const std::int32_t* list,
                                         std::int32_t count) {
    CStore_Item item;
    item.kind = ItemKind::kNonterminal;
    item.nonterminal = nonterminal;
    if (count > kMaxAttributes) count = kMaxAttributes;
    for (std::int32_t k = 0; k < count; ++k) item.attributes[k] = list[k];
    item.attribute_count = count < 0 ? 0 : count;
    return item;
}

CText& CStore_Item::PrintItem(CText& text) const {
    switch (kind) {
    case ItemKind::kNonterminal:
        text += NonterminalName(nonterminal);
        text += ":[";
        for (std::int32_t k = 0; k < attribute_count; ++k) {
            if (k != 0) text += ',';
            text += attributes[k];
        }
        text += ']';
        break;
    case ItemKind::kTerminal:
        TerminalText(text, terminal_code);
        break;
    case ItemKind::kEmission:
        text += '{';
        OperationItemName(operation, value, text);
        text += '}';
        break;
    }
    return text;
}
