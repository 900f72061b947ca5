// The event storm on a view (view_storm.h).
#include "view_storm.h"

#include <mensura/korvocommon/draw_poly.h>
#include <mensura/platform/ui_qt.h>

#include <QCoreApplication>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <set>

#include "every_kind_scene.h"
#include "test_support.h"

namespace mensura::test {

namespace {

// Coordinates beyond this are not sane for anything an operator can do in
// 10^5 events: a pan or a drag step moves by at most the view's size at the
// smallest zoom (about 10^4 units).
constexpr long kFar = 1L << 30;

// Both ends count as sane: 2^30 passes, 2^30 + 1 fails.
bool Sane(long v) { return v >= -kFar && v <= kFar; }
bool Sane(const CPoint& p) { return Sane(p.x) && Sane(p.y); }
// Only the two corners are tested, not their order, so a rectangle turned inside out passes as
// long as its corners are near.
bool Sane(const CRect& r) { return Sane(r.TopLeft()) && Sane(r.BottomRight()); }

// Room for the longest case: two 64-bit values of 20 characters each, the four of "(, )" and the
// closing zero make 45 of the 48 bytes.
std::string Text(const CPoint& p) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "(%ld, %ld)", static_cast<long>(p.x), static_cast<long>(p.y));
  return buf;
}
std::string Text(const CRect& r) { return Text(r.TopLeft()) + "-" + Text(r.BottomRight()); }

// Everything but left and right reads as middle, which holds because the storm draws from these
// three buttons alone.
const char* ButtonName(Qt::MouseButton b) {
  return b == Qt::LeftButton ? "left" : b == Qt::RightButton ? "right" : "middle";
}

// Each name brings its own leading space, so the result is appended straight to a line and adds
// nothing when no modifier is set. Ctrl and Shift suffice: Step sets no others.
std::string ModName(Qt::KeyboardModifiers m) {
  std::string s;
  if (m & Qt::ControlModifier) s += " ctrl";
  if (m & Qt::ShiftModifier) s += " shift";
  return s;
}

// The keys an operator hits in the view: those the tools handle (Delete,
// the arrows), those the dialog around it takes (Escape, Enter) and others.
constexpr int kKeys[] = {Qt::Key_Delete,    Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,     Qt::Key_Down,   Qt::Key_Left,
                         Qt::Key_Right,     Qt::Key_Up,   Qt::Key_Down,  Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter,
                         Qt::Key_A,         Qt::Key_Z,    Qt::Key_C,     Qt::Key_V,      Qt::Key_X,      Qt::Key_Space,
                         Qt::Key_Backspace, Qt::Key_Tab,  Qt::Key_Home,  Qt::Key_PageUp, Qt::Key_Insert, Qt::Key_F1};

// Every tool kind and kind 11, which has none; the selection most often.
constexpr int kToolKinds[] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// What a host forwards to the text tool: characters as UTF-8 bytes,
// Backspace, Enter, Escape, Chinese, and bytes that are no UTF-8 at all.
const std::string kTyped[] = {"a", "Z", "7", " ", "\b", "\r", "\x1B", "标定", "世界X", "\xE6\xA0", "\xFF", "\x80"};

}  // namespace

// Rebase reads m_doc and the tally, so it runs in the body, once every member is initialised. The
// event count is still zero then.
ViewStorm::ViewStorm(CGraphicsView* view, std::uint32_t seed)
    : m_view(view), m_doc(view->GetDocument()), m_random(seed) {
  Rebase();
}

void ViewStorm::Rebase() {
  // The wheel refuses a step out at zoom 0.1 or below and a step in above
  // 10, and a step is 0.9 or 1.1 times.
  const double zoom = m_doc->m_zoom;
  // The last step out starts just above 0.1 and lands just above 0.09; the last step in starts at
  // 10 at most and lands at 11 at most. A start at 0.6 thus gives about 0.09 to 11, while a start
  // at 0.05 keeps 0.05 as its low end. The 1e-9 leaves room for rounding.
  m_zoomLow = std::min(zoom, 0.1 * 0.9) * (1 - 1e-9);
  m_zoomHigh = std::max(zoom, 10.0 * 1.1) * (1 + 1e-9);
  // The object count and the event count are taken at the same moment, because Violations allows
  // one more object for each event since then.
  m_baseObjects = static_cast<long>(m_doc->m_objects.GetCount());
  m_eventsAtBase = Events();
}

// Step calls this before it sends the event, so when an event brings the process down, the trace
// has already named it. The trace must also come before the move, which empties the line. The last
// 40 lines are kept.
void ViewStorm::Note(std::string line) {
  if (trace) trace(line);
  m_recent.push_back(std::move(line));
  if (m_recent.size() > 40) m_recent.pop_front();
}

// Aims 30% of the points at objects, 12% just outside the view and the rest anywhere inside. In a
// document without objects the first share falls through to the second, so 42% then land outside.
CPoint ViewStorm::RandomPoint() {
  CRect client;
  m_view->GetClientRect(&client);
  // A view without area still counts as one pixel, since Below(0) would divide by zero.
  const int w = std::max(1, static_cast<int>(client.Width())), h = std::max(1, static_cast<int>(client.Height()));
  const int pick = Below(100);
  if (pick < 30 && !m_doc->m_objects.IsEmpty()) {
    // On or next to a handle (or the body) of an object, where the tools
    // do the most.
    POSITION pos = m_doc->m_objects.FindIndex(Below(static_cast<int>(m_doc->m_objects.GetCount())));
    // The index drawn is below the count and the list is not empty, so the position is valid.
    CGraphicsObj* obj = m_doc->m_objects.GetAt(pos);
    const int handles = obj->GetHandleCount();
    // Handles are numbered from 1, hence 1 + Below(handles). Handles and centre are in logical
    // coordinates and must be converted, because the events carry device coordinates.
    CPoint p = handles > 0 && Chance(70) ? obj->GetHandle(1 + Below(handles)) : obj->m_position.CenterPoint();
    m_view->LogicalToDevice(p);
    // Shifts by -4 to 4 pixels each way, so that near misses of a handle occur as well as hits.
    return CPoint(p.x + Below(9) - 4, p.y + Below(9) - 4);
  }
  if (pick < 42) {
    // Just outside the client area, on any side.
    const int side = Below(4), d = 1 + Below(20);
    // The distance d is 1 to 20, so -d and w - 1 + d both begin at the first pixel outside.
    if (side == 0) return CPoint(-d, Below(h));
    if (side == 1) return CPoint(w - 1 + d, Below(h));
    if (side == 2) return CPoint(Below(w), -d);
    return CPoint(Below(w), h - 1 + d);
  }
  return CPoint(Below(w), Below(h));
}

// One roll in 1000 picks the event: 10% presses, 10% releases, 4% double clicks, 10% wheel, 12%
// keys, 6% characters, 3% paints, 4% tool changes, 0.5% brushes and 40.5% moves. Each branch
// raises exactly one counter, on which the object bound in Violations rests. The order of the
// random draws belongs to what a seed means: an added or moved draw changes every later event.
void ViewStorm::Step() {
  ViewInput input(m_view);
  const int r = Below(1000);
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  // Ctrl and Shift each come with one event in ten, never both together.
  if (const int m = Below(10); m == 0)
    mods = Qt::ControlModifier;
  else if (m == 1)
    mods = Qt::ShiftModifier;

  if (r < 100) {
    const int b = Below(10);
    const Qt::MouseButton button = b < 6 ? Qt::LeftButton : b < 8 ? Qt::RightButton : Qt::MiddleButton;
    const CPoint p = RandomPoint();
    Note(std::string("press ") + ButtonName(button) + " " + Text(p) + ModName(mods));
    ++m_tally.presses;
    input.Press(p, button, mods);
  } else if (r < 200) {
    // Mostly a button that is held; now and then one that is not.
    const Qt::MouseButtons held = ViewInput::HeldButtons();
    Qt::MouseButton button = Qt::LeftButton;
    if (held != Qt::NoButton && Chance(90)) {
      // With several buttons held the last match wins: middle before right before left.
      for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (held & b) button = b;
    } else {
      const int b = Below(3);
      button = b == 0 ? Qt::LeftButton : b == 1 ? Qt::RightButton : Qt::MiddleButton;
    }
    const CPoint p = RandomPoint();
    Note(std::string("release ") + ButtonName(button) + " " + Text(p) + ModName(mods));
    ++m_tally.releases;
    input.Release(p, button, mods);
  } else if (r < 240) {
    const CPoint p = RandomPoint();
    Note("double click " + Text(p) + ModName(mods));
    ++m_tally.doubleClicks;
    input.DoubleClick(p, mods);
  } else if (r < 340) {
    // Full notches of 120 balance in both directions; the 240 and the -60 add a double and a half
    // notch.
    static constexpr int kDeltas[] = {120, -120, 120, -120, 120, -120, 120, -120, 240, -60};
    const int delta = kDeltas[Below(10)];
    const CPoint p = RandomPoint();
    Note("wheel " + std::to_string(delta) + " " + Text(p) + ModName(mods));
    ++m_tally.wheels;
    input.Wheel(p, delta, mods);
  } else if (r < 460) {
    const int key = kKeys[Below(static_cast<int>(std::size(kKeys)))];
    // Arrows and the letters of common shortcuts get Ctrl more often, about 37% of the time in
    // all. It replaces a Shift drawn above.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_A ||
        key == Qt::Key_Z || key == Qt::Key_C || key == Qt::Key_V)
      if (Chance(30)) mods = Qt::ControlModifier;
    Note("key " + std::to_string(key) + ModName(mods));
    ++m_tally.keys;
    input.Key(key, mods);
  } else if (r < 520) {
    const std::string& bytes = kTyped[Below(static_cast<int>(std::size(kTyped)))];
    Note("chars to tool " + std::to_string(CDrawTool::s_currentKind) + ": " + std::to_string(bytes.size()) + " bytes");
    ++m_tally.chars;
    // A kind without a tool gives null; the event then does nothing but is still counted. The
    // bytes go in one by one as unsigned values, so 0xE6 arrives as 230 and not as a negative
    // number.
    if (CDrawTool* tool = CDrawTool::FindTool(CDrawTool::s_currentKind))
      for (unsigned char b : bytes) tool->OnChar(m_view, b, 1, 0);
  } else if (r < 550) {
    const bool all = Chance(70);
    Note(all ? "paint all" : "paint");
    ++m_tally.paints;
    // The other 30% of paints update only what earlier events left invalid.
    if (all) m_view->Invalidate(FALSE);
    m_view->UpdateWindow();
    QCoreApplication::sendPostedEvents();
    // The grab reads every pixel the paint left, as a screenshot does.
    if (const QImage* backing = mensura::ui::BackingStoreOf(m_view)) {
      const QImage copy = backing->copy();
      (void)copy.pixel(copy.width() / 2, copy.height() / 2);
    }
  } else if (r < 590) {
    const int kind = kToolKinds[Below(static_cast<int>(std::size(kToolKinds)))];
    Note("tool " + std::to_string(kind));
    ++m_tally.tools;
    // The current kind is static, so it outlasts this storm unless Settle puts it back to 0.
    CDrawTool::s_currentKind = kind;
  } else if (r < 595) {
    const int shape = Below(3);
    Note("brush " + std::to_string(shape));
    ++m_tally.brushes;
    if (shape == 0)
      m_view->ClearBrushCursor();
    else
      m_view->SetBrushCursor(shape, 2 + Below(40), 2 + Below(40));
  } else {
    const CPoint p = RandomPoint();
    // A move carries the buttons really held, which turns the moves between a press and its
    // release into a drag.
    const Qt::MouseButtons held = ViewInput::HeldButtons();
    Note("move " + Text(p) + " buttons " + std::to_string(static_cast<int>(held)) + ModName(mods));
    ++m_tally.moves;
    input.Move(p, held, mods);
  }
}

// These releases bypass the tally, so they neither count as events nor raise the object bound.
void ViewStorm::Settle() {
  ViewInput input(m_view);
  CRect client;
  m_view->GetClientRect(&client);
  const CPoint centre = client.CenterPoint();
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
    if (ViewInput::HeldButtons() & b) input.Release(centre, b);
  m_view->ClearBrushCursor();
  CDrawTool::s_currentKind = 0;
}

std::vector<std::string> ViewStorm::Violations() const {
  std::vector<std::string> out;
  const double zoom = m_doc->m_zoom;
  // Finiteness is asked first because a NaN compares false with both limits and would slip
  // through.
  if (!std::isfinite(zoom) || zoom < m_zoomLow || zoom > m_zoomHigh)
    out.push_back("zoom " + std::to_string(zoom) + " outside " + std::to_string(m_zoomLow) + " .. " +
                  std::to_string(m_zoomHigh));
  if (!Sane(m_doc->GetOrigin())) out.push_back("origin " + Text(m_doc->GetOrigin()));

  std::set<const CObject*> selected;
  POSITION pos = m_doc->m_selection.GetHeadPosition();
  while (pos != nullptr) {
    // The base list hands out plain CObject pointers, and the set below stores them by address
    // too.
    const CObject* obj = m_doc->m_selection.CObList::GetNext(pos);
    // Compared as an address first: a dangling entry is never followed.
    if (m_doc->m_objects.CObList::Find(obj) == nullptr) out.push_back("a selected object is not in the document");
    if (!selected.insert(obj).second) out.push_back("an object is selected twice");
  }

  const struct {
    const char* name;
    const CGraphicsObjList& list;
  } lists[] = {{"objects", m_doc->m_objects},
               {"point sets", m_doc->m_binPoints},
               {"images", m_doc->m_images},
               {"auxiliary objects", m_doc->m_auxObjects},
               {"overlays", m_doc->m_overlays}};
  for (const auto& l : lists) {
    int index = 0;
    pos = l.list.GetHeadPosition();
    while (pos != nullptr) {
      const CGraphicsObj* obj = l.list.GetNext(pos);
      const std::string where = std::string(l.name) + " " + std::to_string(index++);
      // The fields below may be read only once this has passed. The index has already moved on, so
      // later entries keep their true numbers.
      if (obj == nullptr || !obj->IsKindOf(RUNTIME_CLASS(CGraphicsObj))) {
        out.push_back(where + ": not a graphic object");
        continue;
      }
      if (!Sane(obj->m_position)) out.push_back(where + ": rectangle " + Text(obj->m_position));
      if (!Sane(obj->m_rotateCenter)) out.push_back(where + ": rotation centre " + Text(obj->m_rotateCenter));
      if (!std::isfinite(obj->m_angle)) out.push_back(where + ": angle " + std::to_string(obj->m_angle));
      if (obj->IsKindOf(RUNTIME_CLASS(CDrawPoly))) {
        const auto* poly = static_cast<const CDrawPoly*>(obj);
        // The count must fit the capacity before any vertex is read, or the loop would run past
        // the array.
        if (poly->m_vertexCount < 0 || poly->m_vertexCount > poly->m_vertexCapacity)
          out.push_back(where + ": " + std::to_string(poly->m_vertexCount) + " vertices in room for " +
                        std::to_string(poly->m_vertexCapacity));
        else
          for (int i = 0; i < poly->m_vertexCount; ++i)
            if (!Sane(CPoint(poly->m_vertices[i]))) {
              // One bad vertex is enough to report a polygon.
              out.push_back(where + ": vertex " + Text(CPoint(poly->m_vertices[i])));
              break;
            }
      }
    }
  }
  if (m_doc->m_images.GetCount() > 2) out.push_back(std::to_string(m_doc->m_images.GetCount()) + " images");
  // No event makes more than one object.
  const long bound = m_baseObjects + (Events() - m_eventsAtBase);
  // With 220 objects at the base and 100 events since, 320 objects still pass and 321 do not.
  if (m_doc->m_objects.GetCount() > bound)
    out.push_back(std::to_string(m_doc->m_objects.GetCount()) + " objects, more than " + std::to_string(bound));
  const int mode = CDrawTool::s_selectMode;
  if (mode < CDrawTool::none || mode > CDrawTool::size) out.push_back("select mode " + std::to_string(mode));
  return out;
}

// Sets the zoom directly, so a storm built earlier on this view needs a Rebase, while one built
// afterwards starts from 0.6. Returns 0 when the image cannot be added.
int AddStormScene(CGraphicsView& view, VisImage* image, int marks) {
  view.GetDocument()->m_zoom = 0.6;
  if (view.AddImageObject(CRect(), image, 0, 0, 0, 0) == nullptr) return 0;
  const CSize size(image->ImageWidth(), image->ImageHeight());
  return AddEveryKind(view, size, marks) + AddOtherKinds(view, size);
}

std::vector<std::string> RunViewStorm(ViewStorm& storm, long count, int batch) {
  for (long done = 0; done < count;) {
    // The last batch is cut to what is left: 250 events in batches of 100 are checked after 100,
    // 200 and 250. The batch must be at least 1, or done would not advance.
    for (int i = 0; i < batch && done < count; ++i, ++done) storm.Step();
    std::vector<std::string> bad = storm.Violations();
    if (bad.empty()) continue;
    // Any event of the batch may be the cause, but the list reaches back 40 events only. A batch
    // of 40 or less shows them all. The number counts from the storm's construction, not from this
    // call.
    std::vector<std::string> report{"after event " + std::to_string(storm.Events()) + ", the last ones:"};
    for (const std::string& line : storm.Recent()) report.push_back("  " + line);
    report.insert(report.end(), bad.begin(), bad.end());
    return report;
  }
  return {};
}

}  // namespace mensura::test
