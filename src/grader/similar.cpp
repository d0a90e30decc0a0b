/*
 * Compares every pair of submissions by the runs of kGramLength successive lexeme codes they have
 * in common. Each stream is first reduced to hashes, kept once by position and once as a sorted
 * set. The sets give the share of a pair; the hashes by position then lead back to the source
 * lines to show for it.
 */
#include "grader/similar.h"

#include <algorithm>

namespace grader {

namespace {

// Left in, this code would add a k-gram that says only how a program ends.
constexpr std::int32_t kEndOfText = 42; // the lexeme that ends every stream

struct CGrams {
    std::vector<std::uint64_t> hashes; // per position
    std::vector<std::uint64_t> set;    // sorted, distinct
};

// A stream of n codes gives n - 7 hashes: 10 codes give 3, and fewer than 8 give none, which
// leaves both vectors empty.
CGrams GramsOf(const CSubmission_Result& submission) {
    CGrams grams;
    std::vector<std::int32_t> codes = submission.lexeme_codes;
    if (!codes.empty() && codes.back() == kEndOfText) codes.pop_back();
    if (codes.size() < kGramLength) return grams;
    for (std::size_t i = 0; i + kGramLength <= codes.size(); ++i) {
        std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the codes
        for (std::size_t j = i; j < i + kGramLength; ++j) {
            // Going through the unsigned 32-bit type keeps a negative code from filling the upper
            // half with ones.
            hash ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(codes[j]));
            hash *= 1099511628211ull;
        }
        grams.hashes.push_back(hash);
    }
    grams.set = grams.hashes;
    std::sort(grams.set.begin(), grams.set.end());
    grams.set.erase(std::unique(grams.set.begin(), grams.set.end()), grams.set.end());
    return grams;
}

// Needs shared sorted, for the binary search, and lexeme_lines parallel to the codes, since hash i
// covers lexemes i to i + 7.
std::vector<std::pair<std::int32_t, std::int32_t>> SharedLines(const CSubmission_Result& submission,
                                                               const CGrams& grams,
                                                               const std::vector<std::uint64_t>& shared) {
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    const std::vector<std::int32_t>& lines = submission.lexeme_lines;
    for (std::size_t i = 0; i < grams.hashes.size(); ++i) {
        if (!std::binary_search(shared.begin(), shared.end(), grams.hashes[i])) continue;
        const std::int32_t first = lines[i], last = lines[i + kGramLength - 1];
        if (!ranges.empty() && first <= ranges.back().second + 1) {
            ranges.back().second = std::max(ranges.back().second, last);
        } else {
            ranges.emplace_back(first, last);
        }
    }
    return ranges;
}

} // namespace

std::vector<CSimilar_Pair> FindSimilar(const std::vector<CSubmission_Result>& submissions) {
    std::vector<CGrams> grams;
    grams.reserve(submissions.size());
    for (const CSubmission_Result& submission : submissions) grams.push_back(GramsOf(submission));
    std::vector<CSimilar_Pair> pairs;
    std::vector<std::uint64_t> shared;
    for (std::size_t a = 0; a < submissions.size(); ++a) {
        for (std::size_t b = a + 1; b < submissions.size(); ++b) {
            if (grams[a].set.empty() || grams[b].set.empty()) continue;
            shared.clear();
            std::set_intersection(grams[a].set.begin(), grams[a].set.end(), grams[b].set.begin(),
                                  grams[b].set.end(), std::back_inserter(shared));
            // Shared k-grams are in both sets, so they are taken off once. Two sets of 10 with 9
            // shared give 9 / 11, about 0.82, and are kept; with 8 shared, 8 / 12 is about 0.67,
            // below the threshold.
            const std::size_t all = grams[a].set.size() + grams[b].set.size() - shared.size();
            const double share = static_cast<double>(shared.size()) / static_cast<double>(all);
            if (share < kSimilarShare) continue;
            pairs.push_back(CSimilar_Pair{a, b, share, SharedLines(submissions[a], grams[a], shared),
                                          SharedLines(submissions[b], grams[b], shared)});
        }
    }
    // Stable, so pairs with equal shares stay in the order of the submissions.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const CSimilar_Pair& x, const CSimilar_Pair& y) { return x.share > y.share; });
    return pairs;
}

} // namespace grader
