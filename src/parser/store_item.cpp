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

char* CStore_Item::Format(char* out) const {
    switch (kind) {
    case ItemKind::kNonterminal:
        for (const char* name = NonterminalName(nonterminal); *name != '\0'; ++name) *out++ = *name;
        *out++ = ':';
        *out++ = '[';
        for (std::int32_t k = 0; k < attribute_count; ++k) {
            if (k != 0) *out++ = ',';
            const std::int32_t v = attributes[k];
            // Most attributes are 0 to 9.
            if (v >= 0 && v < 10) {
                *out++ = static_cast<char>('0' + v);
            } else {
                out = CText::WriteDecimal(out, v);
            }
        }
        *out++ = ']';
        break;
    case ItemKind::kTerminal:
        out = FormatTerminalText(out, terminal_code);
        break;
    case ItemKind::kEmission:
        *out++ = '{';
        out = FormatOperationItemName(out, operation, value);
        *out++ = '}';
        break;
    }
    return out;
}

CText& CStore_Item::PrintItem(CText& text) const {
    char line[kMaxPrintedLength];
    text.Append(line, 0, static_cast<std::int32_t>(Format(line) - line));
    return text;
}
