// The painter a raster context keeps open on its image between drawing calls.
//
// Opening a QPainter costs more than drawing a mark, so a context paints its
// calls through one painter and ends it only when something else needs the
// image: a call that reads or writes pixels itself, another context opening a
// painter on the same image, a change of target, or the owner asking for the
// image (RasterImage, ReleaseRaster). Each call runs under save() / restore(),
// so it starts from the state of a freshly opened painter.
#pragma once

#include <QImage>
#include <QPainter>
#include <memory>

namespace mensura::gdi::detail {

class TargetPainter {
 public:
  TargetPainter() = default;
  ~TargetPainter() { End(); }
  TargetPainter(const TargetPainter&) = delete;
  TargetPainter& operator=(const TargetPainter&) = delete;

  // The painter on image, opened now (ending any other one open on image) or
  // kept from an earlier call; null when Qt cannot paint on image.
  QPainter* On(QImage* image) {
    if (image == image_ && painter_) return painter_.get();
    return Open(image);
  }
  // Ends the painter, if one is open; what it drew is in the image.
  void End();
  // Ends whichever context's painter is open on image.
  static void EndOn(const QImage* image);
  // Gives the open painter back the pen, brush and brush origin it was opened with.
  void ResetPenAndBrush() {
    painter_->setPen(freshPen_);
    painter_->setBrush(freshBrush_);
    painter_->setBrushOrigin(freshBrushOrigin_);
  }

 private:
  QPainter* Open(QImage* image);

  QImage* image_ = nullptr;
  std::unique_ptr<QPainter> painter_;
  // The state the painter was opened with, as far as ResetPenAndBrush() puts it back.
  QPen freshPen_;
  QBrush freshBrush_;
  QPointF freshBrushOrigin_;
};

// One drawing call on a target painter: starts from a fresh painter's state
// and gives that state back when it ends.
class PaintCall {
 public:
  PaintCall(TargetPainter& target, QImage* image) : painter_(target.On(image)) {
    if (painter_) painter_->save();
  }
  ~PaintCall() {
    if (painter_) painter_->restore();
  }
  PaintCall(const PaintCall&) = delete;
  PaintCall& operator=(const PaintCall&) = delete;

  QPainter* Painter() const { return painter_; }

 private:
  QPainter* painter_;
};

// A drawing call that changes nothing of the painter but its pen, brush and
// brush origin: only those are put back when it ends. A mark costs about as
// much to draw as a save() / restore() of the whole state.
class PenAndBrushCall {
 public:
  PenAndBrushCall(TargetPainter& target, QImage* image) : target_(target), painter_(target.On(image)) {}
  ~PenAndBrushCall() {
    if (painter_) target_.ResetPenAndBrush();
  }
  PenAndBrushCall(const PenAndBrushCall&) = delete;
  PenAndBrushCall& operator=(const PenAndBrushCall&) = delete;

  QPainter* Painter() const { return painter_; }

 private:
  TargetPainter& target_;
  QPainter* painter_;
};

}  // namespace mensura::gdi::detail
