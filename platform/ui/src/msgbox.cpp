/*
 * Answers a message box request, from the installed test sink if there is one and otherwise with a
 * modal QMessageBox. One table of button and answer pairs, chosen from nType, drives the buttons
 * shown, the default, the button that stands for closing, and the way back from Qt's result to a
 * Win32 answer. The translated texts are in place before the box is built and stay until it is
 * gone.
 */
#include "mensura/platform/msgbox.h"

#include <QMessageBox>
#include <QPushButton>

#include "mensura/platform/winapp.h"
#include "modal.h"
#include "platform_texts.h"
#include "seams_internal.h"
#include "window_state.h"

using namespace mensura::ui::detail;

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
  // Asked before EnsureApplication, so an answer from the sink needs no application made here.
  if (mensura::ui::test::MessageBoxSink* sink = CurrentMessageBoxSink()) return sink->Answer(lpszText, nType);
  if (!mensura::ui::EnsureApplication()) return IDCANCEL;

  struct Choice {
    QMessageBox::StandardButton button;
    int answer;
  };
  std::vector<Choice> choices;
  // The low four bits pick the buttons and the next four the icon: 0x24 gives 4, MB_YESNO, here
  // and 0x20, MB_ICONQUESTION, below.
  switch (nType & 0x0F) {
    case MB_OKCANCEL:
      choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_ABORTRETRYIGNORE:
      choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO:
      choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
      break;
    case MB_RETRYCANCEL:
      choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    default:
      choices = {{QMessageBox::Ok, IDOK}};
      break;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (nType & 0xF0) {
    case MB_ICONHAND:
      icon = QMessageBox::Critical;
      break;
    case MB_ICONQUESTION:
      icon = QMessageBox::Question;
      break;
    case MB_ICONEXCLAMATION:
      icon = QMessageBox::Warning;
      break;
    case MB_ICONASTERISK:
      icon = QMessageBox::Information;
      break;
    default:
      break;
  }
  // The standard buttons' texts ("OK", "Cancel") in the module's language.
  PlatformTextsScope texts;
  QMessageBox box;
  box.setIcon(icon);
  box.setText(ToQ(lpszText));
  box.setWindowTitle(
      ToQ(AfxGetApp()->m_pszAppName && *AfxGetApp()->m_pszAppName ? AfxGetApp()->m_pszAppName : "Mensura"));
  QMessageBox::StandardButtons buttons;
  for (const Choice& c : choices) buttons |= c.button;
  box.setStandardButtons(buttons);
  box.setDefaultButton(choices.front().button);
  // Closing the box: cancel where there is one, else the only/first button.
  QMessageBox::StandardButton escape = choices.front().button;
  for (const Choice& c : choices)
    if (c.answer == IDCANCEL) escape = c.button;
  box.setEscapeButton(escape);
  int result;
  {
    ModalScope scope([&box] { box.reject(); });
    result = box.exec();
  }
  // A result that matches no listed button falls through to the escape button's answer, so a
  // rejected MB_OKCANCEL box gives IDCANCEL.
  for (const Choice& c : choices)
    if (c.button == result) return c.answer;
  for (const Choice& c : choices)
    if (c.button == escape) return c.answer;
  return IDCANCEL;
}
