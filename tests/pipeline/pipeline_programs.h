// The programs of the end-to-end cases and of the examples, for tests that
// hold the translation of every one of them against something, and their
// lexical analysis.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/failure.h"
#include "foundation/text.h"
#include "lexer/lexical_analyzer.h"
#include "program/program.h"

namespace pipeline_test {

struct SourceProgram {
    std::string name;
    std::string text;
};

inline std::string Str(const CText& text) {
    return std::string(text.Data(), static_cast<std::size_t>(text.Length()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every case's input.txt and the .txt files it brings, and every example.
inline std::vector<SourceProgram> EndToEndPrograms() {
    namespace fs = std::filesystem;
    const fs::path root(POLYTRAN_SOURCE_DIR);
    std::vector<SourceProgram> programs;
    auto add = [&](const fs::path& path) {
        programs.push_back({fs::relative(path, root).string(), ReadFile(path)});
    };
    for (const auto& entry : fs::directory_iterator(root / "tests/e2e/cases")) {
        if (fs::is_regular_file(entry.path() / "input.txt")) add(entry.path() / "input.txt");
        if (!fs::is_directory(entry.path() / "files")) continue;
        for (const auto& file : fs::recursive_directory_iterator(entry.path() / "files")) {
            if (file.is_regular_file() && file.path().extension() == ".txt") add(file.path());
        }
    }
    for (const auto& entry : fs::directory_iterator(root / "examples")) {
        if (entry.is_regular_file() && entry.path().extension() == ".txt") add(entry.path());
    }
    return programs;
}

// Loads text into program and splits it into lexemes; false when the lexical analysis refuses it.
inline bool Lex(CProgram& program, const std::string& text) {
    static CLexical_Analyzer lexer;
    program.source.Assign(text.data(), 0, static_cast<std::int32_t>(text.size()));
    try {
        lexer.Run(&program);
    } catch (const CFailure&) {
        return false;
    }
    return true;
}

} // namespace pipeline_test
