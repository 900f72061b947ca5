// Image files from arbitrary bytes through the view's image reader, under
// each name ending it knows (the reader goes by the bytes, the ending only
// picks the file name), then shown by a bitmap object at a small and a large
// zoom. A file that cannot be decoded is refused, never a crash. With
// MENSURA_FUZZ_SEEDS=DIR set, the target writes its seed instead: a grey BMP
// from the tests' writer.
#include <mensura/korvocommon.h>
#include <mensura/korvovis/image.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bmp_writer.h"
#include "fuzz_seeds.h"

namespace {

const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

const std::string& Path(std::size_t size) {
  static const char* endings[] = {".bmp", ".png", ".jpg", ".tif", ".pgm"};
  static std::string paths[5];
  std::string& p = paths[size % 5];
  if (p.empty()) p = "/tmp/mensura_fuzz_image_" + std::to_string(getpid()) + endings[size % 5];
  return p;
}

void WriteSeeds(const std::string& dir) {
  std::vector<std::uint8_t> grey(13 * 7);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(i * 37);
  std::ofstream(dir + "/grey.bmp", std::ios::binary) << mensura::test::GreyBmp(13, 7, grey);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  mensura::test::WriteSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = Path(size);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  VisImage* loaded = nullptr;
  if (CGraphicsView::LoadImageFile(&loaded, path.c_str()) != 1) return 0;
  std::unique_ptr<VisImage> image(loaded);
  CDC dc;
  CBitmap bitmap;
  dc.CreateCompatibleDC(nullptr);
  bitmap.CreateCompatibleBitmap(&dc, 64, 48);
  dc.SelectObject(&bitmap);
  CDrawBitMap obj(CRect(0, 0, image->ImageWidth(), image->ImageHeight()), image.get());
  for (double zoom : {0.15, 4.0}) {
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1000, 1000);
    dc.SetViewportExt(static_cast<int>(1000 * zoom), static_cast<int>(1000 * zoom));
    obj.Draw(&dc);
  }
  return 0;
}
