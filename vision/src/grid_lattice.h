// Lattices grown over the candidate circles: each a set of candidates of
// like size and polarity with a 2-D index, neighbour to neighbour.
#pragma once

#include <vector>

#include "grid_candidates.h"

namespace mensura::vision::detail {

struct LatticeNode {
  int candidate = 0;
  int i = 0, j = 0;  // index along the lattice's basis vectors a and b
};

struct Lattice {
  std::vector<LatticeNode> nodes;
  // Mean step between neighbours along i and along j, image pixels.
  double ax = 0, ay = 0, bx = 0, by = 0;
  // Steps that found a candidate already indexed otherwise, or an index
  // already taken: a lattice with any is no grid.
  int conflicts = 0;
};

// Grows every lattice of 4 nodes or more from the candidates. Each candidate
// belongs to one lattice at most. Cost: linear in the candidates times the
// neighbourhood searched about each (a few cells of a bucket grid).
std::vector<Lattice> GrowLattices(const std::vector<GridCandidate>& candidates, int width, int height);

}  // namespace mensura::vision::detail
