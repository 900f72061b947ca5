// The recorder: every drawing call becomes a DrawRecord in the context's list.
#include "dc_impl.h"
#include "draw_backend.h"
#include "recording.h"

namespace mensura::gdi::detail {
namespace {

// Fixes the order left, top, right, bottom for the records that hold just a rectangle.
std::vector<int> Corners(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Holds no state, so one instance serves every context. Arguments are stored as they come, without
// mapping or clipping, and MakeRecord adds the context's state at the time of the call. Calls that
// carry more than integers fill further fields before Append, whose result tells whether the
// context records.
class Recorder final : public DrawBackend {
 public:
  bool Serves(const DcImpl& dc) const override { return dc.log != nullptr; }

  // Recorded although it draws nothing, where the raster painter simply returns true.
  bool MoveTo(DcImpl& dc, POINT to) const override { return Record(dc, "MoveTo", {to.x, to.y}); }
  bool LineTo(DcImpl& dc, POINT to) const override { return Record(dc, "LineTo", {to.x, to.y}); }
  bool Rectangle(DcImpl& dc, const RECT& r) const override { return Record(dc, "Rectangle", Corners(r)); }
  bool Ellipse(DcImpl& dc, const RECT& r) const override { return Record(dc, "Ellipse", Corners(r)); }
  bool RoundRect(DcImpl& dc, const RECT& r, SIZE corner) const override {
    return Record(dc, "RoundRect", {r.left, r.top, r.right, r.bottom, corner.cx, corner.cy});
  }
  bool Polygon(DcImpl& dc, const POINT* points, int count) const override {
    DrawRecord record = MakeRecord(dc, "Polygon", {count});
    // The points are copied, so the caller's array need not outlive the call; it must hold count
    // entries. The integer arguments carry only the count.
    record.points.assign(points, points + count);
    return Append(dc, std::move(record));
  }
  bool Arc(DcImpl& dc, const RECT& r, POINT start, POINT end) const override {
    return Record(dc, "Arc", {r.left, r.top, r.right, r.bottom, start.x, start.y, end.x, end.y});
  }
  bool FillRect(DcImpl& dc, const RECT& r, const LOGBRUSH& brush) const override {
    DrawRecord record = MakeRecord(dc, "FillRect", Corners(r));
    // This brush is an argument of the call, not the selected one, so it has its own field.
    record.fillBrush = brush;
    return Append(dc, std::move(record));
  }
  bool DrawFocusRect(DcImpl& dc, const RECT& r) const override { return Record(dc, "DrawFocusRect", Corners(r)); }
  COLORREF SetPixel(DcImpl& dc, POINT p, COLORREF color) const override {
    DrawRecord record = MakeRecord(dc, "SetPixel", {p.x, p.y});
    record.color = color;
    Append(dc, std::move(record));
    // Returns the colour without its top byte whatever Append reports. No clip is tested, so
    // CLR_INVALID is not returned.
    return color & 0xFFFFFF;
  }

  bool DrawText(DcImpl& dc, const TextArg& s, const RECT& r, UINT format) const override {
    DrawRecord record = MakeRecord(dc, "DrawText", Corners(r));
    // Takes the bytes form of the text, while the raster painter draws from s.text.
    record.text = std::string(s.bytes);
    record.flags = format;
    return Append(dc, std::move(record));
  }
  bool ExtTextOut(DcImpl& dc, POINT at, UINT options, const RECT* r, const TextArg& s) const override {
    std::vector<int> args{at.x, at.y};
    // The rectangle is optional: the record has two integers without it and six with it.
    if (r) args.insert(args.end(), {r->left, r->top, r->right, r->bottom});
    DrawRecord record = MakeRecord(dc, "ExtTextOut", std::move(args));
    record.text = std::string(s.bytes);
    record.flags = options;
    return Append(dc, std::move(record));
  }
  bool TextOut(DcImpl& dc, POINT at, const TextArg& s) const override {
    DrawRecord record = MakeRecord(dc, "TextOut", {at.x, at.y});
    record.text = std::string(s.bytes);
    return Append(dc, std::move(record));
  }

  bool BitBlt(DcImpl& dc, const Area& dest, const DcImpl* src, POINT from, DWORD rop) const override {
    // The source is noted only by its number, or -1 when there is none, and its pixels are not
    // stored. The raster painter refuses a missing source instead.
    DrawRecord record =
        MakeRecord(dc, "BitBlt", {dest.x, dest.y, dest.width, dest.height, from.x, from.y, src ? src->dcNumber : -1});
    record.flags = rop;
    return Append(dc, std::move(record));
  }
  bool StretchDIBits(DcImpl& dc, const Dib& dib) const override {
    // Reads the header, so dib.info must not be null. Only the bitmap's size and depth are
    // recorded, not its bits, and biHeight keeps its sign, which marks a top-down image when
    // negative.
    const BITMAPINFOHEADER& h = dib.info->bmiHeader;
    DrawRecord record = MakeRecord(
        dc, "StretchDIBits",
        {dib.dest.x, dib.dest.y, dib.dest.width, dib.dest.height, dib.source.x, dib.source.y, dib.source.width,
         dib.source.height, h.biWidth, h.biHeight, h.biBitCount, static_cast<int>(dib.usage)});
    record.flags = dib.rop;
    return Append(dc, std::move(record));
  }
};

}  // namespace

const DrawBackend& RecordingBackend() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const Recorder recorder;
  return recorder;
}

}  // namespace mensura::gdi::detail
