// Descriptions behind the GDI object handles, shared by objects and contexts.
#pragma once

#include <QImage>
#include <QRegion>
#include <memory>

#include "mensura/platform/gdiobj.h"
#include "region_outline.h"

namespace mensura::gdi::detail {

enum class ObjectKind { Pen = 0, Brush = 1, Font = 2, Bitmap = 3, Region = 4 };

struct ObjectData {
  explicit ObjectData(ObjectKind k) : kind(k) {}
  ObjectKind kind;
  // The object whose handle this is now (a user object, a stock object or a
  // context's temporary), or null once it let go.
  CGdiObject* owner = nullptr;
  bool stock = false;
  LOGPEN pen{};
  LOGBRUSH brush{};
  LOGFONT font{};
  QImage image;    // bitmaps, Format_RGB32
  QRegion region;  // regions; read it through RegionOf
  // A region made from an outline keeps it and makes its pixels only when
  // they are first needed: hit tests answer from the few rows they touch.
  RegionOutline outline;
  bool outlinePending = false;
};

// The region's pixels, made from its outline on first use.
const QRegion& RegionOf(ObjectData& data);

// Stock descriptions by index; kStockBitmap is the 1 × 1 bitmap of a new memory context.
constexpr int kStockBitmap = 1000;
std::shared_ptr<ObjectData> StockData(int index);
// The stock object that owns StockData(index), or null for an unknown index.
CGdiObject* StockObject(int index);

// Access to the protected parts of CGdiObject for the layer.
struct ObjectAccess {
  static int Kind(const CGdiObject& o) { return o.Kind(); }
  // The shared description, null while nothing was created.
  static const std::shared_ptr<ObjectData>& Data(const CGdiObject& o) { return o.m_data; }
  static void Adopt(CGdiObject& o, std::shared_ptr<ObjectData> data) { o.Adopt(std::move(data)); }
  // A new wrapper of the class that matches data's kind, holding data.
  static std::unique_ptr<CGdiObject> MakeWrapper(const std::shared_ptr<ObjectData>& data);
};

}  // namespace mensura::gdi::detail
