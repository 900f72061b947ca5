/*
 * Hands cell formatting to the platform's number writers.
 */
#include <mensura/dialog/cell_format.h>
#include <mensura/platform/number_text.h>

int FormatCellInt(char* out, std::size_t size, int value) { return mensura::core::WriteInt(out, size, value); }

int FormatCellWorld(char* out, std::size_t size, double value) {
  // Six decimals give finite values at least eight characters (0.000000), so width 4 never pads
  // them.
  return mensura::core::WriteFixed(out, size, value, 6, 4);
}
