// The language's two tables: the terminal symbols and the operations with
// their listing names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/ptr_array.h"
#include "foundation/text.h"
#include "language/code_element.h"
#include "language/terminals.h"

namespace {

// The length is passed along, so a zero byte inside the text survives into the std::string instead
// of ending it.
std::string Str(const CText& t) { return std::string(t.Data(), static_cast<std::size_t>(t.Length())); }

} // namespace

// A longer entry must win over its own prefix, as "<=>" and "<=" show, and case counts: "while" is
// 21 but "WHILE" is -1.
TEST(Terminals, LookupComparesWholeTexts) {
    EXPECT_EQ(terminal::Find(CText("<=>")), 5);
    EXPECT_EQ(terminal::Find(CText("<=")), 4);
    EXPECT_EQ(terminal::Find(CText("while")), 21);
    EXPECT_EQ(terminal::Find(CText('\0')), 42); // one zero byte equals the empty entry
    for (const char* word : {"rem", "Main", "WHILE", "whilex"})
        EXPECT_EQ(terminal::Find(CText(word)), -1) << word;
}

// Every entry is found at its code, and texts near an entry (cut short,
// lengthened, its last character changed) only where they equal an entry.
TEST(Terminals, LookupOfEveryEntryAndItsNeighbours) {
    // Plain linear scan used as the expected answer for Find: the first entry equal to the text
    // gives the code, and -1 means no entry matches.
    auto reference = [](const std::string& text) {
        // The text counts only up to its first zero byte. When there is none, find yields npos and
        // substr keeps everything.
        const std::string whole = text.substr(0, text.find('\0'));
        for (std::int32_t code = 0; code < terminal::kCount; ++code) {
            if (terminal::kTexts[code] == whole) return code;
        }
        return -1;
    };
    for (std::int32_t code = 0; code < terminal::kCount; ++code) {
        const std::string entry(terminal::kTexts[code]);
        // This also requires the entries to be distinct, since a text listed twice could not be
        // found at both of its codes.
        EXPECT_EQ(terminal::Find(CText(entry.c_str())), code) << entry;
        // Added characters may form another entry: "<=" (4) plus ">" is "<=>", so 5 is expected
        // rather than -1. The last text starts with a zero byte, so the reference cuts it to the
        // empty entry, 42.
        std::vector<std::string> near = {entry + "x", entry + "=", entry + ">", std::string(1, '\0') + entry};
        // The empty entry must stay out of this block, because substr(1) on an empty string throws
        // std::out_of_range.
        if (!entry.empty()) {
            near.push_back(entry.substr(0, entry.size() - 1));
            near.push_back(entry.substr(1));
            // The new last character can equal the old one, as with "while" and 'e'. The text is
            // then the entry itself and its own code is expected.
            for (const char last : {'=', '>', '<', 'e', 'k'})
                near.push_back(entry.substr(0, entry.size() - 1) + last);
        }
        for (const std::string& text : near) {
            CText t;
            // The size is given explicitly because a text may begin with a zero byte, where a
            // plain C string would already end.
            t.Assign(text.data(), 0, static_cast<std::int32_t>(text.size()));
            EXPECT_EQ(terminal::Find(t), reference(text)) << text;
        }
    }
}

TEST(Terminals, PrintedForms) {
    // The cases sit on both edges of the printable codes: 42 and -2 still have a form, while 43
    // and -3 give the fallback text.
    const std::pair<std::int32_t, const char*> cases[] = {{0, "\";\""},          {42, "\"\""},
                                                          {-1, "\"var\""},       {-2, "\"const\""},
                                                          {43, "<don't found>"}, {-3, "<don't found>"}};
    for (auto [code, printed] : cases) {
        CText out;
        EXPECT_EQ(Str(TerminalText(out, code)), printed) << code;
    }
}

TEST(CodeListing, ElementNames) {
    struct Case {
        Operation op;
        std::int32_t value, target;
        const char* name;
    };
    // Value and target differ in the jump rows, so each name shows which field it uses: jmp and ij
    // print the target, label prints the value, and jmp_var prints the target and then the value.
    // An operation number without a name yields a fallback text.
    const Case cases[] = {
        {Operation::FDO_label, -5, -1, "label_-5"},
        {Operation::FDO_jmp, -7, 12, "jmp_12"},
        {Operation::FDO_jmp_var, -2, 40, "jmp_40_var_-2"},
        {Operation::FDO_ij, -3, 9, "ij_9"},
        {Operation::FDO_unarMinus, 0, -1, "-="},
        {Operation::FDO_output, 0, -1, "!"},
        {Operation::FDO_input, 0, -1, "?"},
        {Operation::FDO_CreateVar, 0, -1, "CreateVar_0"},
        {Operation::FDO_stop, 3, -1, "stop"},
        {Operation::FDO_start_function, -3, -1, "FDO_start_function_-3"},
        {Operation::FDO_read, 2, -1, ">x_2"},
        {Operation::FDO_write, 1, -1, "<x_1"},
        {static_cast<Operation>(29), 0, -1, "<didn't find>"},
    };
    for (const Case& c : cases) {
        CCode_Element element;
        element.operation = c.op;
        element.value = c.value;
        element.target = c.target;
        CText out;
        EXPECT_EQ(Str(ElementName(element, out)), c.name);
    }
    // This form takes no target, so jmp_var is followed by the value alone, unlike "jmp_40_var_-2"
    // above.
    CText item;
    EXPECT_EQ(Str(OperationItemName(Operation::FDO_jmp_var, -4, item)), "jmp_var_-4");

    CPtr_Array<CCode_Element> code;
    // The loop counter becomes the element's value, which makes each listed name differ.
    for (int i = 0; i < 3; ++i) code.Push(new CCode_Element{-1, 0, i, Operation::FDO_DeleteVar});
    CText listing;
    // Each line is the element's index, a tab, its name and a newline, the last line included.
    EXPECT_EQ(Str(CodeListing(code, listing)), "0\tDeleteVar_0\n1\tDeleteVar_1\n2\tDeleteVar_2\n");
}

TEST(OperationTable, ConditionTerminalsMapToTheirComparisons) {
    using namespace terminal;
    const std::pair<std::int32_t, Operation> cases[] = {
        {kGreater, Operation::FDO_more},     {kGreaterEqual, Operation::FDO_moreIs},
        {kLess, Operation::FDO_less},        {kLessEqual, Operation::FDO_lessIs},
        {kSameDegree, Operation::FDO_is},    {kEqual, Operation::FDO_equal},
        {kNotEqual, Operation::FDO_unequal},
    };
    for (auto [code, expected] : cases) {
        // kCount is no expected result, so a call that returned true without setting the output
        // would fail the comparison below.
        Operation found = Operation::kCount;
        EXPECT_TRUE(operation::ComparisonOf(code, found)) << code;
        EXPECT_EQ(found, expected) << code;
    }
    // The braced casts give the list a single element type, which the range loop needs to deduce
    // it.
    for (std::int32_t code : {std::int32_t{kAssign}, std::int32_t{kLabelOpen}, std::int32_t{kPlus},
                              std::int32_t{kEndOfText}, kIdentifier, kConstant, kNoCondition}) {
        Operation found = Operation::kCount;
        EXPECT_FALSE(operation::ComparisonOf(code, found)) << code;
        // A failed lookup must leave the caller's variable as it was.
        EXPECT_EQ(found, Operation::kCount) << code;
    }
}

TEST(OperationTable, KindsOperandsAndJumps) {
    struct Case {
        Operation op;
        const char* name;
        EOperationKind kind;
        std::int32_t pops;
        EJumpTarget jump;
    };
    // Pops cannot be derived from the kind: remainder and unarMinus are both arithmetic but take 2
    // and 1, and of the two jumps ij takes 1 and jmp_var none.
    const Case cases[] = {
        {Operation::FDO_read, "FDO_read", EOperationKind::kStore, 1, EJumpTarget::kNone},
        {Operation::FDO_writeConst, "FDO_writeConst", EOperationKind::kLoad, 0, EJumpTarget::kNone},
        {Operation::FDO_remainder, "FDO_remainder", EOperationKind::kArithmetic, 2, EJumpTarget::kNone},
        {Operation::FDO_unarMinus, "FDO_unarMinus", EOperationKind::kArithmetic, 1, EJumpTarget::kNone},
        {Operation::FDO_is, "FDO_is", EOperationKind::kComparison, 2, EJumpTarget::kNone},
        {Operation::FDO_output, "FDO_output", EOperationKind::kConsole, 1, EJumpTarget::kNone},
        {Operation::FDO_ij, "FDO_ij", EOperationKind::kJump, 1, EJumpTarget::kGenerated},
        {Operation::FDO_jmp_var, "FDO_jmp_var", EOperationKind::kJump, 0, EJumpTarget::kAny},
        {Operation::FDO_end_function, "FDO_end_function", EOperationKind::kBoundary, 0, EJumpTarget::kNone},
        {Operation::FDO_stop, "FDO_stop", EOperationKind::kDebug, 0, EJumpTarget::kNone},
    };
    for (const Case& c : cases) {
        const COperationFacts* facts = operation::Facts(c.op);
        // The fatal form ends the test here, before a null pointer is dereferenced below.
        ASSERT_NE(facts, nullptr);
        // Compares characters, not pointers. Table names keep the FDO_ prefix that the listing
        // drops for jmp_var.
        EXPECT_STREQ(facts->name, c.name);
        EXPECT_EQ(facts->kind, c.kind) << c.name;
        EXPECT_EQ(facts->pops, c.pops) << c.name;
        EXPECT_EQ(facts->jump, c.jump) << c.name;
        // Jumps must agree with the jump field: kGenerated and kAny both count as jumping, only
        // kNone does not.
        EXPECT_EQ(operation::Jumps(*facts), c.jump != EJumpTarget::kNone) << c.name;
    }
    // The end marker has no table row, so callers get null for it and must check before use.
    EXPECT_EQ(operation::Facts(Operation::kCount), nullptr);
}
