#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/failure.h"
#include "foundation/text.h"

namespace {

std::string Str(const CText& t) { return std::string(t.Data(), static_cast<std::size_t>(t.Length())); }

CText Bytes(std::initializer_list<unsigned char> bytes) {
    CText t;
    for (unsigned char b : bytes) t.AppendChar(static_cast<char>(b));
    return t;
}

} // namespace

// The capacities and growth steps are not checked here: no dump and no
// message shows them.

TEST(TextConstruction, EachFormHoldsItsText) {
    struct Case {
        const char* what;
        CText text;
        std::string expected;
    };
    CText source("hello");
    const Case cases[] = {
        {"default", CText(), ""},
        {"literal", CText("abc"), "abc"},
        {"character", CText('z'), "z"},
        {"zero character", CText('\0'), std::string(1, '\0')},
        {"integer", CText(std::int32_t{-45}), "-45"},
        {"capacity and step", CText(1024, 10), ""},
        {"copy", CText(source), "hello"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Str(c.text), c.expected) << c.what;
        EXPECT_EQ(c.text.Data()[c.text.Length()], '\0') << c.what;
    }
}

TEST(TextGrowth, AppendAssignAndWriteIntGrowSmallTexts) {
    CText t;
    t += CText("x");
    t.AppendChar('y');
    EXPECT_EQ(Str(t), "xy");

    CText small(2, 5);
    small.AppendChar('a');
    small.AppendChar('b');
    small.AppendChar('c');
    EXPECT_EQ(Str(small), "abc");

    CText assign(3, 7);
    assign.Assign("abcd", 0, 4);
    EXPECT_EQ(Str(assign), "abcd");

    CText one(0, 1);
    one.AssignChar('q');
    EXPECT_EQ(Str(one), "q");

    CText number(1, 1);
    number.WriteInt(-2147483647 - 1, 0);
    EXPECT_EQ(Str(number), "-2147483648");
}

TEST(TextSetLength, RefusesOutOfRangeAndKeepsText) {
    CText t("abc");
    EXPECT_FALSE(t.SetLength(t.Capacity() + 1));
    EXPECT_FALSE(t.SetLength(-1));
    EXPECT_EQ(Str(t), "abc");
    EXPECT_TRUE(t.SetLength(t.Capacity()));
    EXPECT_EQ(t.Length(), t.Capacity());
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

// The digits are written into their places from the last one: every change
// of the digit count, both signs, and nothing written past the end returned.
TEST(TextWriteDecimal, EveryDigitCountBoundary) {
    std::vector<std::int64_t> values = {0, 1, 9, 2147483647, -2147483647 - 1};
    for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
        for (std::int64_t v : {power - 1, power, power + 1, 2 * power + 7}) {
            if (v <= 2147483647) values.insert(values.end(), {v, -v});
        }
    }
    for (std::int64_t value : values) {
        char out[16];
        std::fill(std::begin(out), std::end(out), '#');
        char* end = CText::WriteDecimal(out, static_cast<std::int32_t>(value));
        const std::string expected = std::to_string(value);
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(end - out)), expected);
        EXPECT_EQ(std::count(std::begin(out), std::end(out), '#'), 16 - static_cast<long>(expected.size()))
            << value;
    }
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
    for (const Case& c : cases)
        EXPECT_EQ(CText::Compare(c.a, c.b), c.expected) << Str(c.a) << " vs " << Str(c.b);
    EXPECT_TRUE(CText("x") == CText("x"));
}

TEST(TextCodePage, ToCodePage866MapsLettersOnly) {
    CText t = Bytes({0xC0, 0xEF, 0xF0, 0xFF, 0xA8, 0xB8, 0x41, 0x96, 0xAB, 0xDF, 0xE0});
    t.ToCodePage866();
    const unsigned char expected[] = {0x80, 0xAF, 0xE0, 0xEF, 0xF0, 0xF1, 0x41, 0x96, 0xAB, 0x9F, 0xA0};
    ASSERT_EQ(t.Length(), 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(static_cast<unsigned char>(t.Data()[i]), expected[i]) << i;
}

TEST(TextSearch, FindAnyOfFollowsTheSetOrder) {
    CText text("a?b*");
    EXPECT_EQ(text.FindAnyOf(CText("/*?")), 3);
    EXPECT_EQ(text.FindAnyOf(CText("?*")), 1);
    EXPECT_EQ(text.FindAnyOf(CText()), -1);
    EXPECT_EQ(CText().FindAnyOf(CText("/")), -1);
    EXPECT_EQ(text.FindChar(0, text.Length(), 'b'), 2);
    EXPECT_EQ(text.FindChar(0, text.Length(), 'z'), -1);
}

TEST(TextConcatenation, ResultHoldsBothAndLeavesTheOperands) {
    CText left(5, 7);
    left += "ab";
    CText result = left + CText("cd");
    EXPECT_EQ(Str(result), "abcd");
    EXPECT_EQ(Str(left), "ab");
}

TEST(TextReverse, FromAPosition) {
    CText t("abcde");
    t.Reverse(1);
    EXPECT_EQ(Str(t), "aedcb");
    t.Reverse(4); // fewer than two characters: unchanged
    EXPECT_EQ(Str(t), "aedcb");
}

// A text written out in pieces (MarkWritten) grows as the same text built
// whole: its capacity and length, counted with what was written, agree after
// every kind of append; and it meets the size limit where the whole one would.
TEST(TextWrittenInPieces, GrowsAndFailsAsTheWholeText) {
    CText whole(0, 97), pieces(0, 97);
    std::string written;
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int step = 0; step < 5000; ++step) {
        const unsigned kind = next() % 4;
        const std::string word(next() % 40, static_cast<char>('a' + step % 26));
        const auto number = static_cast<std::int32_t>(next());
        for (CText* t : {&whole, &pieces}) {
            switch (kind) {
            case 0:
                *t += word.c_str();
                break;
            case 1:
                *t += static_cast<char>('A' + step % 26);
                break;
            case 2:
                *t += number;
                break;
            default:
                t->AppendReversed(word.data(), static_cast<std::int32_t>(word.size()));
                break;
            }
        }
        if (next() % 7 == 0) {
            written += Str(pieces);
            pieces.MarkWritten();
        } else if (next() % 5 == 0) {
            // The first n characters only; the rest stays, moved to the front.
            const auto n = static_cast<std::int32_t>(next() % static_cast<unsigned>(pieces.Length() + 1));
            written += Str(pieces).substr(0, static_cast<std::size_t>(n));
            pieces.MarkWritten(n);
        }
        ASSERT_EQ(static_cast<std::int64_t>(whole.Capacity()), pieces.Capacity() + pieces.Written()) << step;
        ASSERT_EQ(static_cast<std::int64_t>(whole.Length()), pieces.Length() + pieces.Written()) << step;
    }
    EXPECT_EQ(Str(whole), written + Str(pieces));

    // Past 2147483646 characters in all, in pieces of a megabyte, it fails.
    CText log(0, 1000000);
    const std::string megabyte(1 << 20, 'x');
    std::int64_t total = 0;
    std::string message;
    try {
        for (;;) {
            log += megabyte.c_str();
            total += static_cast<std::int64_t>(megabyte.size());
            log.MarkWritten();
        }
    } catch (const CFailure& failure) {
        message = failure.Message();
    }
    EXPECT_NE(message.find("2147483646"), std::string::npos);
    // Where the whole text stops: it grows to step + capacity + n whenever
    // its capacity is not above length + n, and fails past 2147483646.
    std::int64_t capacity = 0, length = 0;
    const std::int64_t n = 1 << 20;
    for (;;) {
        if (capacity <= length + n) {
            if (1000000 + capacity + n > 0x7FFFFFFE || length + n >= 0x7FFFFFFE) break;
            capacity += 1000000 + n;
        }
        length += n;
    }
    EXPECT_EQ(total, length);
}

// A measured text keeps the figures of the text it stands for: the same
// appends and pieces marked written give the same capacity, length and count
// written after each, and the size limit fails at the same append.
TEST(TextMeasure, CountsAndFailsAsTheText) {
    unsigned seed = 777;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    // Small pieces first, then appends of up to 300 KB and pieces of a
    // megabyte written until the limit is met, as a streamed log has them.
    for (const std::int32_t step : {97, 1000000}) {
        CText text(0, step);
        CText_Measure measure(step);
        const std::int32_t most = step == 97 ? 60 : 300000;
        const std::int32_t piece = step == 97 ? 500 : 1 << 20;
        const std::string chars(static_cast<std::size_t>(most), 'y');
        bool text_failed = false, measure_failed = false;
        for (int i = 0; i < 50000 && !text_failed; ++i) {
            const bool one = next() % 3 == 0;
            const auto n = static_cast<std::int32_t>(next() % static_cast<unsigned>(most + 1));
            try {
                if (one)
                    text.AppendChar('z');
                else
                    text.Append(chars.data(), 0, n);
            } catch (const CFailure&) {
                text_failed = true;
            }
            try {
                if (one)
                    measure.AppendChar();
                else
                    measure.Append(n);
            } catch (const CFailure&) {
                measure_failed = true;
            }
            ASSERT_EQ(text_failed, measure_failed) << step << " " << i;
            while (!text_failed && text.Length() >= piece) {
                text.MarkWritten(piece);
                measure.MarkWritten(piece);
            }
            ASSERT_EQ(text.Capacity(), measure.Capacity()) << step << " " << i;
            ASSERT_EQ(text.Length(), measure.Length()) << step << " " << i;
            ASSERT_EQ(text.Written(), measure.Written()) << step << " " << i;
        }
        // The long run reaches the limit well within its appends.
        EXPECT_EQ(text_failed, step != 97);
    }
}
