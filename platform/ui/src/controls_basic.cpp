// Buttons, edits and statics on Qt widgets.
#include <qdrawutil.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>

#include "control_common.h"
#include "mensura/platform/controls.h"

namespace mensura::ui::detail {

namespace {

// Byte offsets of the UTF-8 text <-> character positions of the QString.
int BytesToChars(const QString& text, int bytes) {
  // A negative count means the whole text, which is how an end position of -1 selects to the end.
  // Otherwise the bytes before the position are decoded and counted: in "é1", three bytes long,
  // byte 2 is character 1. A count past the end is cut to the length.
  if (bytes < 0) return static_cast<int>(text.size());
  const QByteArray utf8 = text.toUtf8();
  bytes = std::min<int>(bytes, static_cast<int>(utf8.size()));
  return static_cast<int>(QString::fromUtf8(utf8.left(bytes)).size());
}
// The way back: character 1 of "é1" is byte 2, because "é" takes two bytes.
int CharsToBytes(const QString& text, int chars) { return static_cast<int>(text.left(chars).toUtf8().size()); }

// A group box as Windows draws one: the top of the frame runs through the
// middle of the caption, which sits a little in from the left edge and breaks
// the line behind it. (Qt's styles may put the caption above the frame.)
class GroupBoxWidget : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    // Where the caption starts, and the gap the line leaves on either side.
    constexpr int kCaptionInset = 8;
    constexpr int kCaptionGap = 2;
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QString caption = title();
    // The same flags measure and draw the caption, so a mnemonic "&" is treated alike in both and
    // the gap in the line fits the text.
    const int flags =
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine |
        (style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
    const QRect textRect = metrics.boundingRect(QRect(kCaptionInset, 0, width(), metrics.height()), flags, caption);

    // The etched line of a Windows group box: a shadow and a highlight one
    // pixel apart.
    painter.save();
    // The caption's rectangle, widened by the gap on both sides, is cut out of the clip region,
    // which breaks the line there without painting over the background. An empty caption leaves
    // the line whole.
    if (!caption.isEmpty())
      painter.setClipRegion(QRegion(rect()) - QRegion(textRect.adjusted(-kCaptionGap, 0, kCaptionGap, 0)));
    // The frame starts at half the font height: with a height of 16 its top edge lies at y = 8,
    // the middle of the caption.
    qDrawShadeRect(&painter, rect().adjusted(0, metrics.height() / 2, 0, 0), palette(), true, 1, 0);
    // The clip must go before the caption is drawn, since it excludes just the caption's place.
    painter.restore();
    style()->drawItemText(&painter, textRect, flags, palette(), isEnabled(), caption, QPalette::WindowText);
  }
};

// Serves all button kinds. Exactly one of m_group and m_button is set by the constructor, and the
// methods choose by that; a group box has a title but no check state and no click.
class ButtonBackend : public ControlBackend {
 public:
  // The low four style bits hold the kind, the rest are flags: 0x50010003 gives 3,
  // BS_AUTOCHECKBOX.
  ButtonBackend(WindowState& s, QWidget* parent) : m_kind(s.style & 0x0F) {
    const HWND h = s.Handle();
    switch (m_kind) {
      case BS_GROUPBOX:
        m_group = new GroupBoxWidget(parent);
        SetUpControlWidget(s, m_group, false);
        // A group box is no QAbstractButton, so it must leave before the click handler is
        // connected to m_button.
        return;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: {
        auto* box = new QCheckBox(parent);
        box->setTristate(m_kind == BS_3STATE || m_kind == BS_AUTO3STATE);
        // The gap between box and text that dialog layouts are measured for.
        box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
        m_button = box;
        break;
      }
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        m_button = new QRadioButton(parent);
        m_button->setStyleSheet(QStringLiteral("QRadioButton { spacing: 3px; }"));
        // With this set, Qt unchecks the other automatic radio buttons under the same parent
        // widget. A BS_RADIOBUTTON leaves that to its owner.
        m_button->setAutoExclusive(m_kind == BS_AUTORADIOBUTTON);
        break;
      default: {
        auto* push = new QPushButton(parent);
        // Enter is handled by the dialog, which knows the default button.
        push->setAutoDefault(false);
        push->setDefault(m_kind == BS_DEFPUSHBUTTON);
        m_button = push;
        break;
      }
    }
    SetUpControlWidget(s, m_button, true);
    const bool manual = m_kind == BS_CHECKBOX || m_kind == BS_3STATE || m_kind == BS_RADIOBUTTON;
    // Qt emits clicked for the user's clicks and for click(), but not when the check state is set
    // by code, so BM_SETCHECK sends no BN_CLICKED. The state is looked up by handle because the
    // window may be gone by then.
    QObject::connect(m_button, &QAbstractButton::clicked, m_button, [this, h, manual] {
      WindowState* st = StateOf(h);
      if (!st) return;
      // Qt has already changed the mark when the signal arrives. It is put back before the parent
      // hears of the click, so a handler that sends BM_GETCHECK still reads the old value: an
      // unchecked BS_CHECKBOX reports BST_UNCHECKED until the owner sends BM_SETCHECK.
      if (manual) {
        // Non-automatic buttons keep their state; the owner sets it.
        const QSignalBlocker block(m_button);
        SetCheck(m_lastCheck);
      }
      NotifyParentCommand(*st, BN_CLICKED);
    });
  }

  QWidget* Widget() const override {
    return m_group ? static_cast<QWidget*>(m_group) : static_cast<QWidget*>(m_button);
  }

  bool Handle(WindowState&, UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    switch (message) {
      case BM_GETCHECK:
        *result = static_cast<LRESULT>(Check());
        return true;
      case BM_SETCHECK:
        SetCheck(static_cast<UINT>(wParam));
        *result = 0;
        return true;
      case BM_CLICK:
        // This takes the same path as a mouse click, including the notification to the parent. Qt
        // ignores it for a disabled button, and a group box has nothing to click.
        if (m_button) m_button->click();
        *result = 0;
        return true;
      default:
        return false;
    }
  }

  void SetText(const CString& text) override {
    if (m_group)
      m_group->setTitle(ToQ(text));
    else
      m_button->setText(ToQ(text));
  }
  CString Text() const override { return FromQ(m_group ? m_group->title() : m_button->text()); }

 private:
  UINT Check() const {
    // Check boxes are asked for their full state first, because isChecked() is also true for a
    // partly checked box and would hide BST_INDETERMINATE.
    if (auto* box = qobject_cast<QCheckBox*>(m_button)) {
      switch (box->checkState()) {
        case Qt::Checked:
          return BST_CHECKED;
        case Qt::PartiallyChecked:
          return BST_INDETERMINATE;
        default:
          return BST_UNCHECKED;
      }
    }
    // Radio buttons end up here, and so do push buttons and group boxes, which report
    // BST_UNCHECKED.
    return m_button && m_button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
  }
  void SetCheck(UINT check) {
    // Kept for the click handler, which restores it on non-automatic buttons. Clicks themselves do
    // not update it.
    m_lastCheck = check;
    if (auto* box = qobject_cast<QCheckBox*>(m_button)) {
      // BST_INDETERMINATE on a two-state box becomes unchecked; passing Qt::PartiallyChecked on
      // would make Qt turn the box into a three-state one.
      box->setCheckState(check == BST_CHECKED                              ? Qt::Checked
                         : check == BST_INDETERMINATE && box->isTristate() ? Qt::PartiallyChecked
                                                                           : Qt::Unchecked);
    } else if (auto* radio = qobject_cast<QRadioButton*>(m_button)) {
      // While exclusivity is off, checking this button does not uncheck its neighbours either: the
      // message changes one button only. The former setting is put back afterwards so that clicks
      // work as before.
      const bool exclusive = radio->autoExclusive();
      radio->setAutoExclusive(false);  // lets a radio button be cleared by hand
      radio->setChecked(check == BST_CHECKED);
      radio->setAutoExclusive(exclusive);
    }
  }

  DWORD m_kind;
  QAbstractButton* m_button = nullptr;
  QGroupBox* m_group = nullptr;
  UINT m_lastCheck = BST_UNCHECKED;
};

// A single-line edit. Positions in its selection messages are byte offsets into the UTF-8 text,
// while QLineEdit counts characters, so EM_SETSEL and EM_GETSEL convert between the two.
class EditBackend : public ControlBackend {
 public:
  EditBackend(WindowState& s, QWidget* parent) : m_edit(new QLineEdit(parent)) {
    const HWND h = s.Handle();
    SetUpControlWidget(s, m_edit, true);
    m_edit->setFrame((s.style & WS_BORDER) || (s.exStyle & WS_EX_CLIENTEDGE));
    // The low two style bits hold the alignment; anything but centre and right is treated as left.
    const DWORD align = s.style & 0x3;
    m_edit->setAlignment((align == ES_CENTER  ? Qt::AlignHCenter
                          : align == ES_RIGHT ? Qt::AlignRight
                                              : Qt::AlignLeft) |
                         Qt::AlignVCenter);
    m_edit->setReadOnly(s.style & ES_READONLY);
    if (s.style & ES_PASSWORD) m_edit->setEchoMode(QLineEdit::Password);
    // The pattern also matches an empty text, so the user can clear the field.
    if (s.style & ES_NUMBER)
      m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_edit));
    m_edit->setMaxLength(32767);
    // Qt emits textChanged for typing and for setText alike, so text set by the program after
    // creation is reported to the parent too.
    QObject::connect(m_edit, &QLineEdit::textChanged, m_edit, [this, h] {
      if (m_quiet) return;
      if (WindowState* st = StateOf(h)) NotifyParentCommand(*st, EN_CHANGE);
    });
  }

  QWidget* Widget() const override { return m_edit; }

  bool Handle(WindowState& s, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    const QString text = m_edit->text();
    *result = 0;
    switch (message) {
      // Focus changes are answered here so that the parent receives the edit's own notification
      // codes.
      case WM_SETFOCUS:
        NotifyParentCommand(s, EN_SETFOCUS);
        return true;
      case WM_KILLFOCUS:
        NotifyParentCommand(s, EN_KILLFOCUS);
        return true;
      case EM_SETSEL: {
        // The cast through INT_PTR keeps the sign, so a start of -1 arrives as -1 and removes the
        // selection.
        const int from = static_cast<int>(static_cast<INT_PTR>(wParam));
        const int to = static_cast<int>(lParam);
        if (from < 0) {
          m_edit->deselect();
          return true;
        }
        // For the pair (0, -1) on "é1" this gives a = 0 and b = 2, the whole text.
        const int a = BytesToChars(text, from);
        const int b = BytesToChars(text, to);
        // The ends may come in either order: characters 5 and 2 select three characters from 2.
        m_edit->setSelection(std::min(a, b), std::abs(b - a));
        return true;
      }
      case EM_GETSEL: {
        // Without a selection both ends are the cursor position, so a caller sees an empty range
        // there.
        const int start = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
        const int end = m_edit->hasSelectedText() ? start + static_cast<int>(m_edit->selectedText().size()) : start;
        const auto a = static_cast<DWORD>(CharsToBytes(text, start));
        const auto b = static_cast<DWORD>(CharsToBytes(text, end));
        // Either pointer may be null. They receive the full 32-bit offsets, while the packed
        // result holds only the low 16 bits of each.
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
        *result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(a), static_cast<WORD>(b)));
        return true;
      }
      case EM_REPLACESEL:
        // Qt replaces the selected text, or inserts at the cursor when nothing is selected. The
        // length limit and the digits-only validator apply here as they do to typing.
        m_edit->insert(ToQ(reinterpret_cast<LPCTSTR>(lParam)));
        return true;
      case EM_LIMITTEXT:
        // Zero asks for the largest limit. The minimum is taken before the cast, so a huge wParam
        // cannot turn into a negative length. The limit counts characters, not bytes.
        m_edit->setMaxLength(wParam ? static_cast<int>(std::min<WPARAM>(wParam, 32767)) : 32767);
        return true;
      case EM_SETREADONLY:
        m_edit->setReadOnly(wParam != 0);
        *result = TRUE;
        return true;
      default:
        return false;
    }
  }

  void SetText(const CString& text) override { m_edit->setText(ToQ(text)); }
  CString Text() const override { return FromQ(m_edit->text()); }

  // No EN_CHANGE for the text a control is created with.
  void SetQuiet(bool quiet) { m_quiet = quiet; }

 private:
  QLineEdit* m_edit;
  bool m_quiet = false;
};

// A label that answers no messages itself. The low five style bits choose between text, frame and
// filled rectangle, and the higher bits add flags such as SS_CENTERIMAGE.
class StaticBackend : public ControlBackend {
 public:
  StaticBackend(WindowState& s, QWidget* parent) : m_label(new QLabel(parent)) {
    SetUpControlWidget(s, m_label, false);
    const DWORD kind = s.style & 0x1F;
    Qt::Alignment align = Qt::AlignTop;
    align |= kind == SS_CENTER ? Qt::AlignHCenter : kind == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    // The top flag has to be removed first, because Qt expects a single vertical alignment.
    if (s.style & SS_CENTERIMAGE) align = (align & ~Qt::AlignTop) | Qt::AlignVCenter;
    m_label->setAlignment(align);
    // Other kinds, such as SS_LEFTNOWORDWRAP, keep their text on one line.
    m_label->setWordWrap(kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
    // By default QLabel guesses the format, and a text such as "<b>x</b>" would lose its tags and
    // turn bold.
    m_label->setTextFormat(Qt::PlainText);
    const bool frame = kind == SS_BLACKFRAME || kind == SS_GRAYFRAME || kind == SS_WHITEFRAME || (s.style & WS_BORDER);
    if (kind == SS_ETCHEDFRAME) {
      m_label->setFrameStyle(QFrame::Box | QFrame::Sunken);
    } else if (frame) {
      m_label->setFrameStyle(QFrame::Box | QFrame::Plain);
      m_label->setLineWidth(1);
    } else if (s.style & SS_SUNKEN) {
      m_label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    }
    if (kind == SS_BLACKRECT || kind == SS_GRAYRECT || kind == SS_WHITERECT) {
      // A plain label does not paint its background, so the palette colour would not show without
      // this.
      m_label->setAutoFillBackground(true);
      QPalette p = m_label->palette();
      p.setColor(QPalette::Window, kind == SS_BLACKRECT ? Qt::black : kind == SS_GRAYRECT ? Qt::gray : Qt::white);
      m_label->setPalette(p);
    }
  }

  QWidget* Widget() const override { return m_label; }
  bool Handle(WindowState&, UINT, WPARAM, LPARAM, LRESULT*) override { return false; }
  void SetText(const CString& text) override { m_label->setText(ToQ(text)); }
  CString Text() const override { return FromQ(m_label->text()); }
  void OverlayChanged() override {}

 private:
  QLabel* m_label;
};

}  // namespace

std::unique_ptr<ControlBackend> CreateButtonBackend(WindowState& s, QWidget* parent) {
  auto button = std::make_unique<ButtonBackend>(s, parent);
  button->SetText(s.text);
  return button;
}

std::unique_ptr<ControlBackend> CreateEditBackend(WindowState& s, QWidget* parent) {
  auto edit = std::make_unique<EditBackend>(s, parent);
  // The constructor has already connected textChanged, so the first SetText must stand between the
  // two SetQuiet calls.
  edit->SetQuiet(true);
  edit->SetText(s.text);
  edit->SetQuiet(false);
  return edit;
}

std::unique_ptr<ControlBackend> CreateStaticBackend(WindowState& s, QWidget* parent) {
  auto label = std::make_unique<StaticBackend>(s, parent);
  label->SetText(s.text);
  return label;
}

}  // namespace mensura::ui::detail

// Control objects: thin faces over messages to their window.

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, "Button", caption, style | WS_CHILD, rect, parent, id);
}
int CButton::GetCheck() const { return static_cast<int>(mensura::ui::detail::SendQuery(this, BM_GETCHECK)); }
void CButton::SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, "Edit", "", style | WS_CHILD, rect, parent, id);
}
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
  // The start is widened with its sign, the counterpart of the cast in the EM_SETSEL handler. Both
  // positions are byte offsets.
  SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(nStartChar)), nEndChar);
}
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  // Both start at zero, so the caller gets an empty range at the start if nothing answers the
  // message.
  DWORD a = 0;
  DWORD b = 0;
  mensura::ui::detail::SendQuery(this, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  nStartChar = static_cast<int>(a);
  nEndChar = static_cast<int>(b);
}
void CEdit::ReplaceSel(LPCTSTR text, BOOL bCanUndo) {
  // A null text is sent as an empty one, which deletes the selection.
  SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(text ? text : ""));
}
void CEdit::SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
  return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)));
}

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, "Static", text, style | WS_CHILD, rect, parent, id);
}
