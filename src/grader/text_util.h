// Small text helpers of the grader's reports and comparisons.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace grader {

// The lines of text, without their "\n" or "\r\n"; a last line without a
// line feed counts, an empty end does not.
std::vector<std::string_view> SplitLines(std::string_view text);
// Without the blanks, tabs, carriage returns and line feeds at both ends.
std::string_view Trim(std::string_view text);
// Without them at the end only.
std::string_view TrimEnd(std::string_view text);
// At most limit bytes of text, cut at a character boundary, with "..." when cut.
std::string Cut(std::string_view text, std::size_t limit);

} // namespace grader
