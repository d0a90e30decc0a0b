#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/dump_file.h"
#include "foundation/text.h"
#include "platform/temp_names.h"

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
        CDump_File::EndTurn();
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

std::string Str(const CText& t) { return std::string(t.Data(), static_cast<std::size_t>(t.Length())); }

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
    // The files exist (where the platform lets them): only the name refuses them.
    for (const char* name : {"a*.txt", "a?.txt", "a\".txt", "a<.txt", "a>.txt", "a|.txt"})
        WriteFile(name, "exists");
    CText text("kept");
    for (const char* name : {"a*.txt", "a?.txt", "a\".txt", "a<.txt", "a>.txt", "a|.txt"}) {
        EXPECT_FALSE(text.LoadFromFile(CText(name), true)) << name;
        EXPECT_EQ(Str(text), "kept") << name; // unchanged after a refused name
    }
}

TEST_F(FilesTest, LoadTakesSlashFoldersAndAbsoluteNamesOnPosix) {
    fs::create_directory("dir");
    WriteFile("dir/a.txt", "slash");
    CText text;
    ASSERT_TRUE(text.LoadFromFile(CText("dir/a.txt"), true)); // "/" separates folders, like "\\"
    EXPECT_EQ(Str(text), "slash");
    const std::string absolute = (root_ / "work" / "dir" / "a.txt").string();
    ASSERT_TRUE(text.LoadFromFile(CText(absolute.c_str()), true)); // used unchanged, no "./" in front
    EXPECT_EQ(Str(text), "slash");
    ASSERT_TRUE(text.LoadFromFile(CText("dir\\a.txt"), true));
    EXPECT_EQ(Str(text), "slash");
}

TEST_F(FilesTest, LoadRefusesWhatIsNoRegularFileWithoutWaiting) {
    // A FIFO without a writer would hold an open for reading forever.
    ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
    fs::create_directory("folder");
    CText text("old");
    for (const char* name : {"pipe.txt", "folder", "/dev/null", "/dev/zero"}) {
        EXPECT_FALSE(text.LoadFromFile(CText(name), true)) << name;
        EXPECT_EQ(text.Length(), 0) << name;
    }
}

TEST_F(FilesTest, LoadOfMissingFileEmptiesAndFails) {
    CText text("old");
    EXPECT_FALSE(text.LoadFromFile(CText("missing.txt"), true));
    EXPECT_EQ(text.Length(), 0);
    WriteFile("empty.txt", "");
    EXPECT_TRUE(text.LoadFromFile(CText("empty.txt"), true));
    EXPECT_EQ(text.Length(), 0);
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
    ASSERT_TRUE(CText("slash").SaveToFile(CText("output/f.txt"), false, true));
    EXPECT_EQ(ReadFile("output/f.txt"), "slash");
    EXPECT_FALSE(CText("x").SaveToFile(CText("output\\f*.txt"), false, true));
    EXPECT_FALSE(fs::exists("output/f*.txt"));
}

namespace {

// Entries of a folder, to see that no temporary file is left behind.
// The entries of the folder besides the lock by which runs take turns there.
std::size_t EntriesIn(const fs::path& folder) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) n += entry.path().filename() != ".polytran.lock";
    return n;
}

} // namespace

TEST_F(FilesTest, DumpTakesItsNameOnlyWhenComplete) {
    fs::create_directory("output");
    WriteFile("output/d.txt", "old");
    CDump_File dump;
    ASSERT_TRUE(dump.Open("output\\d.txt", true));
    ASSERT_TRUE(dump.Write("new ", 4));
    ASSERT_TRUE(dump.Write(CText("text\r\n")));
    EXPECT_EQ(ReadFile("output/d.txt"), "old"); // the pieces go elsewhere until the end
    EXPECT_EQ(EntriesIn("output"), 2u);
    ASSERT_TRUE(dump.Commit());
    EXPECT_EQ(ReadFile("output/d.txt"), "new text\r\n");
    EXPECT_EQ(EntriesIn("output"), 1u);
}

TEST_F(FilesTest, AbandonedDumpLeavesTheNameAlone) {
    fs::create_directory("output");
    WriteFile("output/d.txt", "old");
    {
        CDump_File dump;
        ASSERT_TRUE(dump.Open("output\\d.txt", true));
        ASSERT_TRUE(dump.Write("partial", 7));
        dump.Abandon();
        EXPECT_FALSE(dump.Commit());
    }
    {
        CDump_File dropped; // neither committed nor abandoned
        ASSERT_TRUE(dropped.Open("output\\d.txt", true));
        ASSERT_TRUE(dropped.Write("partial", 7));
    }
    EXPECT_EQ(ReadFile("output/d.txt"), "old");
    EXPECT_EQ(EntriesIn("output"), 1u);
}

TEST_F(FilesTest, DumpIntoMissingFolderIsSilentlyNotWritten) {
    const std::int32_t failures = console::WriteFailures();
    ::testing::internal::CaptureStderr();
    CDump_File dump;
    EXPECT_FALSE(dump.Open("output\\d.txt", true));
    EXPECT_FALSE(dump.Write("x", 1));
    EXPECT_FALSE(dump.Commit());
    EXPECT_FALSE(CText("x").SaveToFile(CText("output\\VAR.txt"), false, true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(console::WriteFailures(), failures);
    EXPECT_FALSE(fs::exists("output"));
}

TEST_F(FilesTest, DumpOverAFolderIsReportedOnce) {
    fs::create_directories("output/VAR.txt");
    const std::int32_t failures = console::WriteFailures();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(CText("table").SaveToFile(CText("output\\VAR.txt"), false, true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "polytran: output/VAR.txt: Is a directory\n");
    EXPECT_EQ(console::WriteFailures(), failures + 1);
    EXPECT_TRUE(fs::is_directory("output/VAR.txt"));
    EXPECT_EQ(EntriesIn("output"), 1u);
}

TEST_F(FilesTest, DumpOverAFifoReplacesItWithoutWaiting) {
    fs::create_directory("output");
    ASSERT_EQ(mkfifo("output/VAR.txt", 0600), 0);
    ASSERT_TRUE(CText("table").SaveToFile(CText("output\\VAR.txt"), false, true));
    EXPECT_TRUE(fs::is_regular_file("output/VAR.txt"));
    EXPECT_EQ(ReadFile("output/VAR.txt"), "table");
}

TEST_F(FilesTest, FailedWriteLeavesNeitherThePartNorTheOldFile) {
    fs::create_directory("output");
    WriteFile("output/d.txt", "the previous run's");
    platform::PrepareProcess(); // the size limit fails the write instead of ending the process
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096; // the captured standard error is a file as well: room for it
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::int32_t failures = console::WriteFailures();
    ::testing::internal::CaptureStderr();
    CDump_File dump;
    bool opened = dump.Open("output\\d.txt", true);
    const std::string piece(3000, 'p');
    bool first = dump.Write(piece.data(), piece.size());
    bool second = dump.Write(piece.data(), piece.size()); // passes the limit
    bool third = dump.Write("x", 1);
    bool committed = dump.Commit();
    std::string reported = ::testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);
    EXPECT_FALSE(committed);
    EXPECT_EQ(reported, "polytran: output/d.txt: File too large\n");
    EXPECT_EQ(console::WriteFailures(), failures + 1);
    EXPECT_EQ(EntriesIn("output"), 0u);
}

TEST(ConsoleColours, AttributeFromIndexes) {
    EXPECT_EQ(CConsole::ComputeAttribute(0x07, 1, 0), 0xF0);
    EXPECT_EQ(CConsole::ComputeAttribute(0x07, 0, 1), 0x0F);
    EXPECT_EQ(CConsole::ComputeAttribute(0xF0, 16, 16), 0xFF); // keeps background, sets low bits
    EXPECT_EQ(CConsole::ComputeAttribute(0x00, 10, 7), 0x1E);
}

// Pieces of a quarter megabyte and more, from the second one on, go through
// a writer beside the caller on POSIX: the bytes arrive in order with the
// small pieces between them, and a dump abandoned while large pieces wait
// leaves nothing behind.
TEST_F(FilesTest, LargePiecesArriveWholeAndInOrder) {
    fs::create_directory("output");
    WriteFile("output/d.txt", "old");
    std::string expected;
    {
        CDump_File dump;
        ASSERT_TRUE(dump.Open("output\\d.txt", true));
        const std::size_t sizes[] = {100, 300 * 1024, 1 << 20, 5, 2 << 20, 256 * 1024, 7, 1 << 20};
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            std::string piece(sizes[i], '\0');
            for (std::size_t k = 0; k < piece.size(); ++k)
                piece[k] = static_cast<char>('a' + (i * 7 + k) % 26);
            expected += piece;
            ASSERT_TRUE(dump.Write(piece.data(), piece.size()));
        }
        ASSERT_TRUE(dump.Commit());
    }
    EXPECT_EQ(ReadFile("output/d.txt"), expected);
    {
        CDump_File dropped;
        ASSERT_TRUE(dropped.Open("output\\d.txt", true));
        const std::string piece(1 << 20, 'q');
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(dropped.Write(piece.data(), piece.size()));
        dropped.Abandon();
    }
    EXPECT_EQ(ReadFile("output/d.txt"), expected);
    EXPECT_EQ(EntriesIn("output"), 1u);
}

// A large piece that fails behind the caller is reported once, at a later
// write or at the commit, and the dump is gone as after any failed write.
TEST_F(FilesTest, FailedLargePieceIsReportedOnceAndLeavesNoFile) {
    fs::create_directory("output");
    WriteFile("output/d.txt", "the previous run's");
    platform::PrepareProcess();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 768 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::int32_t failures = console::WriteFailures();
    ::testing::internal::CaptureStderr();
    CDump_File dump;
    const bool opened = dump.Open("output\\d.txt", true);
    const std::string piece(512 * 1024, 'p');
    int accepted = 0;
    for (int i = 0; i < 8; ++i) accepted += dump.Write(piece.data(), piece.size()) ? 1 : 0;
    const bool committed = dump.Commit();
    const std::string reported = ::testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_TRUE(opened);
    EXPECT_GE(accepted, 1);
    EXPECT_LT(accepted, 8); // the queue is short: the failure shows before the last piece
    EXPECT_FALSE(committed);
    EXPECT_EQ(reported, "polytran: output/d.txt: File too large\n");
    EXPECT_EQ(console::WriteFailures(), failures + 1);
    EXPECT_EQ(EntriesIn("output"), 0u);
}

// A streamed text hands its whole pieces over (the platform may take the
// buffer itself and give the text another one): the rest stays at the front,
// still counted, and the file gets every byte once.
TEST_F(FilesTest, WholePiecesLeaveTheRestInTheText) {
    fs::create_directory("output");
    CText text;
    std::string expected;
    for (int i = 0; expected.size() < 2 * kDumpPiece + 12345; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        expected += line;
        text += line.c_str();
    }
    const std::int32_t total = text.Length();
    CDump_File dump;
    ASSERT_TRUE(dump.Open("output\\d.txt", true));
    dump.WriteWholePieces(text, true);
    EXPECT_EQ(text.Written(), 2 * kDumpPiece);
    EXPECT_EQ(text.Length(), total - 2 * kDumpPiece);
    EXPECT_EQ(std::string(text.Data()), expected.substr(2 * kDumpPiece));
    text += "tail\n";
    expected += "tail\n";
    ASSERT_TRUE(dump.Write(text));
    ASSERT_TRUE(dump.Commit());
    EXPECT_EQ(ReadFile("output/d.txt"), expected);
}

namespace {

// The temporary files in a folder.
std::vector<fs::path> TemporariesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".polytran-", 0) == 0) found.push_back(entry.path());
    }
    return found;
}

} // namespace

// Only a folder missing at the first open means that no dump is wanted: a
// temporary file gone before the rename, or the folder moved away while the
// dump was written, is a failure to write, reported, and leaves nothing behind.
TEST_F(FilesTest, DumpWhoseTemporaryFileVanishedIsReported) {
    fs::create_directory("output");
    WriteFile("output/d.txt", "the previous run's");
    const std::int32_t failures = console::WriteFailures();
    ::testing::internal::CaptureStderr();
    CDump_File dump;
    ASSERT_TRUE(dump.Open("output\\d.txt", true));
    ASSERT_TRUE(dump.Write("new", 3));
    const std::vector<fs::path> temporaries = TemporariesIn("output");
    ASSERT_EQ(temporaries.size(), 1u);
    fs::remove(temporaries[0]);
    EXPECT_FALSE(dump.Commit());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "polytran: output/d.txt: No such file or directory\n");
    EXPECT_EQ(console::WriteFailures(), failures + 1);
    EXPECT_EQ(EntriesIn("output"), 0u); // the previous run's file does not pass for this one's
}

TEST_F(FilesTest, DumpWhoseFolderMovedIsReportedAndLeavesNoTemporaryFile) {
    fs::create_directory("output");
    const std::int32_t failures = console::WriteFailures();
    ::testing::internal::CaptureStderr();
    CDump_File dump;
    ASSERT_TRUE(dump.Open("output\\d.txt", true));
    ASSERT_TRUE(dump.Write("new", 3));
    fs::rename("output", "output.old");
    fs::create_directory("output");
    EXPECT_FALSE(dump.Commit());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "polytran: output/d.txt: No such file or directory\n");
    EXPECT_EQ(console::WriteFailures(), failures + 1);
    EXPECT_EQ(EntriesIn("output.old"), 0u);
    EXPECT_EQ(EntriesIn("output"), 0u);
}

// A failed dump removes the file under its name only when it is the one that
// was there when the dump began: a file that another run put there since stays.
TEST_F(FilesTest, FailedDumpLeavesAnotherRunsFreshFile) {
    fs::create_directory("output");
    for (const bool previous : {false, true}) {
        if (previous) WriteFile("output/d.txt", "the previous run's");
        platform::CPending_File file;
        ASSERT_TRUE(file.Open("output\\d.txt", false));
        ASSERT_TRUE(file.Write("partial", 7));
        WriteFile("output/other.tmp", "another run's"); // written whole, then renamed, as a run does
        fs::rename("output/other.tmp", "output/d.txt");
        file.Discard();
        EXPECT_EQ(ReadFile("output/d.txt"), "another run's") << previous;
        EXPECT_EQ(EntriesIn("output"), 1u) << previous;
        fs::remove("output/d.txt");
    }
}

TEST(TemporaryNames, OnlyTheSystemsOwnNamesGiveAProcess) {
    EXPECT_EQ(platform::temp_names::Temporary(4321, 7), ".polytran-4321-7.tmp");
    std::uint64_t process = 0;
    EXPECT_TRUE(platform::temp_names::ProcessOf(".polytran-4321-7.tmp", process));
    EXPECT_EQ(process, 4321u);
    EXPECT_TRUE(platform::temp_names::ProcessOf(".polytran-1-0.tmp", process));
    EXPECT_EQ(process, 1u);
    for (const char* other : {".polytran.lock", ".polytran-4321-7.tmp.keep", "polytran-4321-7.tmp",
                              ".polytran-4321.tmp", ".polytran--7.tmp", ".polytran-4321-.tmp",
                              ".polytran-x-7.tmp", ".polytran-0-7.tmp", ".polytran-04321-7.tmp",
                              ".polytran-4321-7.txt", ".polytran-12345678901-7.tmp", ".polytran-4321-7"}) {
        EXPECT_FALSE(platform::temp_names::ProcessOf(other, process)) << other;
    }
}
