// The parser's error texts as the tests expect them, in their stored bytes.
#pragma once

#include "foundation/cp1251.h"

namespace parser_texts {

inline const char* const kInternal = "\r\nвнутренняя ошибка удоления переменных : \r\n"_cp;
inline const char* const kUndeclaredVariable = "\r\nне обьявленная переменная : \r\n"_cp;
inline const char* const kSecondDeclaration = "\r\nдвойная инициализация функции : \r\n"_cp;
inline const char* const kUndeclaredFunction = "\r\nне обьявленная функция \r\n"_cp;
inline const char* const kVariableTwice = "\r\nПовторное обьявление переменной \r\n"_cp;
inline const char* const kOutsideFunction =
    "\r\nОператор GOTO переходит к метке расположенной вне функции \r\n"_cp;
inline const char* const kUnknown = "\r\nне известная ошибка \r\n"_cp;

} // namespace parser_texts
