// Speed of loading an image file until it is ready to show.
//
// An 8-bit (grey palette) and a 24-bit bitmap file of 1, 5, 20 and 50
// megapixels (3:2, odd widths), loaded by the view's LoadImageFile and wrapped
// in a bitmap object as AddImageObject does, against two peers on the same
// file in the same run: QImage::load, and a plain read() of the file into a
// buffer. The loaded pixels are compared with QImage's (differs_px).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <mensura/korvocommon.h>
#include <mensura/korvocommon/draw_bitmap.h>
#include <mensura/korvovis.h>
#include <mensura/platform_ui.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Width and height of a 3:2 picture of about mp megapixels.
struct Size {
  int width, height;
};
// The odd widths leave padding at the end of each file row: 1225 pixels take 1225 bytes at 8 bits
// and 3675 at 24, stored as 1228 and 3676. A value other than 1, 5 or 20 gets the largest size.
Size SizeOf(int mp) {
  switch (mp) {
    case 1:
      return {1225, 817};
    case 5:
      return {2737, 1825};
    case 20:
      return {5473, 3649};
    default:
      return {8661, 5775};
  }
}

// The sum wraps to a byte: x = 100, y = 50 gives 700 + 150 + (5000 >> 6 = 78) = 928, stored as
// 160.
BYTE Value(int x, int y) { return static_cast<BYTE>((x * 7 + y * 3 + (x * y >> 6)) & 0xFF); }

// Bottom-up bitmap files, written once per depth and size, removed at exit.
class Files {
 public:
  ~Files() {
    for (const auto& [key, path] : m_paths) std::filesystem::remove(path);
  }
  const std::string& Path(int bpp, int mp) {
    // operator[] inserts an empty string for a new key, and empty means not yet written. Map nodes
    // do not move, so the returned reference outlives later insertions.
    std::string& path = m_paths[{bpp, mp}];
    if (path.empty()) path = Write(bpp, mp);
    return path;
  }

 private:
  static std::string Write(int bpp, int mp) {
    const Size s = SizeOf(mp);
    // The process id keeps the files of benchmarks running at the same time apart.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("mensura_bench_load_" + std::to_string(getpid()) + "_" +
                                                   std::to_string(bpp) + "_" + std::to_string(mp) + ".bmp"))
            .string();
    const int colours = bpp == 8 ? 256 : 0;
    // Rows are rounded up to a multiple of 4 bytes, as the bitmap format requires.
    const std::uint32_t stride = static_cast<std::uint32_t>(((s.width * bpp + 31) / 32) * 4);
    // File header, info header and palette: the pixels start at byte 1078 for 8 bits and at 54 for
    // 24.
    const std::uint32_t offBits = 14 + 40 + 4 * colours;
    std::vector<BYTE> header(offBits, 0);
    // memcpy, because offsets such as 2 and 10 are not aligned for a 32-bit store. The bytes go
    // out in host order, which matches the format on a little-endian machine.
    auto put32 = [&](size_t at, std::uint32_t v) { std::memcpy(&header[at], &v, 4); };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, offBits + stride * static_cast<std::uint32_t>(s.height));
    put32(10, offBits);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(s.width));
    put32(22, static_cast<std::uint32_t>(s.height));
    // Planes and depth are 16-bit fields; their high bytes, like the compression field, keep the
    // zeros the vector was filled with.
    header[26] = 1;
    header[28] = static_cast<BYTE>(bpp);
    for (int i = 0; i < colours; ++i) header[54 + 4 * i] = header[55 + 4 * i] = header[56 + 4 * i] = BYTE(i);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::vector<BYTE> row(stride, 0);
    for (int fileRow = 0; fileRow < s.height; ++fileRow) {
      // A positive height in the header means bottom-up, so file row 0 holds the last picture row,
      // y = 816 of 817.
      const int y = s.height - 1 - fileRow;
      for (int x = 0; x < s.width; ++x) {
        if (bpp == 8) {
          row[static_cast<size_t>(x)] = Value(x, y);
        } else {
          // Blue, green, red. Each channel has its own formula, so a swapped order shows up in
          // DifferingPixels.
          row[3 * static_cast<size_t>(x)] = Value(x, y);
          row[3 * static_cast<size_t>(x) + 1] = Value(y, x);
          row[3 * static_cast<size_t>(x) + 2] = static_cast<BYTE>(x ^ y);
        }
      }
      out.write(reinterpret_cast<const char*>(row.data()), stride);
    }
    return path;
  }
  std::map<std::pair<int, int>, std::string> m_paths;
};

Files& TheFiles() {
  // Built on first use and destroyed at normal exit, which is when the files are removed.
  static Files files;
  return files;
}

void EnsureGui() {
  static const bool ready = [] {
    // Has to precede EnsureApplication, since Qt picks its platform when the application is
    // created. A platform already set in the environment is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    mensura::ui::EnsureApplication();
    return true;
  }();
  (void)ready;
}

// Pixels of a loaded image that differ from QImage's reading of the file.
long DifferingPixels(const VisImage& image, const std::string& path) {
  const QImage q(QString::fromStdString(path));
  // -1 marks a size mismatch, which also covers a file that QImage could not read while the view
  // could.
  if (q.width() != image.ImageWidth() || q.height() != image.ImageHeight()) return -1;
  // The step between pixels comes from the stored depth, while ImageBitCount below chooses the
  // comparison; a fourth byte per pixel would be stepped over, not compared.
  const int stored = image.ImageBitmapInfo()->bmiHeader.biBitCount / 8;
  long differ = 0;
  for (int y = 0; y < q.height(); ++y) {
    const BYTE* row = image.ImageBits() + static_cast<size_t>(y) * image.RowStride();
    const uchar* line = q.constScanLine(y);
    for (int x = 0; x < q.width(); ++x) {
      const BYTE* p = row + static_cast<size_t>(x) * stored;
      if (image.ImageBitCount() == 8) {
        // QImage's line holds palette indices here; the file's palette maps i to grey i, so index
        // and grey value are equal.
        differ += p[0] != line[x];
      } else {
        const QRgb c = q.pixel(x, y);
        // The whole || expression is added, so a pixel counts once however many of its channels
        // differ.
        differ += p[0] != qBlue(c) || p[1] != qGreen(c) || p[2] != qRed(c);
      }
    }
  }
  return differ;
}

void SetLabel(benchmark::State& state, int bpp, int mp) {
  const Size s = SizeOf(mp);
  state.SetLabel(std::to_string(bpp) + "-bit " + std::to_string(s.width) + " x " + std::to_string(s.height));
  state.counters["megapixels"] = static_cast<double>(s.width) * s.height / 1e6;
}

void BM_LoadReadyToShow(benchmark::State& state) {
  EnsureGui();
  const int bpp = static_cast<int>(state.range(0)), mp = static_cast<int>(state.range(1));
  // The file is written here on first use, before the timed loop starts.
  const std::string& path = TheFiles().Path(bpp, mp);
  const Size s = SizeOf(mp);
  for (auto _ : state) {
    VisImage* loaded = nullptr;
    if (!CGraphicsView::LoadImageFile(&loaded, path.c_str())) {
      state.SkipWithError("the file did not load");
      break;
    }
    // Declared before shown, so the bitmap object is destroyed first and its image outlives it.
    // Both destructions fall within the timing.
    std::unique_ptr<VisImage> image(loaded);
    CDrawBitMap shown(CRect(0, 0, s.width, s.height), image.get());
    benchmark::DoNotOptimize(shown.GetImage()->ImageBits());
  }
  // A second load, outside the timing, supplies the pixels to compare; if it fails, differs_px is
  // not reported.
  VisImage* loaded = nullptr;
  if (CGraphicsView::LoadImageFile(&loaded, path.c_str())) {
    std::unique_ptr<VisImage> image(loaded);
    state.counters["differs_px"] = static_cast<double>(DifferingPixels(*image, path));
  }
  SetLabel(state, bpp, mp);
}

void BM_QImageLoad(benchmark::State& state) {
  EnsureGui();
  const int bpp = static_cast<int>(state.range(0)), mp = static_cast<int>(state.range(1));
  const QString path = QString::fromStdString(TheFiles().Path(bpp, mp));
  for (auto _ : state) {
    // Created inside the loop, so freeing the pixels is timed as it is for the view's loader.
    QImage image;
    if (!image.load(path)) {
      state.SkipWithError("QImage could not load the file");
      break;
    }
    benchmark::DoNotOptimize(image.constBits());
  }
  SetLabel(state, bpp, mp);
}

void BM_ReadFile(benchmark::State& state) {
  const int bpp = static_cast<int>(state.range(0)), mp = static_cast<int>(state.range(1));
  const std::string& path = TheFiles().Path(bpp, mp);
  const auto size = static_cast<size_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    // new char[size] leaves the buffer uninitialised; make_unique would add the cost of zeroing it
    // to the timing.
    std::unique_ptr<char[]> buffer(new char[size]);
    const int fd = open(path.c_str(), O_RDONLY);
    size_t done = 0;
    // read may return fewer bytes than asked for, so it repeats until the file is complete, ends
    // early or fails. A failed open skips the loop and leaves done at 0, which the size check
    // below reports.
    while (fd >= 0 && done < size) {
      const ssize_t n = read(fd, buffer.get() + done, size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (fd >= 0) close(fd);
    benchmark::DoNotOptimize(buffer.get());
    if (done != size) state.SkipWithError("short read");
  }
  SetLabel(state, bpp, mp);
}

// Depth 8 or 24; 1, 5, 20 and 50 megapixels.
void Sizes(benchmark::internal::Benchmark* b) {
  // The product of both lists gives eight runs per benchmark, with range(0) the depth and range(1)
  // the megapixels.
  b->ArgNames({"bpp", "mp"})->ArgsProduct({{8, 24}, {1, 5, 20, 50}})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_LoadReadyToShow)->Apply(Sizes);
BENCHMARK(BM_QImageLoad)->Apply(Sizes);
BENCHMARK(BM_ReadFile)->Apply(Sizes);

BENCHMARK_MAIN();
