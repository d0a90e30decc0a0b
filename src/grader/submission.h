// The submissions of a class: a program file, or a folder holding one (as a
// course site downloads them, one folder a student, other files around it):
// input.txt, else the only .txt file; otherwise there is no program.
#pragma once

#include <string>
#include <vector>

#include "grader/model.h"

namespace grader {

// The submission at path, its program found (or why there is none).
CSubmission FindProgram(const std::string& path);

// Every path as a submission, named by its last component (by the whole path
// where two share it), sorted by name; a path given twice counts once.
std::vector<CSubmission> CollectSubmissions(const std::vector<std::string>& paths);

} // namespace grader
