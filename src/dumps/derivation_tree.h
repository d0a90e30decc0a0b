// CDerivation_Tree: the derivation tree of a parse, built by watching the
// parser, and written in Graphviz's DOT language when the translation ends.
//
// The root is the start's production; every expanded nonterminal is a node
// labelled with its production, whose children are the items the production
// pushed, in processing order (left to right); a terminal is a leaf labelled
// with the lexeme it matched, a code symbol a leaf labelled with the element
// it emitted.  Read left to right, the matched leaves are the lexemes in
// their order.  A refused parse gives what was built: the items never
// reached are marked pending, the one being processed at the failure failed.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "parser/parser_observer.h"

class CText;

class CDerivation_Tree : public CParser_Observer {
public:
    // The tree is written to the file named the system's way (folders
    // separated by backslashes, as a dump's name); null: only built.
    explicit CDerivation_Tree(const char* file) : file_(file == nullptr ? "" : file) {}
    // Only built, and only for a program of at most most_lexemes lexemes: a
    // longer one leaves the tree empty and costs one test a report.
    CDerivation_Tree(const char* file, std::int32_t most_lexemes) : CDerivation_Tree(file) {
        most_lexemes_ = most_lexemes;
    }

    void Started(const CProgram& program, const CStore_Item& top,
                 const CPtr_Array<CStore_Item>& store) override;
    void Expanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store,
                   std::int32_t lexeme) override;
    void Expanded(const CPtr_Array<CStore_Item>& store, EProduction production) override;
    void Matched(std::int32_t lexeme) override;
    void Emitted(const CProgram& program, std::int32_t element) override;
    // The end: the tree is written (a failure to write it is reported on
    // standard error like a dump's and counts for the run's status).
    void Translated(const CProgram& program) override;
    void Refused() override;

    // The tree in DOT, of the program being translated (which must still be there).
    CText& Dot(CText& out) const;
    // The same tree as JSON for the page's scripts: {"result", "failed", "nodes"
    // (kNodeFields numbers a node: kind 0 nonterminal 1 terminal 2 code, the
    // symbol, the first child, the children, done, the lexeme, the production
    // or -1, where its attributes begin, their count), "attributes" (all of
    // them, one after the other), "labels" (per node the DOT label, "" for an
    // expanded nonterminal, whose label is its production)}.
    static constexpr std::int32_t kNodeFields = 9;
    CText& Json(CText& out) const;
    std::int32_t NodeCount() const { return static_cast<std::int32_t>(nodes_.size()); }
    // False when the last program was longer than most_lexemes.
    bool Kept() const { return !skipped_; }
    // The table of productions and the nonterminals' attribute names as JSON:
    // {"productions": [[left or -1, selects, text], ...], "nonterminals":
    // [[name, [attribute names]], ...]}, in the order of the two tables.
    static CText& GrammarJson(CText& out);

private:
    enum class NodeKind : std::uint8_t { kNonterminal, kTerminal, kCode };
    struct Node {
        std::int32_t first_child = 0; // the children are consecutive nodes
        std::int32_t children = 0;
        // A nonterminal's expansion (counted from 0), the lexeme a terminal
        // matched, the element a code symbol emitted; -1 until then.
        std::int32_t done = -1;
        std::int32_t lexeme = -1;    // a nonterminal: the lexeme that chose its production
        std::int32_t attributes = 0; // a nonterminal: where its attributes begin; a code symbol: its value
        std::int32_t symbol = 0;     // the Nonterminal, the terminal code or the Operation
        std::int32_t attribute_count = 0;
        NodeKind kind = NodeKind::kNonterminal;
        EProduction production = EProduction::kCount; // a nonterminal's, once expanded
    };

    std::string file_;
    const CProgram* program_ = nullptr;
    std::vector<Node> nodes_; // node 0 is the root
    std::vector<std::int32_t> attributes_;
    std::vector<std::int32_t> pending_; // the nodes of the store's items, its top last
    std::int32_t expanding_ = -1;       // the node being expanded
    std::int32_t below_ = 0;            // the store's items below it
    std::int32_t expansions_ = 0;
    std::int32_t failed_ = -1; // the node being processed when the parse was refused
    bool refused_ = false;
    std::int32_t most_lexemes_ = INT32_MAX;
    bool skipped_ = false; // the program is longer than most_lexemes_

    void AddChildren(std::int32_t parent, const CStore_Item* const* items, std::int32_t count);
    std::int32_t Take(); // the node of the item the parser processes next
    void Write();
    void AppendHead(CText& out) const;
    void AppendNode(CText& out, std::int32_t id) const;
    void AppendLabel(CText& out, const Node& node) const;
};
