#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/cp866.h"

namespace {

// The C library's own converter is the independent reading of code page 866.
std::string LibraryUtf8(unsigned char byte) {
    iconv_t cd = iconv_open("UTF-8", "CP866");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no converter)";
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* in_p = in;
    char* out_p = out;
    std::size_t in_left = 1, out_left = sizeof out;
    const std::size_t done = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    iconv_close(cd);
    if (done == static_cast<std::size_t>(-1)) return "(not converted)";
    return std::string(out, sizeof out - out_left);
}

} // namespace

// Every byte, one at a time, the way both console layers that show UTF-8 write it.
TEST(CodePage866, EveryByteAsTheCLibraryConvertsIt) {
    for (unsigned b = 0; b < 256; ++b) {
        std::string ours;
        platform::cp866::AppendUtf8(ours, static_cast<unsigned char>(b));
        EXPECT_EQ(ours, LibraryUtf8(static_cast<unsigned char>(b))) << "byte " << b;
    }
}

TEST(CodePage866, AppendsAfterWhatIsThere) {
    std::string out = "x";
    for (unsigned b : {0x8Fu, 0xE0u, 0xF0u, 0x41u})
        platform::cp866::AppendUtf8(out, static_cast<unsigned char>(b));
    EXPECT_EQ(out, "xПрЁA");
}
