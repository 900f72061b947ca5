#include "target_painter.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace mensura::gdi::detail {
namespace {

// Painters open now. Qt allows one painter per image, so opening one ends the
// other that is open on the same image.
struct OpenPainters {
  std::mutex mutex;
  std::vector<TargetPainter*> open;
};

OpenPainters& Registry() {
  static OpenPainters* registry = new OpenPainters;  // outlives every context, even static ones
  return *registry;
}

}  // namespace

void TargetPainter::End() {
  if (!painter_) return;
  {
    OpenPainters& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.open.erase(std::remove(r.open.begin(), r.open.end(), this), r.open.end());
  }
  painter_->end();
  painter_.reset();
  image_ = nullptr;
}

void TargetPainter::EndOn(const QImage* image) {
  if (!image) return;
  TargetPainter* holder = nullptr;
  {
    OpenPainters& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (TargetPainter* p : r.open)
      if (p->image_ == image) holder = p;
  }
  if (holder) holder->End();
}

QPainter* TargetPainter::Open(QImage* image) {
  End();
  if (!image) return nullptr;
  EndOn(image);
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(image)) return nullptr;
  freshPen_ = painter->pen();
  freshBrush_ = painter->brush();
  freshBrushOrigin_ = painter->brushOrigin();
  painter_ = std::move(painter);
  image_ = image;
  OpenPainters& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.open.push_back(this);
  return painter_.get();
}

}  // namespace mensura::gdi::detail
