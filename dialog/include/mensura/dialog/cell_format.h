// The record list's number formats: printf's characters in the C locale
// ("%d", "%i" and "%04f"), whatever the process's locale.
#pragma once

#include <cstddef>

// Writes value as printf("%d") would, NUL-terminated; returns the length.
// size must be at least 12.
int FormatCellInt(char* out, std::size_t size, int value);
// Writes value as printf("%04f") would (six decimals, at least four
// characters), NUL-terminated; returns the length. size must be at least 330.
int FormatCellWorld(char* out, std::size_t size, double value);
