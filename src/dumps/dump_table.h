// The one table of the dumps that a run writes into output/: each dump's file
// name, how its bytes are encoded and written, and the part of the page that
// carries it.  The file names, the page's list of parts and their count come
// from here, for the C++ side and (generated at `make web`) for the page's
// scripts.  A new dump is one row here, one writer and its golden files.
#pragma once

#include <cstdint>
#include <string_view>

namespace dumps {

enum class EDump : std::int32_t {
    kIdentifiers, // VAR.txt
    kConstants,   // Const.txt
    kLexemes,     // Lexem.txt
    kStoreLog,    // магазин.txt
    kListing,     // обратная польская запись.txt
    kCount
};

enum class EEncoding : std::int32_t {
    kAscii,  // identifiers, constants, terminals and numbers only
    kCp1251, // holds the system's own words in code page 1251
};

struct CDump_Row {
    EDump dump;
    const char* file;   // the name under the working folder, folders separated by backslashes (UTF-8)
    const char* key;    // the page's name of the part
    EEncoding encoding; // of the contents
    bool binary;        // written as built; false: line feeds the platform's way
    std::int32_t part;  // the page's part that carries it
};

// The page's parts that are not dumps.
inline constexpr std::int32_t kPartStdout = 0;  // standard output up to a failure's message
inline constexpr std::int32_t kPartSide = 1;    // the side channel (JSON)
inline constexpr std::int32_t kPartMessage = 7; // the failure's message

inline constexpr CDump_Row kDumps[] = {
    {EDump::kIdentifiers, "output\\VAR.txt", "VAR", EEncoding::kAscii, true, 2},
    {EDump::kConstants, "output\\Const.txt", "Const", EEncoding::kAscii, true, 3},
    {EDump::kLexemes, "output\\Lexem.txt", "Lexem", EEncoding::kAscii, true, 4},
    {EDump::kStoreLog, "output\\магазин.txt", "store", EEncoding::kCp1251, false, 5},
    {EDump::kListing, "output\\обратная польская запись.txt", "code", EEncoding::kAscii, true, 6},
};
inline constexpr std::int32_t kDumpCount = static_cast<std::int32_t>(EDump::kCount);
inline constexpr std::int32_t kPartCount = kDumpCount + 3;

constexpr const CDump_Row& Row(EDump dump) { return kDumps[static_cast<std::int32_t>(dump)]; }
constexpr const char* FileName(EDump dump) { return Row(dump).file; }

// The page's name of part k ("stdout", "side", a dump's key, "message"); null outside.
constexpr const char* PartName(std::int32_t part) {
    if (part == kPartStdout) return "stdout";
    if (part == kPartSide) return "side";
    if (part == kPartMessage) return "message";
    for (const CDump_Row& row : kDumps) {
        if (row.part == part) return row.key;
    }
    return nullptr;
}

// Rows in the order of EDump, the parts 0 to kPartCount - 1 each named once,
// and every file in output/.
constexpr bool TableIsSound() {
    if (static_cast<std::int32_t>(sizeof kDumps / sizeof kDumps[0]) != kDumpCount) return false;
    for (std::int32_t i = 0; i < kDumpCount; ++i) {
        if (kDumps[i].dump != static_cast<EDump>(i)) return false;
        if (!std::string_view(kDumps[i].file).starts_with("output\\")) return false;
    }
    for (std::int32_t part = 0; part < kPartCount; ++part) {
        std::int32_t named = part == kPartStdout || part == kPartSide || part == kPartMessage ? 1 : 0;
        for (const CDump_Row& row : kDumps) named += row.part == part ? 1 : 0;
        if (named != 1) return false;
    }
    return true;
}
static_assert(TableIsSound(), "the dump table and the page's parts disagree");

// Dumps of programs of at least this many lexemes are written beside the translation.
inline constexpr std::int32_t kLongProgram = 20000;

} // namespace dumps
