// The record list's number formats, written without printf where that is
// faster and gives the very same characters ("%d", "%i" and "%04f" of a
// finite double; everything else goes through snprintf).
#pragma once

#include <cstddef>

// Writes value as printf("%d") would, NUL-terminated; returns the length.
// size must be at least 12.
int FormatCellInt(char* out, std::size_t size, int value);
// Writes value as printf("%04f") would (six decimals, at least four
// characters), NUL-terminated; returns the length. size must be at least 330.
int FormatCellWorld(char* out, std::size_t size, double value);
