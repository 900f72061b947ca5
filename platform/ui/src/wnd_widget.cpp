// The Qt widget of a generic window or dialog: it turns Qt's events into
// window messages and shows the window's backing store.
#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "mensura/platform/gdi_qt.h"
#include "window_state.h"

namespace mensura::ui::detail {

namespace {

constexpr int kChildCaptionHeight = 18;

HWND HandleOfFocus(QWidget* w) {
  WindowState* s = StateOfWidget(w);
  return s ? s->Handle() : nullptr;
}

// Holds the handle rather than a pointer to the state, because the state can vanish while an event
// is being handled. State() fetches it afresh and may return null.
class WndWidget : public QWidget {
 public:
  WndWidget(HWND h, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), m_hwnd(h) {
    // Tracking reports moves without a pressed button. The opaque attribute stops Qt from clearing
    // the widget, which paintEvent covers itself. NoFocus keeps clicks and Tab from moving the
    // focus on Qt's own account.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  WindowState* State() const { return StateOf(m_hwnd); }

  QPoint ToClient(QPointF p) const {
    WindowState* s = State();
    return p.toPoint() - (s ? ClientAreaInWidget(*s).topLeft() : QPoint());
  }

  void SendMouse(UINT message, QMouseEvent* e) {
    // Each coordinate is cut to 16 bits, so a drag to x = -5 is sent as 65531 and the receiver
    // must read it as signed.
    const QPoint c = ToClient(e->position());
    Dispatch(m_hwnd, message, MouseFlags(e->buttons(), e->modifiers()),
             MAKELPARAM(static_cast<WORD>(c.x()), static_cast<WORD>(c.y())));
  }

  // Buttons without a message give 0, and the callers then send nothing.
  static UINT DownMessage(Qt::MouseButton b) {
    switch (b) {
      case Qt::LeftButton:
        return WM_LBUTTONDOWN;
      case Qt::RightButton:
        return WM_RBUTTONDOWN;
      case Qt::MiddleButton:
        return WM_MBUTTONDOWN;
      default:
        return 0;
    }
  }

  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (UINT m = DownMessage(e->button())) SendMouse(m, e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    // The down, up and double-click messages of a button have consecutive numbers, so adding 1
    // gives the up message and adding 2 the double-click.
    if (UINT m = DownMessage(e->button())) SendMouse(m + 1, e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    e->accept();
    WindowState* s = State();
    // Only classes with CS_DBLCLKS get the double-click message; others see a second plain press.
    const bool dbl = s && s->cls && (s->cls->style & CS_DBLCLKS);
    if (UINT m = DownMessage(e->button())) SendMouse(dbl ? m + 2 : m, e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    e->accept();
    SendMouse(WM_MOUSEMOVE, e);
  }
  void wheelEvent(QWheelEvent* e) override {
    e->accept();
    // Qt counts eighths of a degree, so a usual notch of 15 degrees gives 120, the step
    // WM_MOUSEWHEEL also uses. A purely horizontal turn gives 0 and is not sent.
    const int delta = e->angleDelta().y();
    if (delta == 0) return;
    // Wheel messages carry screen coordinates, so a child can pass them to its parent unchanged.
    const QPoint g = e->globalPosition().toPoint();
    const UINT flags = MouseFlags(e->buttons(), e->modifiers());
    Dispatch(m_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(flags), static_cast<WORD>(static_cast<short>(delta))),
             MAKELPARAM(static_cast<WORD>(g.x()), static_cast<WORD>(g.y())));
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Copied because a key handler may destroy this widget, after which the loop below could not
    // read m_hwnd.
    const HWND h = m_hwnd;
    // The dialog a window sits in takes Enter and Escape first, as its modal loop does.
    if (WndWidget* dialog = DialogAround(); dialog && dialog->HandleDialogKey(e)) return;
    e->accept();
    const int vk = VirtualKeyOf(e->key());
    const LPARAM l = MAKELPARAM(static_cast<WORD>(std::max(e->count(), 1)), 0);
    if (vk) Dispatch(h, WM_KEYDOWN, static_cast<WPARAM>(vk), l);
    // Characters arrive as the bytes of their UTF-8 form, as a narrow window gets them.
    const QByteArray bytes = e->text().toUtf8();
    for (char c : bytes) {
      // Each byte is a message of its own, and any of them may end the window. The unsigned cast
      // below keeps a byte such as 0xC3 from turning into a negative value.
      if (!StateOf(h)) return;
      Dispatch(h, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), l);
    }
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    e->accept();
    if (const int vk = VirtualKeyOf(e->key())) Dispatch(m_hwnd, WM_KEYUP, static_cast<WPARAM>(vk), MAKELPARAM(1, 0));
  }
  void focusInEvent(QFocusEvent* e) override {
    // A popup borrows the focus for a short time, so neither its taking nor its return is
    // reported.
    if (e->reason() == Qt::PopupFocusReason) return;
    Dispatch(m_hwnd, WM_SETFOCUS, 0, 0);
  }
  void focusOutEvent(QFocusEvent* e) override {
    if (e->reason() == Qt::PopupFocusReason) return;
    Dispatch(m_hwnd, WM_KILLFOCUS, reinterpret_cast<WPARAM>(HandleOfFocus(QApplication::focusWidget())), 0);
  }
  void closeEvent(QCloseEvent* e) override {
    // The window decides: default processing destroys it (dialogs cancel).
    e->ignore();
    Dispatch(m_hwnd, WM_CLOSE, 0, 0);
  }
  void resizeEvent(QResizeEvent*) override {
    WindowState* s = State();
    if (!s) return;
    SyncBackingStore(*s);
    const QSize c = ClientAreaInWidget(*s).size();
    Dispatch(m_hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(c.width()), static_cast<WORD>(c.height())));
  }
  void showEvent(QShowEvent*) override {
    if (WindowState* s = State()) InvalidateClient(*s, nullptr, true);
  }
  void paintEvent(QPaintEvent* e) override {
    WindowState* s = State();
    if (!s) return;
    s->inPaintEvent = true;
    PaintNow(*s);
    // Painting can run handlers that destroy the window, so the state is looked up again before
    // the flag is cleared.
    s = State();
    if (!s) return;
    s->inPaintEvent = false;
    QPainter p(this);
    p.setClipRegion(e->region());
    const QRect client = ClientAreaInWidget(*s);
    mensura::gdi::ReleaseRaster(&s->backing);
    p.drawImage(client.topLeft(), s->backing);
    PaintNonClient(*s, p, client);
  }

  // Frame and caption of a child window, drawn by the layer.
  void PaintNonClient(WindowState& s, QPainter& p, const QRect& client) {
    if (s.nonClient.isNull()) return;
    const QRect all = rect();
    p.save();
    // The client area is cut out of the clip so that the fill below cannot cover the image just
    // drawn.
    p.setClipRegion(QRegion(all) - QRegion(client));
    p.fillRect(all, palette().color(QPalette::Window));
    // WS_CAPTION consists of two style bits, and a plain border sets one of them, so both must be
    // present.
    if ((s.style & WS_CAPTION) == WS_CAPTION) {
      // The left margin is the bare border width. It also serves as the top offset, because the
      // top margin includes the caption.
      const QRect bar(s.nonClient.left(), s.nonClient.left(), all.width() - s.nonClient.left() - s.nonClient.right(),
                      kChildCaptionHeight);
      p.fillRect(bar, palette().color(QPalette::Highlight));
      p.setPen(palette().color(QPalette::HighlightedText));
      p.drawText(bar.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, ToQ(s.text));
    }
    p.setPen(palette().color(QPalette::Shadow));
    // A one-pixel outline reaches one pixel beyond the rectangle's size, so it is shrunk to keep
    // the right and bottom lines inside.
    p.drawRect(all.adjusted(0, 0, -1, -1));
    p.restore();
  }

  // This window if it is a dialog, else the nearest dialog among its parents.
  WndWidget* DialogAround() {
    // The climb ends at the first window that is not a child, so a dialog that merely owns this
    // window does not take its keys.
    for (WindowState* s = State(); s; s = (s->style & WS_CHILD) ? StateOf(s->parent) : nullptr)
      if (s->kind == WindowKind::Dialog) return dynamic_cast<WndWidget*>(s->widget.data());
    return nullptr;
  }

  // Enter, Escape: the dialog keys. Return true when the key was used.
  bool HandleDialogKey(QKeyEvent* e) {
    const HWND h = m_hwnd;
    if (e->key() == Qt::Key_Escape) {
      e->accept();
      Dispatch(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    }
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
    e->accept();
    // A focused push button is pressed; otherwise the default push button, else IDOK.
    UINT id = IDOK;
    HWND from = nullptr;
    WindowState* focus = StateOfWidget(QApplication::focusWidget());
    // The low four bits of a button's style hold its type: 0 is a push button and 1 the default
    // one. Check boxes and the like have higher values and are left out.
    auto isPush = [&](WindowState* c) {
      return c && c->kind == WindowKind::Button && c->parent == h && (c->style & 0x0F) <= 1;
    };
    if (isPush(focus)) {
      id = focus->id;
      from = focus->Handle();
    } else {
      // A disabled default button is passed over, and if no other is found, IDOK goes out with a
      // null source handle.
      for (WindowState* c : AllWindows())
        if (isPush(c) && (c->style & 0x0F) == 1 && c->widget && c->widget->isEnabled()) {
          id = c->id;
          from = c->Handle();
          break;
        }
    }
    Dispatch(h, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(from));
    return true;
  }

 private:
  HWND m_hwnd;
};

}  // namespace

QWidget* CreateGenericWidget(WindowState& s, QWidget* parent) {
  const bool child = (s.style & WS_CHILD) != 0 && parent;
  Qt::WindowFlags flags;
  // The window flag keeps an owned window separate on screen although it still gets a Qt parent.
  if (!child) flags = s.kind == WindowKind::Dialog ? Qt::Dialog : Qt::Window;
  auto* w = new WndWidget(s.Handle(), child ? parent : parent, flags);
  if (child) {
    // A captioned child with a client edge has a border of 1 + 2 = 3 and a caption of 18, which
    // makes margins of 3 left, 21 top, 3 right and 3 bottom.
    int border = (s.style & (WS_BORDER | WS_DLGFRAME)) ? 1 : 0;
    if (s.exStyle & WS_EX_CLIENTEDGE) border += 2;
    const int caption = (s.style & WS_CAPTION) == WS_CAPTION ? kChildCaptionHeight : 0;
    s.nonClient = QMargins(border, border + caption, border, border);
  }
  return w;
}

}  // namespace mensura::ui::detail
