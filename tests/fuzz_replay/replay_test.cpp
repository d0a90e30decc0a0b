// Every input that fuzzing once found a fault with is replayed through its
// target: each must now end normally (a refused input is a thrown failure).
// A target gets a test here once it has a finding (the lexer target has none).
// The sanitizer build runs these with leak checking.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void ReplayFindings(const char* target, void (*run_case)(const std::uint8_t*, std::size_t)) {
    const fs::path folder = fs::path(POLYTRAN_SOURCE_DIR) / "tests/fuzz/findings" / target;
    // A missing or empty folder would make the test pass without replaying anything.
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int replayed = 0;
    testing::internal::CaptureStdout(); // progress figures
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::vector<std::uint8_t> data = ReadBytes(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        run_case(data.data(), data.size());
        ++replayed;
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GT(replayed, 0) << folder;
}

} // namespace

TEST(FuzzFindings, PolynomialInputsEnd) { ReplayFindings("fuzz_parse_polynomial", fuzz::PolynomialCase); }
TEST(FuzzFindings, TranslateInputsEnd) { ReplayFindings("fuzz_translate", fuzz::TranslateCase); }
TEST(FuzzFindings, RunInputsEnd) { ReplayFindings("fuzz_run", fuzz::RunCase); }
