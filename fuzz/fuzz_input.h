// The fuzzer's bytes read a value at a time, for the targets that make a
// case from a few numbers. Past the end every byte reads 0, so that any input
// makes a whole case.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mensura::test {

struct FuzzInput {
  const std::uint8_t* data;
  std::size_t size;

  std::uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // Little-endian, signed.
  int Int16() { return static_cast<std::int16_t>(Byte() | (Byte() << 8)); }
  std::int32_t Int32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return static_cast<std::int32_t>(v);
  }
};

}  // namespace mensura::test
