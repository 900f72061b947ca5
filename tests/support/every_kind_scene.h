// A scene of every kind of mark, shared by the view's benchmarks and the
// event storm: marks displayed through the view on a grid over the image.
#pragma once

#include <mensura/korvocommon.h>
#include <mensura/korvovis.h>

namespace mensura::test {

// The kinds in the order they repeat over the grid.
enum MarkKind {
  kRectangle,
  kEllipse,
  kLine,
  kMarkLines,
  kRotRect,
  kRake,
  kRakeMarks,
  kCross,
  kRoundRect,
  kPolygon,
  kText,
  kMask,
  kRingSector,
  kKinds
};

// Mark i of a 20 x 10 grid over an image of imageSize: a 120 x 90 rectangle
// (image coordinates).
CRect GridRect(int i, CSize imageSize);

// Offsets of the six-sided polygon about the centre of its mark.
inline constexpr POINT kPolygon6[6] = {{-60, 0}, {-30, -45}, {30, -45}, {60, 0}, {30, 45}, {-30, 45}};

// A 40 x 40 ring of set pixels (radii 14 to 18), the mask the scene shows.
const CBinaryMask& RingMask();

// Displays count marks (at most 200) through view: mark i at GridRect(i) of
// kind i modulo kKinds, in a colour of its own; every fortieth is selected.
// Returns how many marks the view made.
int AddEveryKind(CGraphicsView& view, CSize imageSize, int count = 200);

// The marks the grid leaves out, near the image's middle: a horizontal or
// vertical line and an ellipse shape drawn as the tools draw them, an
// overlay rectangle and an overlay text (client pixels), and the contour of
// a ring region as point chains. Returns how many were made.
int AddOtherKinds(CGraphicsView& view, CSize imageSize);

}  // namespace mensura::test
