#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/console.h"
#include "foundation/text.h"

namespace fs = std::filesystem;

namespace {

// Runs each test in a fresh folder below a fresh parent, and goes back afterwards.
class FilesTest : public ::testing::Test {
protected:
    fs::path previous_;
    fs::path root_;

    void SetUp() override {
        previous_ = fs::current_path();
        char pattern[] = "/tmp/polytran-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directory(root_ / "work");
        fs::current_path(root_ / "work");
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

std::string Str(const CText& t) { return std::string(t.buffer, static_cast<std::size_t>(t.length)); }

} // namespace

TEST_F(FilesTest, LoadTakesNamesBelowTheWorkingFolder) {
    WriteFile("input.txt", std::string("abc\r\ndef\0g", 10));
    CText text;
    ASSERT_TRUE(text.LoadFromFile(CText("input.txt"), true));
    EXPECT_EQ(Str(text), std::string("abc\r\ndef\0g", 10)); // carriage returns and zero bytes kept

    WriteFile(root_ / "a.txt", "parent");
    ASSERT_TRUE(text.LoadFromFile(CText("..\\a.txt"), true));
    EXPECT_EQ(Str(text), "parent");

    fs::create_directory("dir");
    WriteFile("dir/b.txt", "inner");
    ASSERT_TRUE(text.LoadFromFile(CText("dir\\b.txt"), true));
    EXPECT_EQ(Str(text), "inner");
}

TEST_F(FilesTest, LoadRefusesNamesWithForbiddenCharactersBeforeOpening) {
    fs::create_directory("dir");
    WriteFile("dir/a.txt", "exists");
    CText text("kept");
    for (const char* name : {"dir/a.txt", "a*.txt", "a?.txt", "a\".txt", "a<.txt", "a>.txt", "a|.txt"}) {
        EXPECT_FALSE(text.LoadFromFile(CText(name), true)) << name;
        EXPECT_EQ(Str(text), "kept") << name; // unchanged after a refused name
    }
}

TEST_F(FilesTest, LoadOfMissingFileEmptiesAndFails) {
    CText text("old");
    EXPECT_FALSE(text.LoadFromFile(CText("missing.txt"), true));
    EXPECT_EQ(text.length, 0);
    WriteFile("empty.txt", "");
    EXPECT_TRUE(text.LoadFromFile(CText("empty.txt"), true));
    EXPECT_EQ(text.length, 0);
    fs::create_directory("folder");
    EXPECT_FALSE(text.LoadFromFile(CText("folder"), true)); // a folder is not a source file
}

TEST_F(FilesTest, SaveReplacesAppendsAndFailsWithoutFolder) {
    fs::create_directory("output");
    CText first("one\r\n");
    ASSERT_TRUE(first.SaveToFile(CText("output\\f.txt"), false, true));
    ASSERT_TRUE(CText("two").SaveToFile(CText("output\\f.txt"), true, true));
    EXPECT_EQ(ReadFile("output/f.txt"), "one\r\ntwo");
    ASSERT_TRUE(CText("new").SaveToFile(CText("output\\f.txt"), false, true));
    EXPECT_EQ(ReadFile("output/f.txt"), "new");
    EXPECT_FALSE(CText("x").SaveToFile(CText("nowhere\\f.txt"), false, true));
    EXPECT_FALSE(CText("x").SaveToFile(CText("output/f.txt"), false, true));
}

TEST(ConsoleColours, AttributeFromIndexes) {
    EXPECT_EQ(CConsole::ComputeAttribute(0x07, 1, 0), 0xF0);
    EXPECT_EQ(CConsole::ComputeAttribute(0x07, 0, 1), 0x0F);
    EXPECT_EQ(CConsole::ComputeAttribute(0xF0, 16, 16), 0xFF); // keeps background, sets low bits
    EXPECT_EQ(CConsole::ComputeAttribute(0x00, 10, 7), 0x1E);
}
