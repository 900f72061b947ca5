/*
 * Turns cursor and icon ids into handles and shows cursors through Qt's override cursor. A handle
 * is a pointer to a CursorObject, owned by a process-wide cache for standard shapes or by the
 * module state for resources, so callers free nothing. SetCursor keeps at most one override entry
 * of its own and remembers the last handle; ReleaseCursorOverride ends the override but leaves
 * that handle in place.
 */
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <map>

#include "cursor_internal.h"
#include "mensura/platform/trace.h"
#include "module_state.h"
#include "window_state.h"

namespace mensura::ui::detail {

namespace {

struct StandardShape {
  int id;
  Qt::CursorShape shape;
};
constexpr StandardShape kStandardShapes[] = {
    {32512, Qt::ArrowCursor},     {32513, Qt::IBeamCursor},     {32514, Qt::WaitCursor},
    {32515, Qt::CrossCursor},     {32516, Qt::UpArrowCursor},   {32642, Qt::SizeFDiagCursor},
    {32643, Qt::SizeBDiagCursor}, {32644, Qt::SizeHorCursor},   {32645, Qt::SizeVerCursor},
    {32646, Qt::SizeAllCursor},   {32648, Qt::ForbiddenCursor}, {32649, Qt::PointingHandCursor},
};

HCURSOR& LastCursor() {
  static HCURSOR last = nullptr;
  return last;
}

bool& OverrideActive() {
  static bool active = false;
  return active;
}

HCURSOR ToHandle(const CursorObject* c) { return reinterpret_cast<HCURSOR>(const_cast<CursorObject*>(c)); }

const CursorObject* LoadPicture(ResourceType type, int id) {
  const ResourceEntry* e = FindModuleResource(type, id);
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (!e) {
    TRACE("%s resource %d is not in module state '%s'\n", type == ResourceType::Icon ? "icon" : "cursor", id,
          state->name);
    return nullptr;
  }
  // The type is part of the key, so icon 5 and cursor 5 stay apart. Only successes are stored; a
  // failed load is tried again next time.
  const std::pair<int, int> key(static_cast<int>(type), id);
  if (auto it = state->loaded.find(key); it != state->loaded.end()) return it->second.get();
  // QPixmap and QCursor need the application object, so it must exist before anything is decoded.
  if (!mensura::ui::EnsureApplication()) return nullptr;
  QImage image;
  if (!image.loadFromData(e->data, static_cast<int>(e->size))) {
    TRACE("%s resource %d cannot be decoded\n", type == ResourceType::Icon ? "icon" : "cursor", id);
    return nullptr;
  }
  auto c = std::make_unique<CursorObject>();
  c->id = id;
  c->picture = QPixmap::fromImage(image);
  c->hotSpot = CPoint(e->hotX, e->hotY);
  c->size = CSize(image.width(), image.height());
  c->cursor = QCursor(c->picture, e->hotX, e->hotY);
  // Taken before the move empties c. The map owns the object through a pointer, so the address
  // holds while the map grows.
  const CursorObject* result = c.get();
  state->loaded[key] = std::move(c);
  return result;
}

}  // namespace

const CursorObject* CursorOf(HCURSOR h) { return reinterpret_cast<const CursorObject*>(h); }
const CursorObject* IconOf(HICON h) { return reinterpret_cast<const CursorObject*>(h); }

HCURSOR StandardCursor(int id) {
  // Handles point into this map. Its entries do not move when others are added, and it is never
  // deleted, so they stay valid until the process ends.
  static std::map<int, CursorObject>* cache = new std::map<int, CursorObject>;
  for (const StandardShape& s : kStandardShapes) {
    if (s.id != id) continue;
    auto it = cache->find(id);
    if (it == cache->end()) {
      CursorObject c;
      c.standard = true;
      c.id = id;
      c.cursor = QCursor(s.shape);
      it = cache->emplace(id, c).first;
    }
    return ToHandle(&it->second);
  }
  return nullptr;
}

HCURSOR ModuleCursor(int id) { return ToHandle(LoadPicture(ResourceType::Cursor, id)); }
HICON ModuleIcon(int id) {
  return reinterpret_cast<HICON>(const_cast<CursorObject*>(LoadPicture(ResourceType::Icon, id)));
}

void ReleaseCursorOverride() {
  // Without this test, an override set elsewhere would be removed although SetCursor had shown
  // nothing.
  if (!OverrideActive()) return;
  OverrideActive() = false;
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace mensura::ui::detail

using namespace mensura::ui::detail;

HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR name) {
  // Only numeric ids are supported; a name given as a string yields null.
  if (!IS_INTRESOURCE(name)) return nullptr;
  const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  return hInstance ? ModuleCursor(id) : StandardCursor(id);
}

HICON LoadIcon(HINSTANCE hInstance, LPCTSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const int id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  return hInstance ? ModuleIcon(id) : nullptr;
}

HCURSOR SetCursor(HCURSOR hCursor) {
  HCURSOR previous = LastCursor();
  LastCursor() = hCursor;
  // The handle is recorded even before the application exists, so GetCursor returns it although
  // nothing is shown.
  if (!qApp) return previous;
  const CursorObject* c = CursorOf(hCursor);
  const QCursor shape = c ? c->cursor : QCursor(Qt::ArrowCursor);
  // Qt stacks override cursors. Changing the top entry instead of pushing another keeps repeated
  // calls from piling up.
  if (OverrideActive())
    QGuiApplication::changeOverrideCursor(shape);
  else
    QGuiApplication::setOverrideCursor(shape);
  OverrideActive() = true;
  return previous;
}

HCURSOR GetCursor() { return LastCursor(); }

namespace mensura::ui {

CursorInfo DescribeCursor(HCURSOR h) {
  const CursorObject* c = CursorOf(h);
  if (!c) return {false, 0, CPoint(), CSize()};
  return {c->standard, c->id, c->hotSpot, c->size};
}

}  // namespace mensura::ui
