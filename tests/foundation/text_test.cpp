#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/text.h"

namespace {

std::string Str(const CText& t) { return std::string(t.buffer, static_cast<std::size_t>(t.length)); }

CText Bytes(std::initializer_list<unsigned char> bytes) {
    CText t;
    for (unsigned char b : bytes) t.AppendChar(static_cast<char>(b));
    return t;
}

} // namespace

TEST(TextConstruction, CapacitiesAndGrowthStepsOfEachForm) {
    struct Case {
        const char* what;
        CText text;
        std::int32_t length, capacity, step;
    };
    CText source("hello");
    const Case cases[] = {
        {"default", CText(), 0, 0, 100},
        {"literal", CText("abc"), 3, 23, 20},
        {"character", CText('z'), 1, 20, 20},
        {"zero character", CText('\0'), 1, 20, 20},
        {"integer", CText(std::int32_t{-45}), 3, 45, 20},
        {"capacity and step", CText(1024, 10), 0, 1024, 10},
        {"copy", CText(source), 5, 6, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text.length, c.length) << c.what;
        EXPECT_EQ(c.text.capacity, c.capacity) << c.what;
        EXPECT_EQ(c.text.growth_step, c.step) << c.what;
        EXPECT_EQ(c.text.buffer[c.text.length], '\0') << c.what;
    }
}

TEST(TextGrowth, AppendAssignAndWriteIntGrowByTheirRules) {
    CText t; // capacity 0, step 100
    t += CText("x");
    EXPECT_EQ(t.capacity, 101);
    t.AppendChar('y');
    EXPECT_EQ(t.capacity, 101); // room left: no growth

    CText small(2, 5);
    small.AppendChar('a');
    EXPECT_EQ(small.capacity, 2);
    small.AppendChar('b'); // capacity <= length + 1 -> step + capacity + 1
    EXPECT_EQ(small.capacity, 8);
    EXPECT_EQ(Str(small), "ab");

    CText assign(3, 7);
    assign.Assign("abcd", 0, 4); // capacity <= n -> step + n
    EXPECT_EQ(assign.capacity, 11);
    EXPECT_EQ(Str(assign), "abcd");

    CText one(1, 4);
    one.AssignChar('q'); // capacity <= 1 -> step
    EXPECT_EQ(one.capacity, 4);

    CText number(10, 3);
    number.WriteInt(7, 0); // capacity <= 25 -> step + 25
    EXPECT_EQ(number.capacity, 28);
    EXPECT_EQ(Str(number), "7");
}

TEST(TextSetLength, RefusesOutOfRangeAndKeepsText) {
    CText t("abc"); // capacity 23
    EXPECT_FALSE(t.SetLength(24));
    EXPECT_FALSE(t.SetLength(-1));
    EXPECT_EQ(Str(t), "abc");
    EXPECT_TRUE(t.SetLength(23));
    EXPECT_EQ(t.length, 23);
    EXPECT_TRUE(t.SetLength(0));
    EXPECT_EQ(Str(t), "");
}

TEST(TextWriteInt, DecimalFormsAndCutting) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0"}, {-45, "-45"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}, {1000, "1000"}};
    for (auto [value, expected] : cases) {
        CText t;
        t.WriteInt(value, 0);
        EXPECT_EQ(Str(t), expected);
    }
    CText cut("abcdef");
    cut.WriteInt(12, 2);
    EXPECT_EQ(Str(cut), "ab12");
    CText chain("n=");
    chain += std::int32_t{-3};
    chain += ',';
    chain += "ok";
    EXPECT_EQ(Str(chain), "n=-3,ok");
}

TEST(TextCompare, SignedBytesAndTerminatingZero) {
    struct Case {
        CText a, b;
        int expected;
    };
    const Case cases[] = {
        {CText("abc"), CText("abd"), -1},
        {CText("abd"), CText("abc"), 1},
        {CText("a"), CText("ab"), -1},
        {CText("a"), Bytes({'a', 0xE9}), 1}, // 0xE9 is negative as a signed byte
        {CText(), CText('\0'), 0},
        {Bytes({'a', 0, 'b'}), CText("a"), 0},
        {CText("same"), CText("same"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CText::Compare(c.a, c.b), c.expected) << Str(c.a) << " vs " << Str(c.b);
    EXPECT_TRUE(CText("x") == CText("x"));
}

TEST(TextCodePage, ToCodePage866MapsLettersOnly) {
    CText t = Bytes({0xC0, 0xEF, 0xF0, 0xFF, 0xA8, 0xB8, 0x41, 0x96, 0xAB, 0xDF, 0xE0});
    t.ToCodePage866();
    const unsigned char expected[] = {0x80, 0xAF, 0xE0, 0xEF, 0xF0, 0xF1, 0x41, 0x96, 0xAB, 0x9F, 0xA0};
    ASSERT_EQ(t.length, 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(static_cast<unsigned char>(t.buffer[i]), expected[i]) << i;
}

TEST(TextSearch, FindAnyOfFollowsTheSetOrder) {
    CText text("a?b*");
    EXPECT_EQ(text.FindAnyOf(CText("/*?")), 3);
    EXPECT_EQ(text.FindAnyOf(CText("?*")), 1);
    EXPECT_EQ(text.FindAnyOf(CText()), -1);
    EXPECT_EQ(CText().FindAnyOf(CText("/")), -1);
    EXPECT_EQ(text.FindChar(0, text.length, 'b'), 2);
    EXPECT_EQ(text.FindChar(0, text.length, 'z'), -1);
}

TEST(TextConcatenation, ResultHasLeftStepAndOneSparePlace) {
    CText left(5, 7);
    left += "ab";
    CText result = left + CText("cd");
    EXPECT_EQ(Str(result), "abcd");
    EXPECT_EQ(result.capacity, 5);
    EXPECT_EQ(result.growth_step, 7);
}

TEST(TextReverse, FromAPosition) {
    CText t("abcde");
    t.Reverse(1);
    EXPECT_EQ(Str(t), "aedcb");
    t.Reverse(4); // fewer than two characters: unchanged
    EXPECT_EQ(Str(t), "aedcb");
}
