// Pairs of submissions that look alike, as a hint for the teacher: their
// lexeme streams, in which every identifier is one code and every constant
// another (so renaming changes nothing), share most of their k-grams.
#pragma once

#include <cstdint>
#include <vector>

#include "grader/model.h"

namespace grader {

inline constexpr std::size_t kGramLength = 8; // lexemes in a k-gram
inline constexpr double kSimilarShare = 0.7;  // of both programs' k-grams shared, at least

// The pairs whose streams share at least kSimilarShare of their k-grams
// (shared over all the distinct k-grams of both), the most alike first.
std::vector<CSimilar_Pair> FindSimilar(const std::vector<CSubmission_Result>& submissions);

} // namespace grader
