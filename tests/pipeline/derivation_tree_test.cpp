// The derivation tree of every program of the end-to-end cases and the
// examples, read back from its DOT text: one tree from node 0; its matched
// leaves, read left to right, are exactly the lexemes the parse matched, in
// order and with their texts; its code leaves are the elements in code
// order; its expansions are numbered in the order of a leftmost derivation;
// and a refused parse marks one failing node (none when the final passes
// refused a complete parse).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "dumps/derivation_tree.h"
#include "foundation/text.h"
#include "language/terminals.h"
#include "parser/lexeme_creator.h"
#include "pipeline_programs.h"
#include "program/constant.h"

namespace {

struct DotNode {
    std::map<std::string, std::string> attributes;
    std::vector<int> children;
    bool defined = false;
};

// Reads what CDerivation_Tree writes: one statement a line, "nA [k=v, ...];" or "nA -> nB;".
std::vector<DotNode> ReadDot(const std::string& dot) {
    std::vector<DotNode> nodes;
    auto node = [&](int id) -> DotNode& {
        if (id >= static_cast<int>(nodes.size())) nodes.resize(static_cast<std::size_t>(id) + 1);
        return nodes[static_cast<std::size_t>(id)];
    };
    std::size_t at = 0;
    while (at < dot.size()) {
        std::size_t end = dot.find('\n', at);
        const std::string line = dot.substr(at, end - at);
        at = end == std::string::npos ? dot.size() : end + 1;
        if (line.rfind("    n", 0) != 0) continue;
        const int id = std::stoi(line.substr(5));
        if (const std::size_t arrow = line.find(" -> n"); arrow != std::string::npos) {
            node(id).children.push_back(std::stoi(line.substr(arrow + 5)));
            continue;
        }
        DotNode& read = node(id);
        EXPECT_FALSE(read.defined) << "n" << id << " stated twice";
        read.defined = true;
        std::size_t k = line.find('[') + 1;
        while (k < line.size() && line[k] != ']') {
            const std::size_t equals = line.find('=', k);
            const std::string key = line.substr(k, equals - k);
            std::string value;
            k = equals + 1;
            if (line[k] == '"') {
                for (++k; line[k] != '"'; ++k) {
                    if (line[k] == '\\') ++k;
                    value += line[k];
                }
                ++k;
            } else {
                while (line[k] != ',' && line[k] != ']') value += line[k++];
            }
            read.attributes[key] = value;
            if (line.compare(k, 2, ", ") == 0) k += 2;
        }
    }
    return nodes;
}

std::string LexemeText(const CProgram& program, std::int32_t i) {
    const CLexeme& lexeme = *program.lexemes.At(i);
    if (lexeme.code >= 0) return std::string(terminal::kTexts[lexeme.code]);
    const CText& text = lexeme.code == terminal::kIdentifier ? *program.identifiers.At(lexeme.index)
                                                             : program.constants.At(lexeme.index)->text;
    return std::string(text.Data(), static_cast<std::size_t>(text.Length()));
}

// The tree's leaves and expansions in the order of a walk from the root, left to right.
struct Walk {
    std::vector<int> lexemes, elements, steps;
    std::vector<std::string> texts;
    int reached = 0, failed = 0;
};

// Walks the tree from node 0, each node's children left to right (without
// recursion: a deeply nested program's tree is deep).
void Visit(const std::vector<DotNode>& nodes, Walk& walk) {
    std::vector<int> to_visit{0};
    while (!to_visit.empty()) {
        const int id = to_visit.back();
        to_visit.pop_back();
        ASSERT_LT(id, static_cast<int>(nodes.size()));
        const DotNode& node = nodes[static_cast<std::size_t>(id)];
        ASSERT_TRUE(node.defined) << "n" << id;
        ++walk.reached;
        const std::map<std::string, std::string>& a = node.attributes;
        const std::string kind = a.at("kind");
        ASSERT_TRUE(kind == "nonterminal" || kind == "terminal" || kind == "code") << kind;
        EXPECT_FALSE(a.at("label").empty());
        if (a.count("state") && a.at("state") == "failed") ++walk.failed;
        if (kind == "terminal" && a.count("lexeme")) {
            walk.lexemes.push_back(std::stoi(a.at("lexeme")));
            walk.texts.push_back(a.at("label"));
        }
        if (kind == "code" && a.count("element")) walk.elements.push_back(std::stoi(a.at("element")));
        if (kind == "nonterminal" && a.count("step")) walk.steps.push_back(std::stoi(a.at("step")));
        if (kind != "nonterminal") {
            EXPECT_TRUE(node.children.empty()) << "a leaf with children: n" << id;
        }
        to_visit.insert(to_visit.end(), node.children.rbegin(), node.children.rend());
    }
}

std::vector<int> Count(int n) {
    std::vector<int> numbers;
    for (int k = 0; k < n; ++k) numbers.push_back(k);
    return numbers;
}

// Counts the expansions, to hold the tree's steps against.
class CExpansion_Count : public CParser_Observer {
public:
    int expansions = 0;
    void Expanded(const CPtr_Array<CStore_Item>&, EProduction) override { ++expansions; }
};

class CBoth : public CParser_Observer {
public:
    CBoth(CParser_Observer& a, CParser_Observer& b) : a_(a), b_(b) {}
    void Started(const CProgram& p, const CStore_Item& top, const CPtr_Array<CStore_Item>& store) override {
        a_.Started(p, top, store);
        b_.Started(p, top, store);
    }
    void Expanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store,
                   std::int32_t lexeme) override {
        a_.Expanding(top, store, lexeme);
        b_.Expanding(top, store, lexeme);
    }
    void Expanded(const CPtr_Array<CStore_Item>& store, EProduction production) override {
        a_.Expanded(store, production);
        b_.Expanded(store, production);
    }
    void Matched(std::int32_t lexeme) override {
        a_.Matched(lexeme);
        b_.Matched(lexeme);
    }
    void Emitted(const CProgram& p, std::int32_t element) override {
        a_.Emitted(p, element);
        b_.Emitted(p, element);
    }
    void Translated(const CProgram& p) override {
        a_.Translated(p);
        b_.Translated(p);
    }
    void Refused() override {
        a_.Refused();
        b_.Refused();
    }

private:
    CParser_Observer& a_;
    CParser_Observer& b_;
};

TEST(DerivationTree, LeavesReadLeftToRightAreTheLexemesMatched) {
    CLexeme_Creator parser;
    int refused = 0, accepted = 0;
    for (const pipeline_test::SourceProgram& source : pipeline_test::EndToEndPrograms()) {
        SCOPED_TRACE(source.name);
        CProgram program;
        CDerivation_Tree tree(nullptr);
        CExpansion_Count counted;
        CBoth both(tree, counted);
        testing::internal::CaptureStdout();
        const bool lexed = pipeline_test::Lex(program, source.text);
        bool translated = true;
        bool parsed = false; // the parse itself ended (the final passes may still refuse)
        if (lexed) {
            try {
                parser.Run(&program, &both);
            } catch (const CFailure&) {
                translated = false;
            }
            parsed = program.lexemes.At(parser.CurrentLexeme())->code == terminal::kEndOfText &&
                     parser.StoreSize() == 0;
        }
        testing::internal::GetCapturedStdout();
        if (!lexed) continue;
        (translated ? accepted : refused) += 1;
        CText dot;
        const std::vector<DotNode> nodes = ReadDot(pipeline_test::Str(tree.Dot(dot)));
        Walk walk;
        Visit(nodes, walk);
        if (testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(walk.reached, static_cast<int>(nodes.size())) << "nodes that the root does not reach";
        // Every lexeme up to the current one was matched; the end of text never is.
        EXPECT_EQ(walk.lexemes, Count(parser.CurrentLexeme()));
        for (std::size_t k = 0; k < walk.texts.size(); ++k) {
            EXPECT_EQ(walk.texts[k], LexemeText(program, static_cast<std::int32_t>(k))) << "lexeme " << k;
        }
        EXPECT_EQ(walk.elements, Count(program.code.Count()));
        EXPECT_EQ(walk.steps, Count(counted.expansions));
        EXPECT_EQ(walk.failed, translated || parsed ? 0 : 1);
        if (testing::Test::HasFailure()) return;
    }
    EXPECT_GT(accepted, 40);
    EXPECT_GT(refused, 10);
}

} // namespace

namespace {

// A tree limited to fewer lexemes than the program has is not built; one
// within the limit is the same as the unlimited tree, and its JSON holds one
// label and kNodeFields numbers a node.
TEST(DerivationTree, AProgramLongerThanTheLimitLeavesNoTree) {
    const char* source = "void main {\n    new a;\n    a = a + [1x^1];\n    print a;\n}\n";
    for (const std::int32_t most : {3, 1000}) {
        SCOPED_TRACE(most);
        CProgram program;
        CLexeme_Creator parser;
        CDerivation_Tree tree(nullptr, most);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(pipeline_test::Lex(program, source));
        parser.Run(&program, &tree);
        testing::internal::GetCapturedStdout();
        const bool kept = program.lexemes.Count() <= most;
        EXPECT_EQ(tree.Kept(), kept);
        CText json;
        const std::string text = pipeline_test::Str(tree.Json(json));
        if (!kept) {
            EXPECT_EQ(tree.NodeCount(), 0);
            continue;
        }
        CText dot;
        EXPECT_EQ(tree.NodeCount(),
                  static_cast<std::int32_t>(ReadDot(pipeline_test::Str(tree.Dot(dot))).size()));
        const std::string nodes = text.substr(text.find("\"nodes\":[") + 9);
        const auto numbers =
            std::count(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(nodes.find(']')), ',') + 1;
        EXPECT_EQ(numbers, static_cast<std::ptrdiff_t>(tree.NodeCount()) * CDerivation_Tree::kNodeFields);
        EXPECT_NE(text.find("\"labels\":[\"\","), std::string::npos) << "the root's label is its production";
    }
}

} // namespace
