#include "grid_lattice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace mensura::vision::detail {
namespace {

// Neighbours of a lattice differ this little in radius (a mild tilt changes
// the size across the plate slowly).
constexpr double kMaxRadiusRatio = 1.3;
// The basis is searched within this many radii of the seed: a pitch of up to
// 24 radii (small circles far apart) is found.
constexpr double kBasisReach = 24.0;
// The second basis vector makes an angle of at least 53 degrees with the
// first (|cos| below 0.6): a sheared or tilted plate keeps its two directions
// well apart.
constexpr double kMaxBasisCos = 0.6;
// A neighbour is taken within this fraction of the shorter step of where the
// last step predicts it.
constexpr double kStepTolerance = 0.3;
// Lattices smaller than this are no plate (chance alignments of clutter).
constexpr int kMinLatticeNodes = 4;
// Side of the bucket grid's cells, pixels.
constexpr int kBucket = 32;

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Norm(Vec a) { return std::sqrt(Dot(a, a)); }

bool Similar(const GridCandidate& a, const GridCandidate& b) {
  return a.dark == b.dark && std::max(a.radius, b.radius) <= kMaxRadiusRatio * std::min(a.radius, b.radius);
}

// Candidates bucketed by position, for searches about a point.
class Buckets {
 public:
  Buckets(const std::vector<GridCandidate>& c, int width, int height) : m_c(c) {
    m_nx = std::max(1, (width + kBucket - 1) / kBucket);
    m_ny = std::max(1, (height + kBucket - 1) / kBucket);
    m_start.assign(static_cast<std::size_t>(m_nx) * static_cast<std::size_t>(m_ny) + 1, 0);
    for (const GridCandidate& g : c) ++m_start[Cell(g.x, g.y) + 1];
    for (std::size_t i = 1; i < m_start.size(); ++i) m_start[i] += m_start[i - 1];
    m_items.resize(c.size());
    std::vector<int> fill(m_start.begin(), m_start.end() - 1);
    for (std::size_t k = 0; k < c.size(); ++k)
      m_items[static_cast<std::size_t>(fill[Cell(c[k].x, c[k].y)]++)] = static_cast<int>(k);
  }

  // The candidate nearest (x, y) within reach for which accept(index) holds,
  // or -1.
  template <typename Accept>
  int Nearest(double x, double y, double reach, Accept accept) const {
    const int x0 = std::clamp(static_cast<int>(std::floor((x - reach) / kBucket)), 0, m_nx - 1);
    const int x1 = std::clamp(static_cast<int>(std::floor((x + reach) / kBucket)), 0, m_nx - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor((y - reach) / kBucket)), 0, m_ny - 1);
    const int y1 = std::clamp(static_cast<int>(std::floor((y + reach) / kBucket)), 0, m_ny - 1);
    int best = -1;
    double bestD = reach * reach;
    for (int by = y0; by <= y1; ++by) {
      for (int bx = x0; bx <= x1; ++bx) {
        const std::size_t cell =
            static_cast<std::size_t>(by) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(bx);
        for (int k = m_start[cell]; k < m_start[cell + 1]; ++k) {
          const int id = m_items[static_cast<std::size_t>(k)];
          const GridCandidate& g = m_c[static_cast<std::size_t>(id)];
          const double d = (g.x - x) * (g.x - x) + (g.y - y) * (g.y - y);
          if (d < bestD && accept(id)) {
            bestD = d;
            best = id;
          }
        }
      }
    }
    return best;
  }

 private:
  std::size_t Cell(double x, double y) const {
    const int bx = std::clamp(static_cast<int>(x / kBucket), 0, m_nx - 1);
    const int by = std::clamp(static_cast<int>(y / kBucket), 0, m_ny - 1);
    return static_cast<std::size_t>(by) * static_cast<std::size_t>(m_nx) + static_cast<std::size_t>(bx);
  }

  const std::vector<GridCandidate>& m_c;
  int m_nx = 1, m_ny = 1;
  std::vector<int> m_start;
  std::vector<int> m_items;
};

class Grower {
 public:
  Grower(const std::vector<GridCandidate>& c, int width, int height)
      : m_c(c), m_buckets(c, width, height), m_owner(c.size(), -1) {}

  std::vector<Lattice> Run() {
    // Seeds whose basis three of its four neighbours confirm first (inside
    // and on the edge of a plate), then any (a plate of 2 x 2).
    for (int need : {3, 2}) {
      for (std::size_t s = 0; s < m_c.size(); ++s) {
        if (m_owner[s] >= 0) continue;
        Vec a, b;
        if (!Basis(static_cast<int>(s), a, b) || Confirmed(static_cast<int>(s), a, b) < need) continue;
        Grow(static_cast<int>(s), a, b);
      }
    }
    return std::move(m_lattices);
  }

 private:
  struct Node {
    int candidate;
    int i, j;
    Vec a, b;  // local steps along i and j
  };

  Vec At(int id) const { return {m_c[static_cast<std::size_t>(id)].x, m_c[static_cast<std::size_t>(id)].y}; }
  bool Free(int id) const { return m_owner[static_cast<std::size_t>(id)] < 0; }

  // A reduced basis from the seed's nearest like neighbour and the nearest
  // one across it.
  bool Basis(int seed, Vec& a, Vec& b) const {
    const GridCandidate& s = m_c[static_cast<std::size_t>(seed)];
    const double reach = kBasisReach * s.radius;
    const Vec p = At(seed);
    const int n1 = m_buckets.Nearest(s.x, s.y, reach, [&](int id) {
      return id != seed && Free(id) && Similar(s, m_c[static_cast<std::size_t>(id)]);
    });
    if (n1 < 0) return false;
    a = At(n1) - p;
    const double la = Norm(a);
    // The nearest across: searched in rings so that the nearest one that is
    // not along a is found.
    const int n2 = m_buckets.Nearest(s.x, s.y, reach, [&](int id) {
      if (id == seed || id == n1 || !Free(id) || !Similar(s, m_c[static_cast<std::size_t>(id)])) return false;
      const Vec v = At(id) - p;
      return std::abs(Dot(v, a)) < kMaxBasisCos * la * Norm(v);
    });
    if (n2 < 0) return false;
    b = At(n2) - p;
    // Gauss reduction: the shortest pair spanning the same lattice.
    for (int guard = 0; guard < 8; ++guard) {
      if (Norm(b) < Norm(a)) std::swap(a, b);
      const double m = std::round(Dot(a, b) / Dot(a, a));
      if (m == 0) break;
      b = b - m * a;
    }
    return Norm(a) > 2 * s.radius * 0.9 && std::abs(Dot(a, b)) < kMaxBasisCos * Norm(a) * Norm(b);
  }

  int Step(const GridCandidate& from, Vec predicted, double tolerance) const {
    return m_buckets.Nearest(predicted.x, predicted.y, tolerance,
                             [&](int id) { return Free(id) && Similar(from, m_c[static_cast<std::size_t>(id)]); });
  }

  int Confirmed(int seed, Vec a, Vec b) const {
    const GridCandidate& s = m_c[static_cast<std::size_t>(seed)];
    const Vec p = At(seed);
    const double tol = kStepTolerance * std::min(Norm(a), Norm(b));
    int n = 0;
    for (Vec d : {a, -1.0 * a, b, -1.0 * b}) n += Step(s, p + d, tol) >= 0;
    return n;
  }

  static long long Key(int i, int j) {
    return (static_cast<long long>(i) << 32) ^ static_cast<long long>(static_cast<std::uint32_t>(j));
  }

  void Grow(int seed, Vec a, Vec b) {
    const int id = static_cast<int>(m_lattices.size());
    std::vector<Node> nodes{{seed, 0, 0, a, b}};
    std::unordered_map<long long, int> at{{Key(0, 0), seed}};
    m_owner[static_cast<std::size_t>(seed)] = id;
    int conflicts = 0;
    for (std::size_t q = 0; q < nodes.size(); ++q) {
      const Node n = nodes[q];
      const GridCandidate& from = m_c[static_cast<std::size_t>(n.candidate)];
      const Vec p = At(n.candidate);
      const double tol = kStepTolerance * std::min(Norm(n.a), Norm(n.b));
      const struct {
        int di, dj;
        Vec step;
      } moves[4] = {{1, 0, n.a}, {-1, 0, -1.0 * n.a}, {0, 1, n.b}, {0, -1, -1.0 * n.b}};
      for (const auto& m : moves) {
        const int ti = n.i + m.di, tj = n.j + m.dj;
        const Vec predicted = p + m.step;
        // Any candidate of like size there, owned by this lattice or not.
        const int found = m_buckets.Nearest(predicted.x, predicted.y, tol, [&](int c) {
          const int owner = m_owner[static_cast<std::size_t>(c)];
          return (owner < 0 || owner == id) && Similar(from, m_c[static_cast<std::size_t>(c)]);
        });
        if (found < 0) continue;
        const auto taken = at.find(Key(ti, tj));
        if (m_owner[static_cast<std::size_t>(found)] == id) {
          if (taken == at.end() || taken->second != found) ++conflicts;
          continue;
        }
        if (taken != at.end()) {
          ++conflicts;
          continue;
        }
        const Vec measured = At(found) - p;
        Node next{found, ti, tj, n.a, n.b};
        if (m.di != 0) next.a = static_cast<double>(m.di) * measured;
        if (m.dj != 0) next.b = static_cast<double>(m.dj) * measured;
        // The step across is the parent's unless a neighbour already placed
        // measures it here: under perspective it changes across the plate,
        // and carried along a whole row it would drift.
        const Vec here = At(found);
        auto across = [&](int i, int j, double sign, Vec& step) {
          const auto it = at.find(Key(i, j));
          if (it != at.end()) step = sign * (At(it->second) - here);
        };
        if (m.di != 0) {
          across(ti, tj + 1, 1.0, next.b);
          across(ti, tj - 1, -1.0, next.b);
        } else {
          across(ti + 1, tj, 1.0, next.a);
          across(ti - 1, tj, -1.0, next.a);
        }
        m_owner[static_cast<std::size_t>(found)] = id;
        at.emplace(Key(ti, tj), found);
        nodes.push_back(next);
      }
    }
    if (static_cast<int>(nodes.size()) < kMinLatticeNodes) {
      for (const Node& n : nodes) m_owner[static_cast<std::size_t>(n.candidate)] = -1;
      return;
    }
    Lattice lattice;
    lattice.conflicts = conflicts;
    Vec sa, sb;
    for (const Node& n : nodes) {
      lattice.nodes.push_back({n.candidate, n.i, n.j});
      sa = sa + n.a;
      sb = sb + n.b;
    }
    const double k = 1.0 / static_cast<double>(nodes.size());
    lattice.ax = k * sa.x;
    lattice.ay = k * sa.y;
    lattice.bx = k * sb.x;
    lattice.by = k * sb.y;
    m_lattices.push_back(std::move(lattice));
  }

  const std::vector<GridCandidate>& m_c;
  Buckets m_buckets;
  std::vector<int> m_owner;  // lattice of each candidate, -1 for none
  std::vector<Lattice> m_lattices;
};

}  // namespace

std::vector<Lattice> GrowLattices(const std::vector<GridCandidate>& candidates, int width, int height) {
  return Grower(candidates, width, height).Run();
}

}  // namespace mensura::vision::detail
