// The verdicts a test can get, in one table: the mark of the terminal's
// matrix, the key of the CSV and the page, and the words of every report.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace grader {

// X(name, mark, key, words)
#define POLYTRAN_GRADER_VERDICTS(X)                                                                          \
    X(kPassed, '+', "passed", "passed")                                                                      \
    X(kWrongOutput, 'x', "wrong-output", "wrong output")                                                     \
    X(kNoProgram, 'N', "no-program", "no program")                                                           \
    X(kLoad, 'F', "load", "failed to load")                                                                  \
    X(kLexical, 'L', "lexical", "lexical error")                                                             \
    X(kTranslation, 'T', "translation", "translation error")                                                 \
    X(kRunTime, 'R', "run-time", "run-time error")                                                           \
    X(kOutOfSteps, 'S', "out-of-steps", "out of steps")                                                      \
    X(kInputEnded, 'I', "more-input", "wanted more input than the test gives")                               \
    X(kOutputCap, 'O', "output-cap", "printed too much")                                                     \
    X(kMemoryCap, 'M', "memory-cap", "stopped by the memory cap")                                            \
    X(kWallClock, 'W', "wall-clock", "stopped by the wall-clock cap")                                        \
    X(kCrashed, 'C', "crashed", "crashed")

// Values follow the order of the rows, from 0 for kPassed, and serve as indexes into kVerdicts;
// both come from the same list, so a row added or moved shifts them together.
enum class EVerdict : std::uint8_t {
#define POLYTRAN_GRADER_ENUM(name, mark, key, words) name,
    POLYTRAN_GRADER_VERDICTS(POLYTRAN_GRADER_ENUM)
#undef POLYTRAN_GRADER_ENUM
};

// A row without its enumerator, which its position stands for. The views point at string literals,
// so a copied row stays valid.
struct CVerdict_Info {
    // Differs in every row; a repeated one would make two verdicts look alike in the matrix.
    char mark;
    std::string_view key;
    std::string_view words;
};

inline constexpr std::array kVerdicts = {
#define POLYTRAN_GRADER_INFO(name, mark, key, words) CVerdict_Info{mark, key, words},
    POLYTRAN_GRADER_VERDICTS(POLYTRAN_GRADER_INFO)
#undef POLYTRAN_GRADER_INFO
};
// kCrashed has to stay the last row: its value 12, plus 1, is the 13 rows. A row put behind it
// gives 14 against 13 and stops the build.
static_assert(kVerdicts.size() == static_cast<std::size_t>(EVerdict::kCrashed) + 1,
              "one row of kVerdicts per verdict");

// The index is not range-checked, so verdict must be one of the enumerators. For example kLoad,
// value 3, gives the row marked 'F'.
inline const CVerdict_Info& Info(EVerdict verdict) { return kVerdicts[static_cast<std::size_t>(verdict)]; }

// The safety nets: a result they give may differ on another machine.
inline bool IsSafetyNet(EVerdict verdict) {
    // The other limits, kOutOfSteps and kOutputCap, give false here.
    return verdict == EVerdict::kMemoryCap || verdict == EVerdict::kWallClock;
}

} // namespace grader
