// The circles of a calibration plate found, ordered and named in one call.
#pragma once

#include <string>
#include <vector>

#include "image.h"

namespace mensura::vision {

// What to look for. columns x rows circles (columns along world x), or, with
// both 0, the largest complete grid in view. pitchX and pitchY are the world
// distances between neighbouring circles along world x and world y.
struct GridRequest {
  int columns = 0;
  int rows = 0;
  double pitchX = 1.0;
  double pitchY = 1.0;
};

// One circle of the grid.
struct GridCircle {
  double cx = 0, cy = 0;          // sub-pixel centre, image coordinates (pixel (x, y) centred at (x, y))
  double radius = 0;              // pixels
  int column = 0, row = 0;        // grid index: column along world x, row along world y, (0, 0) at the origin
  double worldX = 0, worldY = 0;  // column * pitchX, row * pitchY
  // The search region the centre was fitted on: a square about the circle,
  // clear of its neighbours; columns left .. right - 1, rows top .. bottom - 1.
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct GridResult {
  bool found = false;
  int columns = 0, rows = 0;  // of the grid found (the one asked for, or the largest in auto)
  // columns * rows circles when found, row by row from the origin (world x
  // first, then world y); empty otherwise.
  std::vector<GridCircle> circles;
  // Why nothing was found, one line: the number of candidates and the best
  // lattice seen. Empty when found.
  std::string reason;
  int candidates = 0;  // blobs of plausible size and shape in the image
  // The largest lattice grown from the candidates: its extent along world x
  // and y and the circles in it (fewer than extent when it has holes).
  int bestColumns = 0, bestRows = 0, bestCircles = 0;
};

// Finds the circles of a grid of columns x rows in an 8-bit grey or 24-bit
// colour image and returns each circle's centre, radius, grid index and world
// point.
//
// Orientation: world +x runs along the grid direction nearest the image's +x
// axis, world +y along the one nearest the image's up (-y), and (0, 0) is the
// circle seen at the bottom left; the grid must be turned by less than 45
// degrees from the image axes.
//
// Method. (1) Candidates in one pass over the image, thresholded half-way
// between the dark and light levels of the neighbourhood (768 px about each
// 256 px tile, robust percentiles of 4 x 4 pixel means) so that a lighting
// fall-off of 40 % across the image and either polarity pass; neighbourhoods
// whose contrast is not clearly above their noise give none. Connected dark
// and light blobs of 4 to 260 px radius that are filled ellipses (area
// against moments, axis ratio at most 2) and do not touch the image border
// are candidates. (2) From a seed, the nearest similar neighbour and the
// nearest one across it give a reduced lattice basis; the lattice grows from
// node to node, each step predicted from the last step measured along it
// and the step across measured from neighbours already placed (mild
// perspective, unequal scales), taking the candidate of like size and
// polarity within 0.3 pitch. Every lattice grown is kept; a seed already in
// one is not tried again. (3) The lattice that is complete and has the size
// asked for (or the largest complete one) is the grid, provided no other
// complete lattice of 6 circles or more is in view (a second plate).
// (4) Each centre is fitted by circle_center_extrt (filter 2) on a square
// region about the circle, clear of its neighbours and of other blobs beside
// it, so it is as accurate as a region placed by hand.
//
// Refused with a reason (found false, no circles): an empty image, one of
// another bit depth, a grid with fewer than 2 circles along an axis, a grid
// the image cannot hold (circles of 5 px radius at least 12 px apart), no
// complete lattice of the size asked for (also a grid larger than the one
// asked for: more circles than asked), two grids in view, or a centre whose
// fit fails. Never a partial grid.
//
// Cost: linear in the pixels and the candidates. Memory: a few bytes per 16
// pixels and a few rows, plus at most kMaxGridCandidates candidates; nothing
// is sized by the image's content beyond that. Reentrant.
GridResult FindCircleGrid(const VisImage& image, const GridRequest& request);

// More blobs than this refuse the image (a page of dots or texture).
constexpr int kMaxGridCandidates = 1 << 17;

}  // namespace mensura::vision
