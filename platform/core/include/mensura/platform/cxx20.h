// The project's headers are C++20 (std::endian, std::span, designated
// initialisers, <=>). A host compiled for an older standard is told so by
// this line first, before the errors deep inside them that it would get. The
// package's CMake targets and pkg-config files ask for C++20 by themselves.
#pragma once

#if __cplusplus < 202002L
#error \
    "Mensura's headers need C++20: compile with -std=c++20 (or link the Mensura:: CMake targets, or use pkg-config's flags)"
#endif
