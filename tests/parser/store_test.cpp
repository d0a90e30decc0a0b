// The store items and the driving loop.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/cp1251.h"
#include "parser/store_item.h"
#include "parser_support.h"

using namespace parser_test;

TEST(StoreItem, PrintedForms) {
    // In both enumerations kCount lies past the last name and brings out the fallback text;
    // terminals have a differently worded one, without quotes. Jumps and function starts print
    // their value, while FDO_stop drops it: 5 is given and {stop} comes out.
    const std::pair<CStore_Item, const char*> cases[] = {
        {CStore_Item::NonterminalItem(Nonterminal::K, {0, 0, 0, 0, 0, -3, 0, 0}), "K:[0,0,0,0,0,-3,0,0]"},
        {CStore_Item::NonterminalItem(Nonterminal::T, {}), "T:[]"},
        {CStore_Item::NonterminalItem(Nonterminal::V2P2, {1, 0, 2, -1}), "V2P2:[1,0,2,-1]"},
        {CStore_Item::NonterminalItem(Nonterminal::kCount, {7}), "<didn't find>:[7]"},
        {CStore_Item::Terminal(terminal::kWhile), "\"while\""},
        {CStore_Item::Terminal(terminal::kEndOfText), "\"\""},
        {CStore_Item::Terminal(terminal::kIdentifier), "\"var\""},
        {CStore_Item::Terminal(terminal::kConstant), "\"const\""},
        {CStore_Item::Terminal(-3), "<don't found>"},
        {CStore_Item::Terminal(terminal::kCount), "<don't found>"},
        {CStore_Item::Terminal(terminal::kDefault), "\"default\""},
        {CStore_Item::Emission(Operation::FDO_jmp_var, -4), "{jmp_var_-4}"},
        {CStore_Item::Emission(Operation::FDO_jmp, 7), "{jmp_7}"},
        {CStore_Item::Emission(Operation::FDO_ij, -9), "{ij_-9}"},
        {CStore_Item::Emission(Operation::FDO_start_function, -3), "{FDO_start_function_-3}"},
        {CStore_Item::Emission(Operation::FDO_unarMinus), "{-=}"},
        {CStore_Item::Emission(Operation::FDO_stop, 5), "{stop}"},
        {CStore_Item::Emission(Operation::kCount, 5), "{<didn't find>}"},
    };
    for (const auto& [item, printed] : cases) {
        // The text starts with one character to show that PrintItem appends and does not
        // overwrite, and that PrintedLength counts the item alone.
        CText out("<");
        EXPECT_EQ(Str(item.PrintItem(out)), std::string("<") + printed);
        EXPECT_EQ(item.PrintedLength(), static_cast<std::int32_t>(std::strlen(printed))) << printed;
    }
    // The longest form there is: no name of the 23 and twelve numbers of eleven characters.
    const std::int32_t lowest = -2147483647 - 1;
    const std::int32_t twelve[CStore_Item::kMaxAttributes] = {lowest, lowest, lowest, lowest, lowest, lowest,
                                                              lowest, lowest, lowest, lowest, lowest, lowest};
    std::string longest = "<didn't find>:[";
    for (int k = 0; k < CStore_Item::kMaxAttributes; ++k)
        longest += (k == 0 ? "" : ",") + std::to_string(lowest);
    longest += "]";
    CText out;
    EXPECT_EQ(Str(CStore_Item::NonterminalItem(Nonterminal::kCount, twelve, 12).PrintItem(out)), longest);
    // The length adds up to 159: 13 for the name, 2 for the colon and opening bracket, 12 times 11
    // for the numbers, 11 commas and the closing bracket. A longer nonterminal name or more
    // attributes would need a larger constant.
    EXPECT_LE(static_cast<std::int32_t>(longest.size()), CStore_Item::kMaxPrintedLength);
}

// The length found without printing is the printed length for every
// nonterminal, terminal and operation, with values of every digit count.
TEST(StoreItem, PrintedLengthOfEveryForm) {
    // 9 and 10 lie on either side of a change in digit count. The lowest value is there because
    // its negation does not fit 32 bits, so counting digits after a plain sign change would go
    // wrong.
    const std::int32_t values[] = {0, 9, 10, -1, -10, 99999, 1000000000, -2147483647 - 1, 2147483647};
    std::vector<CStore_Item> items;
    // The bound is inclusive so that kCount, which prints the fallback name, is measured as well.
    for (int slot = 0; slot <= static_cast<int>(Nonterminal::kCount); ++slot) {
        const auto nonterminal = static_cast<Nonterminal>(slot);
        items.push_back(CStore_Item::NonterminalItem(nonterminal, {}));
        // No attributes and nine attributes together cover the bare brackets and the commas
        // between numbers.
        items.push_back(CStore_Item::NonterminalItem(nonterminal, values, 9));
    }
    // The range runs from two below kConstant up to kCount itself, so codes without a name are
    // measured too.
    for (std::int32_t code = terminal::kConstant - 2; code <= terminal::kCount; ++code)
        items.push_back(CStore_Item::Terminal(code));
    // Each operation is tried with every value, because some print the value and others leave it
    // out, and the length has to follow the same choice.
    for (int slot = 0; slot <= static_cast<int>(Operation::kCount); ++slot)
        for (const std::int32_t value : values)
            items.push_back(CStore_Item::Emission(static_cast<Operation>(slot), value));
    for (const CStore_Item& item : items) {
        CText out;
        EXPECT_EQ(item.PrintedLength(), item.PrintItem(out).Length()) << Str(out);
    }
}

TEST(StoreItem, NamesInSlotOrder) {
    // The position in this array is the numeric value of the nonterminal, so inserting or
    // reordering enumerators makes the comparison fail.
    const char* names[] = {"Z0", "K",  "S",  "R", "R1", "R2", "F",  "O",  "O2",  "O3",  "C",   "C1",
                           "T",  "T2", "V1", "E", "N",  "P",  "P2", "V2", "V2N", "V2P", "V2P2"};
    for (int slot = 0; slot < 23; ++slot)
        EXPECT_STREQ(NonterminalName(static_cast<Nonterminal>(slot)), names[slot]);
    EXPECT_STREQ(NonterminalName(Nonterminal::kCount), "<didn't find>");
}

TEST(StoreItem, AttributesBeyondTheListAreZero) {
    // Four attributes are given, so 3 is the last index in use. An index past the list, a negative
    // one, or any index on a terminal reads as 0 and does not fail.
    const CStore_Item item = CStore_Item::NonterminalItem(Nonterminal::R1, {4, 1, -5, -4});
    EXPECT_EQ(item.Attribute(2), -5);
    EXPECT_EQ(item.Attribute(4), 0);
    EXPECT_EQ(item.Attribute(-1), 0);
    EXPECT_EQ(CStore_Item::Terminal(3).Attribute(0), 0);
}

TEST(ParserRun, FirstElementAndFinalState) {
    Translation t("void main { } stop");
    ASSERT_TRUE(t.accepted) << t.message;
    // The listing shows a jump by its resolved target: jmp_2 points at element 2, label_-2, while
    // the element itself keeps the label -2 as its value.
    EXPECT_EQ(t.Listing(), "jmp_2 FDO_start_function_-3 label_-2 DeleteVar_0 label_-3 end_function_0 stop");
    const CCode_Element& first = *t.program.code.At(0);
    EXPECT_EQ(first.operation, Operation::FDO_jmp);
    EXPECT_EQ(first.value, -2);
    EXPECT_EQ(first.lexeme, 0);
    // Every element is stamped with the lexeme current when it was emitted.
    const std::int32_t lexemes[] = {0, 0, 0, 3, 4, 4, 5};
    for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(t.program.code.At(i)->lexeme, lexemes[i]) << i;
    // Only jumps get a target; the other elements keep -1.
    for (std::int32_t i = 1; i < 7; ++i) EXPECT_EQ(t.program.code.At(i)->target, -1) << i;
    EXPECT_EQ(t.parser.StoreSize(), 0);
    EXPECT_EQ(t.parser.CurrentLexeme(), 5); // the end of text, not consumed
}

TEST(ParserRun, ProgressFigures) {
    // 200 lexemes with the end of text: a main function with 195 empty statements.
    std::string words = "void main {";
    // Three words before the loop, 195 semicolons, the closing brace and the end of text make 3 +
    // 195 + 1 + 1 = 200.
    for (int i = 0; i < 195; ++i) words += " ;";
    words += " }";
    Translation t(words);
    ASSERT_TRUE(t.accepted) << t.message;
    ASSERT_EQ(t.program.lexemes.Count(), 200);
    std::string expected;
    // Two lexemes make one percent here, yet each figure is expected once, so progress is written
    // only when the percentage changes.
    for (int p = 1; p <= 100; ++p) expected += "\r" + std::to_string(p) + "%  ";
    EXPECT_EQ(t.progress, expected);
    // Short tables: the first step (the initial jump) already shows the first lexeme's share.
    EXPECT_EQ(Translation("stop").progress, "\r50%  \r100%  ");
    // Five lexemes with the end of text give steps of 20 percent.
    EXPECT_EQ(Translation("void main { }").progress, "\r20%  \r40%  \r60%  \r80%  \r100%  ");
}

TEST(ParserRun, LoopFailures) {
    // A table that ends without the end of text runs out of lexemes.
    Translation no_end("void main { }", false);
    // The second argument, false, leaves the end of text out of the lexeme table. An empty table
    // ends with the same message.
    EXPECT_EQ(no_end.message, "не найден конец лексем \\0 \r\n "_cp);
    Translation empty("", false);
    EXPECT_EQ(empty.message, "не найден конец лексем \\0 \r\n "_cp);
    // Run without a program does nothing.
    CLexeme_Creator parser;
    EXPECT_NO_THROW(parser.Run(nullptr));
}

TEST(ParserRun, ParserIsReusableAfterAFailure) {
    CProgram bad;
    // Neither x nor a is declared, so the parse fails inside an open block with items still in the
    // store. The next run must not see any of that.
    BuildLexemes(bad, "void main { x = a ; }");
    CLexeme_Creator parser;
    // Run prints its progress to standard output. One capture covers both runs and is ended after
    // the second.
    testing::internal::CaptureStdout();
    try {
        parser.Run(&bad);
        // Reached only if Run did not throw, which would leave the case of a failed first run
        // untested.
        ADD_FAILURE() << "accepted";
    } catch (const CFailure&) {
    }
    CProgram good;
    BuildLexemes(good, "init f ( new ) ; void f ( a ) { } void main { }");
    parser.Run(&good);
    testing::internal::GetCapturedStdout();
    // Generated labels begin at -2 and -3 again, as with a fresh parser, so the failed run has not
    // moved the numbering.
    EXPECT_EQ(Names(good), "jmp_10 FDO_start_function_-3 CreateVar_0 >x_0 DeleteVar_0 label_-3 get_result_0 "
                           "DeleteVar_1 end_function_0 FDO_start_function_-5 label_-2 DeleteVar_0 label_-5 "
                           "end_function_0");
    ASSERT_EQ(good.functions.Count(), 1);
    EXPECT_TRUE(good.functions.At(0)->defined);
    // The start is the index of the function's own FDO_start_function, element 1, right after the
    // initial jump.
    EXPECT_EQ(good.functions.At(0)->start, 1);
}

namespace {

// Writes down what the parser reports, one word a report.
struct CReport_Log : CParser_Observer {
    // The mask decides which reports arrive; the ones for the start and the end of a parse come
    // even with 0.
    explicit CReport_Log(unsigned interests) : CParser_Observer(interests) {}
    std::string log;
    // Steps are kept as plain indices outside the log, so the expected log text holds only
    // expansions and the two ends.
    std::vector<std::int32_t> emitted, matched;
    std::vector<EProduction> productions;
    void Started(const CProgram&, const CStore_Item& top, const CPtr_Array<CStore_Item>& store) override {
        CText item;
        top.PrintItem(item);
        log += "started " + Str(item) + "/" + std::to_string(store.Count()) + " ";
    }
    void Expanding(const CStore_Item& top, const CPtr_Array<CStore_Item>& store,
                   std::int32_t lexeme) override {
        // The item being expanded has already left the store, so the count written after the slash
        // is that of the items below it.
        CText item;
        top.PrintItem(item);
        log += "expanding " + Str(item) + "@" + std::to_string(lexeme) + "/" + std::to_string(store.Count()) +
               " ";
    }
    void Expanded(const CPtr_Array<CStore_Item>& store, EProduction production) override {
        log += "expanded/" + std::to_string(store.Count()) + " ";
        productions.push_back(production);
    }
    void Matched(std::int32_t lexeme) override { matched.push_back(lexeme); }
    void Emitted(const CProgram&, std::int32_t element) override { emitted.push_back(element); }
    // The two closing reports have no trailing space, since nothing follows them in the log.
    void Translated(const CProgram&) override { log += "translated"; }
    void Refused() override { log += "refused"; }
};

} // namespace

// An observer hears the parse as it goes: every expansion with the store
// below the item and after its production, every lexeme matched once, every
// element as it is emitted; and only the reports it asked for.
TEST(ParserRun, ObserversHearTheParseInOrder) {
    CReport_Log all(CParser_Observer::kExpansions | CParser_Observer::kSteps);
    CReport_Log ends_only(0);
    Translation t("void main { }", true, nullptr);
    CProgram& program = t.program;
    testing::internal::CaptureStdout();
    // The null entry in the list is passed over, and the observers on both sides of it still get
    // their reports.
    t.parser.Run(&program, {&all, nullptr, &ends_only});
    testing::internal::GetCapturedStdout();
    // The store sizes are those of the store log of this program (dumps' tests).
    EXPECT_EQ(
        all.log,
        "started {jmp_-2}/2 expanding S:[0,-2]@0/1 expanded/10 expanding O:[0,0,0,0,0,-3,0,0]@3/4 expanded/6 "
        "expanding S:[1,-2]@4/1 expanded/1 expanding Z0:[]@4/0 expanded/0 translated");
    // There is one production for each expansion, in the order of the four "expanding" entries in
    // the log.
    EXPECT_EQ(all.productions, (std::vector<EProduction>{EProduction::kMain, EProduction::kBlockEnd,
                                                         EProduction::kProgramEnd, EProduction::kEndOfText}));
    // The four words are matched once each. The end of text, lexeme 4, is expanded on but never
    // matched.
    EXPECT_EQ(all.matched, (std::vector<std::int32_t>{0, 1, 2, 3}));
    // Emission reports are expected to be exactly 0, 1, 2 and so on up to the code count, the
    // initial jump included.
    std::vector<std::int32_t> elements(static_cast<std::size_t>(program.code.Count()));
    for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = static_cast<std::int32_t>(i);
    EXPECT_EQ(all.emitted, elements);
    EXPECT_EQ(ends_only.log, "started {jmp_-2}/2 translated");
    EXPECT_TRUE(ends_only.matched.empty() && ends_only.emitted.empty());

    // A refused parse: the failing expansion has no "expanded", and the end is a refusal.
    CProgram bad;
    // A break outside a switch is refused while K is being expanded at lexeme 3, the word break
    // itself.
    BuildLexemes(bad, "void main { break ; }");
    CReport_Log refused(CParser_Observer::kExpansions);
    testing::internal::CaptureStdout();
    // The observer is told of the refusal, and the exception still reaches the caller.
    EXPECT_THROW(t.parser.Run(&bad, &refused), CFailure);
    testing::internal::GetCapturedStdout();
    const std::string tail = "expanding K:[0,0,0,0,0,-3,0,0]@3/5 refused";
    // Without this check a shorter log would make the unsigned subtraction below wrap round, and
    // substr would throw.
    ASSERT_GE(refused.log.size(), tail.size());
    EXPECT_EQ(refused.log.substr(refused.log.size() - tail.size()), tail);
}
