// Numbers as text in the C locale's notation whatever the process's locale.
//
// The C library's conversions (atoi, strtod, printf) follow LC_NUMERIC, which
// a Qt application takes from the environment, so that a decimal comma would
// reach them. These read and write what the C library does in the C locale,
// built on std::from_chars and std::to_chars, which never look at a locale.
#pragma once

#include <cstddef>

namespace mensura::core {

// strtol(text, end, 10): optional white space and sign, then decimal digits;
// a value beyond long saturates. Without digits the result is 0 and *end is
// text. end may be null.
long ReadLong(const char* text, const char** end = nullptr);

// atoi: ReadLong cut to int as the C library cuts it.
int ReadInt(const char* text);

// strtod(text, end): optional white space and sign, then a decimal or
// hexadecimal ("0x") number, an infinity or a NaN. A value too large gives
// an infinity, one too small zero; *rangeError (if given) then says so, as
// strtod's ERANGE does, and for a result below the normal range too. Without
// a number the result is 0 and *end is text. end may be null.
double ReadDouble(const char* text, const char** end = nullptr, bool* rangeError = nullptr);

// The Write functions write NUL-terminated text into out[0 .. size) and
// return its length; a buffer too small for it gets "" and -1. Any double
// fits in 330 bytes with up to ten decimals.

// printf("%*lld", width, value): right-aligned in width, space-padded.
int WriteInt(char* out, std::size_t size, long long value, int width = 0);

// printf("%0*.*f", width, decimals, value): zero-padded after the sign to
// width; an infinity or a NaN ("inf", "-nan", ...) is space-padded instead.
int WriteFixed(char* out, std::size_t size, double value, int decimals, int width = 0);

// printf("%.*g", precision, value).
int WriteGeneral(char* out, std::size_t size, double value, int precision);

}  // namespace mensura::core
