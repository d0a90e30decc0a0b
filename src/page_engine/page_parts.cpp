// Prints the dump table (dumps/dump_table.h) as the page's scripts read it:
// one JSON object with the parts' names in the order of their numbers and,
// for each dump, its file name in output/, its encoding and its part.  Run
// with node at `make web`; web/build-site.mjs puts it into the page.
#include <cstdio>
#include <string_view>

#include "dumps/dump_table.h"

int main() {
    std::printf("{\"count\":%d,\"parts\":[", static_cast<int>(dumps::kPartCount));
    for (std::int32_t part = 0; part < dumps::kPartCount; ++part) {
        std::printf("%s\"%s\"", part == 0 ? "" : ",", dumps::PartName(part));
    }
    std::printf("],\"dumps\":[");
    const char* separator = "";
    for (const dumps::CDump_Row& row : dumps::kDumps) {
        // The page knows the files by their names in the folder.
        const std::string_view file = std::string_view(row.file).substr(std::string_view("output\\").size());
        std::printf("%s{\"key\":\"%s\",\"file\":\"%.*s\",\"encoding\":\"%s\",\"part\":%d}", separator,
                    row.key, static_cast<int>(file.size()), file.data(),
                    row.encoding == dumps::EEncoding::kCp1251 ? "windows-1251" : "utf-8",
                    static_cast<int>(row.part));
        separator = ",";
    }
    std::printf("]}\n");
    return 0;
}
