// A TESTS folder: NAME.in with NAME.out, or with a reference solution
// reference.txt from which every missing .out is computed, and an optional
// manifest, manifest.txt, that a teacher writes by hand:
//
//     # a comment; a line names a test (or * for every test) and settings
//     *       points=1 steps=200000 compare=values
//     zero    points=2
//     menu    compare=output
//
// points: what the test is worth (a decimal, 0 or more); steps: the budget of
// executed code elements; compare: "values" (the printed values in order) or
// "output" (the whole output of the run).  Later lines win.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "grader/model.h"

namespace grader {

// The grader itself cannot run (no tests, a folder it cannot read, a
// manifest it does not understand): the message says why.
struct CGrade_Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kManifestName = "manifest.txt";
inline constexpr const char* kReferenceName = "reference.txt";

// Reads the folder; every test gets the budget steps unless the manifest
// gives another.  Throws CGrade_Error.
CTest_Set ReadTestFolder(const std::string& folder, std::int64_t steps);

// Applies a manifest's text to the tests; where names the file in messages.
void ApplyManifest(const std::string& text, const std::string& where, std::vector<CTest>& tests);

// The file, or its first limit bytes; false when it is no file or cannot be read.
bool ReadFile(const std::string& path, std::string& bytes, std::size_t limit = std::size_t(-1));

// The values of an expected .out: one a line, blank lines and blanks around
// them left out, and a leading "Вывод : " taken away (a line copied from the
// console).
std::vector<std::string> ExpectedValues(const std::string& out);

} // namespace grader
