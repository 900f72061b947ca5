// The document's drawn shapes as a binary mask and as a vision-library
// region, for a host that builds regions of interest from the marks an
// operator drew.
//
// Rectangles, turned rectangles, ellipses and polygons of the main list go
// into the mask; other kinds add nothing. The mask is a square 2s bytes wide
// about the centre of the shapes' union, s its width plus height, with its
// first byte at image pixel GetShapeMaskOrigin().
#pragma once

#include <mensura/platform.h>

class CGraphicsView;
class CExtRegion;

// Largest mask BuildShapeMask allocates: shapes spread wider are refused.
constexpr long long kMaxShapeMaskBytes = 256LL << 20;

// Renders the shapes into the mask and returns 1 with the mask's width and
// height in size. Returns 0, no mask and size (0, 0) when the mask would pass
// kMaxShapeMaskBytes.
int BuildShapeMask(CGraphicsView* view, CSize& size);
// A new region of the shapes (the caller owns it); null when the main list
// is empty or the mask is refused.
CExtRegion* CreateRegionFromShapes(CGraphicsView* view);
// Unites the shapes with region, creating an empty one first when it is
// null. Non-zero with nothing changed for an empty main list; 0 with nothing
// changed for a refused mask; else the union's result.
int AddShapesToRegion(CGraphicsView* view, CExtRegion*& region);
// Removes the shapes from region. 0 for a null region or a refused mask, 1
// otherwise (an empty main list changes nothing).
int SubtractShapesFromRegion(CGraphicsView* view, CExtRegion* region);
// Releases the mask.
void FreeShapeMask();

// The mask of the last BuildShapeMask (null after FreeShapeMask or a refusal)
// and the image pixel of its first byte.
const BYTE* GetShapeMask();
CPoint GetShapeMaskOrigin();
