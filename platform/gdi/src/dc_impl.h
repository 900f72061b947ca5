// The state of a device context, shared by its state calls and its back ends.
#pragma once

#include <QImage>
#include <QRegion>
#include <memory>
#include <vector>

#include "gdi_data.h"
#include "mensura/platform/dc.h"
#include "mensura/platform/recording_dc.h"
#include "target_painter.h"

namespace mensura::gdi::detail {

// The list a recording context and its compatible memory contexts append to.
struct RecordLog {
  std::vector<DrawRecord> records;
  int nextDc = 1;
};

struct DcImpl {
  explicit DcImpl(CDC* owner) : self(owner) {}

  CDC* self;

  // Device
  QImage* target = nullptr;  // raster back end, or null
  bool memory = false;       // a memory context (bitmaps can be selected)
  QSize recordSize;          // device size of a recording context without an image
  std::shared_ptr<RecordLog> log;
  int dcNumber = 0;

  // Mapping
  int mapMode = MM_TEXT;
  POINT windowOrg{0, 0};
  SIZE windowExt{1, 1};
  POINT viewportOrg{0, 0};
  SIZE viewportExt{1, 1};
  int graphicsMode = GM_COMPATIBLE;
  XFORM world{1, 0, 0, 1, 0, 0};
  bool worldIdentity = true;

  // Attributes
  int rop2 = R2_COPYPEN;
  int bkMode = OPAQUE;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF textColor = 0;
  UINT textAlign = TA_LEFT | TA_TOP;
  POINT brushOrg{0, 0};
  int stretchMode = BLACKONWHITE;
  POINT position{0, 0};

  // Selected objects
  std::shared_ptr<ObjectData> pen;
  std::shared_ptr<ObjectData> brush;
  std::shared_ptr<ObjectData> font;
  std::shared_ptr<ObjectData> bitmap;  // memory contexts
  std::vector<std::unique_ptr<CGdiObject>> temporaries;

  // Clipping, device units
  bool hasDeviceClip = false;
  QRegion deviceClip;
  bool hasOwnClip = false;
  QRegion ownClip;

  // The painter kept open on target between drawing calls. Declared last, so
  // that it ends before the bitmap it may paint on is let go.
  mutable TargetPainter painter;

  bool HasDevice() const { return target != nullptr || log != nullptr; }
  QRect Bounds() const;
  // Device ∩ paint region ∩ own clip.
  QRegion EffectiveClip() const;
  // True when nothing but the device bounds clips.
  bool Unclipped() const { return !hasDeviceClip && !hasOwnClip; }
  // True when no clip cuts into area: each clip is one rectangle holding it.
  // Cheaper than EffectiveClip(): nothing is allocated.
  bool ClipHolds(const QRect& area) const {
    auto holds = [&](const QRegion& r) { return r.rectCount() == 1 && r.boundingRect().contains(area); };
    return (!hasDeviceClip || holds(deviceClip)) && (!hasOwnClip || holds(ownClip));
  }
  void ResetState();
  // Points the raster back end at image (or at nothing), ending the painter on the old one.
  void SetTarget(QImage* image) {
    if (image != target) painter.End();
    target = image;
  }
};

// Reaches the private state of a context from the rest of the layer.
struct DcAccess {
  static DcImpl& Of(const CDC& dc) { return *dc.m_impl; }
};

}  // namespace mensura::gdi::detail
