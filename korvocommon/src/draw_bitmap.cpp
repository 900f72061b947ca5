/*
 * Shows a picture stretched into the object's rectangle, with an optional marker over it. The
 * object owns its image: the constructor and SetImage store what create_image returns, and
 * replacement or destruction deletes it. The archive carries only the image's name besides the
 * rectangle's fields, so loading leaves the picture itself untouched.
 */
#include "mensura/korvocommon/draw_bitmap.h"

#include <mensura/korvovis/image.h>

#include <cstdlib>

#include "archive_rollback.h"
#include "draw_support.h"

IMPLEMENT_SERIAL(CDrawBitMap, CDrawRect, 0)

using mensura::korvocommon::detail::ScopedDcState;

namespace {

// Draws a closed outline through the corners with lines.
void Outline(CDC* dc, const POINT* corners, int count) {
  dc->MoveTo(corners[0]);
  for (int i = 1; i < count; ++i) dc->LineTo(corners[i]);
  dc->LineTo(corners[0]);
}

}  // namespace

CDrawBitMap::CDrawBitMap() = default;

CDrawBitMap::CDrawBitMap(const RECT& position, VisImage* image) : CDrawRect(position), m_image(create_image(image)) {
  m_type = GO_BITMAP;
}

CDrawBitMap::~CDrawBitMap() { delete m_image; }

void CDrawBitMap::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    CDrawRect::Serialize(ar);
    ar << m_imageName;
    return;
  }
  // A name that cannot be read leaves the fields read before it as they were.
  mensura::korvocommon::detail::ArchiveRollback rollback(*this);
  // The rollback does not hold the roundness. CDrawRect::Serialize has already assigned it when
  // reading the name fails, so it is put back by hand.
  const CPoint roundness = m_roundness;
  CString name;
  try {
    CDrawRect::Serialize(ar);
    ar >> name;
  } catch (...) {
    m_roundness = roundness;
    throw;
  }
  rollback.Commit();
  m_imageName = name;
}

void CDrawBitMap::SetImage(VisImage* image) {
  if (image == nullptr) return;
  // Made before the old image is deleted, so a failure loses nothing.
  VisImage* copy = create_image(image);
  if (copy == nullptr) return;  // out of memory: keep what is shown
  delete m_image;
  m_image = copy;
}

void CDrawBitMap::Draw(CDC* dc) {
  if (dc == nullptr || m_image == nullptr || m_image->ImageBits() == nullptr) return;
  CPen pen;
  if (!pen.CreatePenIndirect(&m_pen)) return;
  ScopedDcState saved(dc);
  saved.SelectPen(&pen, m_penOn != 0);
  saved.SelectBrush(nullptr, false);

  CRect dest = m_position;
  dest.NormalizeRect();
  const CPoint centre = m_position.CenterPoint();

  const BITMAPINFO* info = m_image->ImageBitmapInfo();
  const int oldMode = dc->SetStretchBltMode(COLORONCOLOR);
  // The whole picture goes in; the context scales only what lies in its
  // clip region.
  dc->StretchDIBits(dest.left, dest.top, dest.Width(), dest.Height(), 0, 0, info->bmiHeader.biWidth,
                    std::abs(info->bmiHeader.biHeight), m_image->ImageBits(), info, DIB_RGB_COLORS, SRCCOPY);
  if (oldMode != 0) dc->SetStretchBltMode(oldMode);

  if (m_showMarker != 0) DrawMarker(dc, centre.x, centre.y);
}

// Repeats the conditions under which Draw returns before painting the picture, so a change to one
// belongs in the other as well.
bool CDrawBitMap::CoversPosition() const {
  if (m_image == nullptr || m_image->ImageBits() == nullptr) return false;
  // Draw gives up when its pen cannot be made.
  CPen pen;
  return pen.CreatePenIndirect(&m_pen) != FALSE;
}

void CDrawBitMap::DrawMarker(CDC* dc, int cx, int cy) {
  const int w = m_markerHalfWidth;
  const int h = m_markerHalfHeight;
  dc->MoveTo(m_position.left, cy);
  dc->LineTo(m_position.right, cy);
  dc->MoveTo(cx, m_position.top);
  dc->LineTo(cx, m_position.bottom);
  switch (m_markerKind) {
    case 0: {
      const POINT box[4] = {{cx - w, cy - h}, {cx + w, cy - h}, {cx + w, cy + h}, {cx - w, cy + h}};
      Outline(dc, box, 4);
      break;
    }
    case 1:
      dc->Ellipse(cx - w, cy - h, cx + w, cy + h);
      break;
    // With w = 2, h = 10 and the centre at (0, 0), the outline begins (-2, -10), (2, -10), (2,
    // -2), (10, -2).
    case 2: {
      // A vertical bar 2w wide and 2h high crossed by a horizontal bar 2h
      // wide and 2w high.
      const POINT plus[12] = {{cx - w, cy - h}, {cx + w, cy - h}, {cx + w, cy - w}, {cx + h, cy - w},
                              {cx + h, cy + w}, {cx + w, cy + w}, {cx + w, cy + h}, {cx - w, cy + h},
                              {cx - w, cy + w}, {cx - h, cy + w}, {cx - h, cy - w}, {cx - w, cy - w}};
      Outline(dc, plus, 12);
      break;
    }
    case 3: {
      const POINT diamond[4] = {{cx, cy - h}, {cx + w, cy}, {cx, cy + h}, {cx - w, cy}};
      Outline(dc, diamond, 4);
      break;
    }
    // Other kinds leave just the two lines across the whole rectangle.
    default:
      break;
  }
}

void CDrawBitMap::DrawTracker(CDC*, int, double) {}

// Also moves the object to the origin: a 640 by 480 image gives (0, 0, 640, 480). No repaint is
// requested here.
BOOL CDrawBitMap::SizeToImage() {
  if (m_image == nullptr) return FALSE;
  m_position.SetRect(0, 0, m_image->ImageWidth(), m_image->ImageHeight());
  return TRUE;
}

// Returns TRUE even without an image and then leaves width unchanged, so the caller must set it
// beforehand.
BOOL CDrawBitMap::GetImageWidth(int& width) {
  if (m_image != nullptr) width = m_image->ImageWidth();
  return TRUE;
}

BOOL CDrawBitMap::GetImageHeight(int& height) {
  if (m_image != nullptr) height = m_image->ImageHeight();
  return TRUE;
}
