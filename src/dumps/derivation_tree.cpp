/*
 * Mirrors the parser's store with a stack of node numbers, pending_, so that each report is
 * matched to its node by position alone. Started lays the root and its children; Expanding takes
 * the next node and Expanded hangs the newly pushed items under it, while Matched and Emitted
 * finish a leaf. The reports must therefore arrive in the parser's processing order, one for each
 * item taken from the store. Translated or Refused ends the parse and writes the tree to the file,
 * if one was named. Dot and Json build the same tree in memory, and the labels are read from the
 * program's tables at that moment, so the program must outlive them.
 */
#include "dumps/derivation_tree.h"

#include <new>

#include "foundation/console.h"
#include "foundation/text.h"
#include "language/code_element.h"
#include "language/terminals.h"
#include "platform/platform.h"
#include "program/constant.h"
#include "program/program.h"

namespace {

// Bytes of DOT gathered before they go to the file.
constexpr std::int32_t kPiece = 1 << 16;

// Appends text as the inside of a DOT string: quotes and backslashes escaped.
void AppendQuoted(CText& out, const char* text, std::int32_t length) {
    for (std::int32_t k = 0; k < length; ++k) {
        // The escape goes before the character and the character itself is kept: the three
        // characters a"b become the four a\"b.
        if (text[k] == '"' || text[k] == '\\') out += '\\';
        out += text[k];
    }
}
void AppendQuoted(CText& out, const CText& text) { AppendQuoted(out, text.Data(), text.Length()); }
void AppendQuoted(CText& out, const char* text) { AppendQuoted(out, text, CText::StringLength(text)); }

// A JSON string: the texts of the grammar and the labels hold no control
// characters, so that quotes and backslashes are all there is to escape, as in DOT.
void AppendString(CText& out, const char* text) {
    out += '"';
    AppendQuoted(out, text);
    out += '"';
}

} // namespace

void CDerivation_Tree::Started(const CProgram& program, const CStore_Item& top,
                               const CPtr_Array<CStore_Item>& store) {
    // Everything a former parse left is reset here, so one object can watch several parses in
    // turn; only the file's name and the limit of lexemes stay.
    program_ = &program;
    nodes_.clear();
    attributes_.clear();
    pending_.clear();
    // A program of exactly most_lexemes_ lexemes is still kept; one more and it is skipped.
    skipped_ = program.lexemes.Count() > most_lexemes_;
    expanding_ = -1;
    expansions_ = 0;
    failed_ = -1;
    refused_ = false;
    if (skipped_) return;
    // The root stands for no item of the store: it never enters pending_, and its done stays -1
    // for good. Its production is set here because no Expanded report comes for it.
    Node root;
    root.production = EProduction::kStart;
    nodes_.push_back(root);
    // The start lays the store and takes its top at once: top is processed first.
    std::vector<const CStore_Item*> laid(store.Items(), store.Items() + store.Count());
    // AddChildren takes the last item as the top, so top has to be appended after the rest of the
    // store.
    laid.push_back(&top);
    AddChildren(0, laid.data(), static_cast<std::int32_t>(laid.size()));
}

void CDerivation_Tree::AddChildren(std::int32_t parent, const CStore_Item* const* items, std::int32_t count) {
    // The children are about to be appended, so the present size is the first one's number. With 5
    // nodes and 3 items, first_child is 5 and the children are 5, 6 and 7, items[2] being node 5.
    // The parent is reached by index each time, since push_back may move the nodes. With no items
    // first_child names no child, and children = 0 keeps it from being read.
    nodes_[static_cast<std::size_t>(parent)].first_child = static_cast<std::int32_t>(nodes_.size());
    nodes_[static_cast<std::size_t>(parent)].children = count;
    // items[count - 1] is on top, processed first: the leftmost child.
    for (std::int32_t k = count - 1; k >= 0; --k) {
        const CStore_Item& item = *items[k];
        Node node;
        switch (item.kind) {
        case ItemKind::kNonterminal:
            node.kind = NodeKind::kNonterminal;
            node.symbol = static_cast<std::int32_t>(item.nonterminal);
            // An offset and not a pointer, because attributes_ moves as it grows. The values are
            // copied, so the node does not depend on the item once the parser has dropped it.
            node.attributes = static_cast<std::int32_t>(attributes_.size());
            node.attribute_count = item.attribute_count;
            attributes_.insert(attributes_.end(), item.attributes, item.attributes + item.attribute_count);
            break;
        case ItemKind::kTerminal:
            node.kind = NodeKind::kTerminal;
            node.symbol = item.terminal_code;
            break;
        case ItemKind::kEmission:
            node.kind = NodeKind::kCode;
            node.symbol = static_cast<std::int32_t>(item.operation);
            // For a code symbol this field holds the item's value itself, not an offset into
            // attributes_; attribute_count stays 0.
            node.attributes = item.value;
            break;
        }
        nodes_.push_back(node);
    }
    // The store's order: the rightmost child deepest.
    const std::int32_t first = nodes_[static_cast<std::size_t>(parent)].first_child;
    // Continuing the example, 7, 6 and 5 are pushed in that order, so Take hands out 5, the
    // leftmost child, first.
    for (std::int32_t id = first + count - 1; id >= first; --id) pending_.push_back(id);
}

std::int32_t CDerivation_Tree::Take() {
    // An empty stack gives -1, which the callers test. This also covers a skipped program, whose
    // pending_ stays empty, so Matched and Emitted need no test of skipped_.
    if (pending_.empty()) return -1;
    const std::int32_t id = pending_.back();
    pending_.pop_back();
    return id;
}

void CDerivation_Tree::Expanding(const CStore_Item&, const CPtr_Array<CStore_Item>& store,
                                 std::int32_t lexeme) {
    if (skipped_) return;
    expanding_ = Take();
    // The height of the store before the production pushes anything. If it is 4 now and 7 when
    // Expanded comes, the production's items are those at 4, 5 and 6.
    below_ = store.Count();
    if (expanding_ >= 0) nodes_[static_cast<std::size_t>(expanding_)].lexeme = lexeme;
}

void CDerivation_Tree::Expanded(const CPtr_Array<CStore_Item>& store, EProduction production) {
    // Covers a skipped program too, for which Expanding has set nothing.
    if (expanding_ < 0) return;
    Node& node = nodes_[static_cast<std::size_t>(expanding_)];
    node.production = production;
    // The numbering follows the order of expansion from 0. The reference node must not be used
    // after AddChildren, which may move the nodes in memory.
    node.done = expansions_++;
    AddChildren(expanding_, store.Items() + below_, store.Count() - below_);
    // Cleared only once the expansion has succeeded: Refused takes a value still set here as the
    // nonterminal whose handler failed.
    expanding_ = -1;
}

void CDerivation_Tree::Matched(std::int32_t lexeme) {
    const std::int32_t id = Take();
    if (id >= 0) nodes_[static_cast<std::size_t>(id)].done = lexeme;
}

void CDerivation_Tree::Emitted(const CProgram&, std::int32_t element) {
    const std::int32_t id = Take();
    if (id >= 0) nodes_[static_cast<std::size_t>(id)].done = element;
}

void CDerivation_Tree::Translated(const CProgram&) {
    if (!skipped_) Write();
}

void CDerivation_Tree::Refused() {
    if (skipped_) return;
    // Set before Write, because the head and the labels of code symbols depend on it.
    refused_ = true;
    // A handler that failed leaves its nonterminal taken; any other failure
    // comes at the item the parser took next (a terminal that does not match).
    failed_ = expanding_ >= 0 ? expanding_ : (pending_.empty() ? -1 : pending_.back());
    try {
        Write();
    } catch (const std::bad_alloc&) {
        // No memory left for the file: the refusal is what the run reports.
    }
}

void CDerivation_Tree::Write() {
    if (file_.empty() || program_ == nullptr) return;
    platform::CPending_File file;
    // If the file cannot be opened the loop is skipped and control falls through to the report at
    // the end.
    bool written = file.Open(file_.c_str(), false);
    CText out;
    // Text is flushed only after a whole node has been added, so it can run past kPiece; the step
    // of twice that leaves room for the overshoot.
    out.SetGrowthStep(kPiece * 2);
    AppendHead(out);
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(nodes_.size()) && written; ++id) {
        AppendNode(out, id);
        if (out.Length() < kPiece) continue;
        written = file.Write(out.Data(), static_cast<std::size_t>(out.Length()));
        out.SetLength(0);
    }
    out += "}\n";
    // The last piece, with the closing brace, is written even when it is short, and the file is
    // committed only if every piece before it went out.
    if (written) written = file.Write(out.Data(), static_cast<std::size_t>(out.Length())) && file.Commit();
    if (written) return;
    // Reported once, like a dump; no earlier file stays under the name.
    console::ReportWriteFailure(file.Path(), file.Error());
    file.Discard();
}

void CDerivation_Tree::AppendHead(CText& out) const {
    out += "digraph derivation {\n    graph [ordering=out, result=\"";
    out += refused_ ? "refused" : "accepted";
    out += "\"];\n";
}

CText& CDerivation_Tree::Dot(CText& out) const {
    AppendHead(out);
    for (std::int32_t id = 0; id < static_cast<std::int32_t>(nodes_.size()); ++id) AppendNode(out, id);
    out += "}\n";
    return out;
}

// The nodes form one flat array: field k of node id is at id * kNodeFields + k, so done (field 4)
// of node 2 is at 22. A skipped program gives three empty arrays.
CText& CDerivation_Tree::Json(CText& out) const {
    out += "{\"result\":\"";
    out += refused_ ? "refused" : "accepted";
    out += "\",\"failed\":";
    out += failed_;
    out += ",\"nodes\":[";
    for (std::size_t id = 0; id < nodes_.size(); ++id) {
        const Node& node = nodes_[id];
        const bool nonterminal = node.kind == NodeKind::kNonterminal;
        // The order is the one promised in the header, and the page's scripts read it by position.
        // A production not yet known becomes -1, and the attribute fields are 0 for leaves, since
        // a code symbol keeps its value there and not an offset.
        const std::int32_t fields[kNodeFields] = {
            static_cast<std::int32_t>(node.kind),
            node.symbol,
            node.first_child,
            node.children,
            node.done,
            node.lexeme,
            node.production < EProduction::kCount ? static_cast<std::int32_t>(node.production) : -1,
            nonterminal ? node.attributes : 0,
            nonterminal ? node.attribute_count : 0};
        for (std::int32_t k = 0; k < kNodeFields; ++k) {
            if (id != 0 || k != 0) out += ',';
            out += fields[k];
        }
    }
    out += "],\"attributes\":[";
    for (std::size_t k = 0; k < attributes_.size(); ++k) {
        if (k != 0) out += ',';
        out += attributes_[k];
    }
    out += "],\"labels\":[";
    for (std::size_t id = 0; id < nodes_.size(); ++id) {
        const Node& node = nodes_[id];
        out += id == 0 ? "\"" : ",\"";
        // An expanded nonterminal keeps an empty string, so that labels still has one entry per
        // node; the text is found through its production in GrammarJson. A pending or failed
        // nonterminal has no production and gets its item as label.
        if (node.kind != NodeKind::kNonterminal || node.production == EProduction::kCount) {
            AppendLabel(out, node);
        }
        out += '"';
    }
    out += "]}";
    return out;
}

CText& CDerivation_Tree::GrammarJson(CText& out) {
    out += "{\"productions\":[";
    const char* separator = "";
    for (const CProduction_Row& row : Productions()) {
        out += separator;
        out += '[';
        out += row.left < Nonterminal::kCount ? static_cast<std::int32_t>(row.left) : -1;
        out += ',';
        AppendString(out, row.selects);
        out += ',';
        AppendString(out, row.text);
        out += ']';
        separator = ",";
    }
    out += "],\"nonterminals\":[";
    // The loop runs over the enumeration's values, so the index in this array equals the symbol
    // field of a nonterminal's node.
    for (std::int32_t n = 0; n < static_cast<std::int32_t>(Nonterminal::kCount); ++n) {
        const auto nonterminal = static_cast<Nonterminal>(n);
        out += n == 0 ? "[" : ",[";
        AppendString(out, NonterminalName(nonterminal));
        out += ",[";
        separator = "";
        for (const char* name : AttributeNames(nonterminal)) {
            out += separator;
            AppendString(out, name);
            separator = ",";
        }
        out += "]]";
    }
    out += "]}";
    return out;
}

// One node's statement and its edges, left to right:
//   n7 [kind="nonterminal", label="K -> ...", ...];
//   n7 -> n12;
void CDerivation_Tree::AppendNode(CText& out, std::int32_t id) const {
    const Node& node = nodes_[static_cast<std::size_t>(id)];
    // Both tables, and kDone below, are indexed by the value of NodeKind and must keep its order.
    static const char* const kKinds[] = {"nonterminal", "terminal", "code"};
    static const char* const kShapes[] = {"box", "ellipse", "note"};
    const auto kind = static_cast<std::size_t>(node.kind);
    out += "    n";
    out += id;
    out += " [kind=\"";
    out += kKinds[kind];
    out += "\", label=\"";
    AppendLabel(out, node);
    out += "\", shape=";
    out += kShapes[kind];
    // The root is left out because it has no item: its symbol is only the default 0.
    if (node.kind == NodeKind::kNonterminal && id != 0) {
        // The store item is built again from the kept symbol and attributes, so that it is printed
        // by the item's own code.
        const CStore_Item item =
            CStore_Item::NonterminalItem(static_cast<Nonterminal>(node.symbol),
                                         attributes_.data() + node.attributes, node.attribute_count);
        CText text;
        out += ", item=\"";
        AppendQuoted(out, item.PrintItem(text));
        if (node.attribute_count > 0) {
            text.SetLength(0);
            out += "\", attributes=\"";
            AppendQuoted(out, NamedAttributes(item, text));
        }
        // Closes the string opened last, whether item or attributes.
        out += "\"";
    }
    if (node.done >= 0) {
        static const char* const kDone[] = {", step=", ", lexeme=", ", element="};
        out += kDone[kind];
        out += node.done;
    }
    // A nonterminal's done was written as its step, so the lexeme that chose its production needs
    // a field of its own.
    if (node.kind == NodeKind::kNonterminal && node.done >= 0) {
        out += ", lexeme=";
        out += node.lexeme;
    }
    // The root never gets a done and must not count as pending; the failed node has its own state.
    // After an accepted parse failed_ is -1 and equals no id.
    const bool pending = id != 0 && node.done < 0 && id != failed_;
    if (pending) out += ", state=pending, style=dashed";
    if (id == failed_) out += ", state=failed, color=red, penwidth=3";
    out += "];\n";
    for (std::int32_t child = node.first_child; child < node.first_child + node.children; ++child) {
        out += "    n";
        out += id;
        out += " -> n";
        out += child;
        out += ";\n";
    }
}

// A nonterminal: its production, or its item while it is not expanded; a
// terminal: the lexeme matched, or the terminal expected; a code symbol: the
// element (its index and listing name, or the item's form while its jumps
// have no targets yet).
void CDerivation_Tree::AppendLabel(CText& out, const Node& node) const {
    CText text;
    switch (node.kind) {
    case NodeKind::kNonterminal:
        // The root passes here as well, its production having been set at the start.
        if (node.production < EProduction::kCount) {
            AppendQuoted(out, ProductionOf(node.production).text);
        } else {
            CStore_Item::NonterminalItem(static_cast<Nonterminal>(node.symbol),
                                         attributes_.data() + node.attributes, node.attribute_count)
                .PrintItem(text);
            AppendQuoted(out, text);
        }
        return;
    case NodeKind::kTerminal: {
        // A terminal not matched yet has no lexeme, so the one expected is shown from its code.
        const CLexeme* lexeme = node.done >= 0 ? program_->lexemes.At(node.done) : nullptr;
        if (lexeme == nullptr) {
            AppendQuoted(out, TerminalText(text, node.symbol));
        } else if (lexeme->code >= 0) {
            // A code from 0 up indexes the fixed texts directly; identifiers and constants have
            // negative codes and are found by index in the program's tables.
            const std::string_view word = terminal::kTexts[lexeme->code];
            AppendQuoted(out, word.data(), static_cast<std::int32_t>(word.size()));
        } else if (lexeme->code == terminal::kIdentifier) {
            AppendQuoted(out, *program_->identifiers.At(lexeme->index));
        } else {
            AppendQuoted(out, program_->constants.At(lexeme->index)->text);
        }
        return;
    }
    case NodeKind::kCode: {
        const auto operation = static_cast<Operation>(node.symbol);
        if (node.done >= 0) {
            out += node.done;
            out += " ";
        }
        // After a refusal even an emitted element is shown in its item's form, with its index
        // before it: "12 {...}" for element 12, and "{...}" for one never emitted.
        if (node.done >= 0 && !refused_) {
            ElementName(*program_->code.At(node.done), text);
        } else {
            text += "{";
            OperationItemName(operation, node.attributes, text);
            text += "}";
        }
        AppendQuoted(out, text);
        return;
    }
    }
}
