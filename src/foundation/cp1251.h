// The one place where message texts written in UTF-8 in the sources become
// the code page 1251 bytes that the system stores and throws.
//
//     CText message("FDO_read : такой переменной не существеут"_cp);
//
// The conversion runs at compile time; a character that code page 1251 cannot
// hold is a compile error.
#pragma once

#include <cstddef>

namespace cp1251 {

// Code page 1251 byte of a Unicode code point, or -1 when it has none.
constexpr int FromCodePoint(unsigned cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0); // А..я
    if (cp == 0x0401) return 0xA8;                                                 // Ё
    if (cp == 0x0451) return 0xB8;                                                 // ё
    if (cp == 0x00AB) return 0xAB;                                                 // «
    if (cp == 0x00BB) return 0xBB;                                                 // »
    if (cp == 0x2116) return 0xB9;                                                 // №
    if (cp == 0x2013) return 0x96;                                                 // –
    if (cp == 0x2014) return 0x97;                                                 // —
    return -1;
}

// Never defined: a literal that reaches one of these does not compile, and
// the compiler's message names the reason.
void message_text_is_not_valid_utf8();
void character_has_no_code_page_1251_byte();

template <std::size_t N> struct Literal {
    char data[N]{};
    std::size_t size = 0;

    consteval Literal(const char (&utf8)[N]) {
        std::size_t i = 0;
        while (i + 1 < N) {
            unsigned char b = static_cast<unsigned char>(utf8[i]);
            unsigned cp = 0;
            if (b < 0x80) {
                cp = b;
                i += 1;
            } else if ((b & 0xE0) == 0xC0 && i + 2 < N) {
                cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
                i += 2;
            } else if ((b & 0xF0) == 0xE0 && i + 3 < N) {
                cp = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                     (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
                i += 3;
            } else {
                message_text_is_not_valid_utf8();
            }
            int byte = FromCodePoint(cp);
            if (byte < 0) character_has_no_code_page_1251_byte();
            data[size++] = static_cast<char>(static_cast<unsigned char>(byte));
        }
        data[size] = '\0';
    }
};

} // namespace cp1251

// "текст"_cp: the zero-terminated code page 1251 form of a UTF-8 literal,
// with static storage duration.
template <cp1251::Literal L> constexpr const char* operator""_cp() { return L.data; }
