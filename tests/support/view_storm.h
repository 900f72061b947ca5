// An event storm on a graphics view: random operator input from a fixed
// seed (mouse moves, presses and releases of every button, double clicks,
// wheel steps, keys, typed characters, repaints and changes of the current
// tool), sent as real Qt events the way the interaction tests send them,
// with invariants of the document and the view checked on demand. Used by
// the suite's storm test and by the storm command, on a ViewHost's view or
// on the view of the calibration dialog.
#pragma once

#include <mensura/korvocommon.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace mensura::test {

// How many events of each sort a storm sent.
struct StormTally {
  long moves = 0, presses = 0, releases = 0, doubleClicks = 0, wheels = 0, keys = 0, chars = 0, paints = 0, tools = 0,
       brushes = 0;
  long Total() const {
    return moves + presses + releases + doubleClicks + wheels + keys + chars + paints + tools + brushes;
  }
};

class ViewStorm {
 public:
  // The view must have a document; its zoom now is where the wheel starts.
  ViewStorm(CGraphicsView* view, std::uint32_t seed);

  // Sends one random event.
  void Step();
  // Releases the buttons still held, so that whoever drives the view next
  // starts with none; the selection tool becomes current again. Only while
  // the view lives.
  void Settle();

  // Every invariant that does not hold now, one line each (empty: all hold):
  // every selected object is one of the document's objects, once; the zoom
  // is finite and within what the wheel can reach from where it started;
  // the origin and every object's rectangle, rotation centre, angle and
  // vertices are finite and within +-2^30; the object count is no more
  // than the storm could have made.
  std::vector<std::string> Violations() const;

  // The host set the zoom itself (an image was loaded): the wheel's range
  // starts from the zoom now, and the objects now there are the base count.
  void Rebase();

  const StormTally& Tally() const { return m_tally; }
  long Events() const { return m_tally.Total(); }
  // The last events sent, oldest first, for a report.
  std::vector<std::string> Recent() const { return {m_recent.begin(), m_recent.end()}; }
  // When set, gets a line for every event as it is sent.
  std::function<void(const std::string&)> trace;

  // The storm's random numbers: a value in [0, n).
  int Below(int n) { return static_cast<int>(m_random() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  CPoint RandomPoint();
  void Note(std::string line);

  CGraphicsView* m_view;
  CGraphicsDoc* m_doc;
  std::mt19937 m_random;
  double m_zoomLow = 0, m_zoomHigh = 0;
  long m_baseObjects = 0;
  long m_eventsAtBase = 0;
  StormTally m_tally;
  std::deque<std::string> m_recent;
};

// The scene the storms run on: at zoom 0.6, the image and, over it, marks
// of the grid of every kind (at most 200) and the kinds the grid leaves out
// (every_kind_scene.h). Returns how many marks were made.
int AddStormScene(CGraphicsView& view, VisImage* image, int marks = 200);

// Runs count events of storm in batches of batch events, checking the
// invariants after each batch. Returns the violations of the first batch
// that broke one, each line after a header naming the event number and the
// last events sent; empty when every batch was sound.
std::vector<std::string> RunViewStorm(ViewStorm& storm, long count, int batch = 100);

}  // namespace mensura::test
