// The dialog storm (dialog_storm.h).
//
// A round opens CCalibrationDlg on the set and sends its events from inside
// the dialog's modal loop, a batch at a time: after each batch the loop runs
// on (paints, posted messages) and the next batch follows, until an event
// ends the dialog. File dialogs are answered through the window layer's
// seams with real files (the target image, record files, a file that is no
// image, a file that does not exist, or a cancel), message boxes by a sink.
#include "dialog_storm.h"

#include <mensura/calibration.h>
#include <mensura/dialog.h>
#include <mensura/dialog/calibration_ids.h>
#include <mensura/korvocommon.h>
#include <mensura/platform/test_seams.h>
#include <mensura/platform/ui_qt.h>
#include <mensura/platform_ui.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>

#include "archive_bytes.h"
#include "bmp_writer.h"
#include "scratch_folder.h"
#include "test_support.h"
#include "view_storm.h"

namespace mensura::test {

namespace {

namespace seams = mensura::ui::test;

// The target: a 3 x 3 grid of dark discs of radius 20 on a 480 x 360 image,
// pitch 160 x 120, the first centred at (80, 60); world pitch 10 mm.
constexpr int kImageWidth = 480, kImageHeight = 360, kDiscRadius = 20;
CPoint DiscCentre(int i) { return CPoint(80 + 160 * (i % 3), 60 + 120 * (i / 3)); }

struct StormFiles {
  std::string image, records, oddRecords, notAnImage, missing;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

StormFiles MakeFiles() {
  auto in = [](const char* name) { return mensura::test::ScratchPath("mensura_storm", name); };
  StormFiles f{in("target.bmp"), in("target.txt"), in("odd.txt"), in("not_an_image.bmp"), in("missing.bmp")};
  std::vector<std::uint8_t> grey(static_cast<size_t>(kImageWidth) * kImageHeight, 220);
  for (int i = 0; i < 9; ++i) {
    const CPoint c = DiscCentre(i);
    for (int y = c.y - kDiscRadius - 1; y <= c.y + kDiscRadius + 1; ++y)
      for (int x = c.x - kDiscRadius - 1; x <= c.x + kDiscRadius + 1; ++x) {
        // The disc's share of the pixel, from 4 x 4 samples.
        int inside = 0;
        for (int s = 0; s < 16; ++s) {
          const double px = x - 0.375 + 0.25 * (s % 4) - c.x, py = y - 0.375 + 0.25 * (s / 4) - c.y;
          inside += px * px + py * py <= kDiscRadius * kDiscRadius;
        }
        grey[static_cast<size_t>(y) * kImageWidth + x] = static_cast<std::uint8_t>(220 - (190 * inside) / 16);
      }
  }
  WriteFile(f.image, GreyBmp(kImageWidth, kImageHeight, grey));
  std::string records;
  for (int i = 0; i < 9; ++i) {
    const CPoint c = DiscCentre(i);
    records += std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(10 * (i % 3)) + " " +
               std::to_string(-10 * (i / 3)) + "\n";
  }
  WriteFile(f.records, records);
  // What the dialog's lenient import meets in files not made for it.
  WriteFile(f.oddRecords, "px py wx wy\n12 34\nabc def 1 2\n1e400 5 -1e400 7\n标定 1 2 3\n" + std::string(1500, 'x') +
                              "\n100 200 3 4 extra words\n-2147483649 2147483648 nan inf\n\r\n");
  WriteFile(f.notAnImage, "BM this is no bitmap at all");
  std::filesystem::remove(f.missing);
  return f;
}

void AddRecord(CalibrationSet& set, int i) {
  const CPoint c = DiscCentre(i);
  CalibrationItem item;
  item.dWorldX = 10.0 * (i % 3);
  item.dWorldY = -10.0 * (i / 3);
  item.rcRegion = CRect(c.x - 40, c.y - 40, c.x + 40, c.y + 40);
  set.AddItem(item);
}

// Texts an operator might type into a cell or a field.
const char* const kTexts[] = {"0",
                              "12",
                              "-7",
                              "3.25",
                              "1e308",
                              "1e400",
                              "-1e400",
                              "nan",
                              "inf",
                              "abc",
                              "12abc",
                              " 5 ",
                              "标定",
                              "世界X 3",
                              "",
                              "0x1F",
                              "1,5",
                              "-0",
                              "99999999999",
                              "-2147483649",
                              "2147483647",
                              "1e-9",
                              "12345678901234567890.5"};

std::string Text(const CPoint& p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

bool SameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The archive of the set, loaded again, holds what the set holds.
std::vector<std::string> ArchiveProblems(CalibrationSet& set) {
  std::vector<std::string> out;
  try {
    CalibrationSet loaded;
    mensura::test::LoadBytes(loaded, mensura::test::StoreBytes(set));
    if (loaded.GetItemCount() != set.GetItemCount())
      out.push_back("the archive holds " + std::to_string(loaded.GetItemCount()) + " records of " +
                    std::to_string(set.GetItemCount()));
    else
      for (int i = 0; i < set.GetItemCount(); ++i) {
        const CalibrationItem& a = *set.m_vecCalibrationItems[static_cast<size_t>(i)];
        const CalibrationItem& b = *loaded.m_vecCalibrationItems[static_cast<size_t>(i)];
        if (a.ptPixel != b.ptPixel || !SameDouble(a.dWorldX, b.dWorldX) || !SameDouble(a.dWorldY, b.dWorldY)) {
          out.push_back("record " + std::to_string(i) + " comes back from the archive changed");
          break;
        }
      }
    if (loaded.m_strName != set.m_strName) out.push_back("the name comes back from the archive changed");
  } catch (const CException& e) {
    out.push_back(std::string("the set cannot be archived: ") + e.GetMessage().GetString());
  }
  return out;
}

// One round: the dialog open on the set until an event ends it.
class Round {
 public:
  Round(CCalibrationDlg& dlg, CalibrationSet& set, const StormFiles& files, std::uint32_t seed, long budget,
        DialogStormResult& result, seams::MessageBoxSink& boxes, const std::function<void(const std::string&)>& trace)
      : m_dlg(dlg),
        m_set(set),
        m_files(files),
        m_random(seed),
        m_budget(budget),
        m_result(result),
        m_boxes(boxes),
        m_trace(trace) {}

  // Runs inside the modal loop: a batch of events, then the next batch
  // from the loop, until the round ends.
  void Batch() {
    if (!m_started) {
      m_started = true;
      QWidget* w = mensura::ui::WidgetOf(&m_dlg);
      w->activateWindow();
      (void)QTest::qWaitForWindowActive(w);
      m_emptyOnOpen = m_dlg.m_listRecords.GetItemCount() == 0 && m_set.GetItemCount() < 3;
      if (m_dlg.m_pView != nullptr) {
        m_storm = std::make_unique<ViewStorm>(m_dlg.m_pView, m_random());
        m_storm->trace = m_trace;
      }
    }
    // Called again after an event that may have ended the dialog: it did
    // not (Enter on another button, a field "确定" refused), so go on.
    m_ending = false;
    for (int i = 0; i < 20 && !m_ending; ++i) {
      if (m_sent >= m_budget) {
        End();
        break;
      }
      const DialogState before = State();
      const bool armed = m_dlg.m_extensions.autoDetect && seams::PendingModalActions() == 0;
      if (armed) seams::RunInNextModalLoop([this] { AnswerGridDialog(); });
      Event();
      if (armed) seams::WithdrawModalActions();  // no grid dialog opened: the answer is not kept
      // A key sent to the view can press a focused button of the dialog
      // ("获取圆心" marks every centre again, "自动识别" replaces the
      // records), and an event in the view ends a cell edit (the extended
      // dialog then draws its residuals anew): the document changed by the
      // dialog's hand, and the bounds start again from here.
      if (m_storm && State() != before) m_storm->Rebase();
      // Traced, the checks follow every event, so that a finding names it.
      if (m_trace) Check();
      ++m_sent;
      ++m_result.events;
    }
    Check();
    // The next batch comes from the loop; when the dialog has ended the loop
    // no longer runs and the round's context takes the call away with it.
    // After an ending event the loop is given time to stop first.
    QTimer::singleShot(m_ending ? 20 : 0, &m_context, [this] { Batch(); });
  }

  long Sent() const { return m_sent; }

 private:
  // What shows that the dialog, not the view, acted on an event.
  struct DialogState {
    int records = 0;
    long keys = 0;
    bool editing = false;
    bool operator!=(const DialogState& o) const {
      return records != o.records || keys != o.keys || editing != o.editing;
    }
  };
  DialogState State() const {
    CWnd* edit = m_dlg.GetDlgItem(IDC_CELL_EDIT);
    return {m_set.GetItemCount(), m_storm ? m_storm->Tally().keys + m_storm->Tally().chars : 0,
            edit != nullptr && edit->IsWindowVisible()};
  }

 public:
  // After the dialog: its view is gone, and with it the buttons held over it.
  void Finish() {
    m_storm.reset();
    ViewInput::ForgetHeldButtons();
  }

 private:
  int Below(int n) { return static_cast<int>(m_random() % static_cast<std::uint32_t>(n)); }
  void Note(const std::string& line) {
    if (m_trace) m_trace(line);
  }

  std::optional<std::string> AnyFile(int imageShare) {
    const int r = Below(100);
    if (r < imageShare) return m_files.image;
    if (r < imageShare + 15) return m_files.records;
    if (r < imageShare + 30) return m_files.oddRecords;
    if (r < imageShare + 40) return m_files.notAnImage;
    if (r < imageShare + 50) return m_files.missing;
    return std::nullopt;
  }

  void Click(int id) {
    CWnd* button = seams::ChildById(&m_dlg, id);
    if (button == nullptr) return;
    QTest::mouseClick(mensura::ui::WidgetOf(button), Qt::LeftButton);
  }

  void ClickCell() {
    const int rows = m_dlg.m_listRecords.GetItemCount();
    const int row = rows > 0 ? Below(rows + 1) : 0, col = Below(5);
    const int m = Below(6);
    const Qt::KeyboardModifiers mods = m == 0 ? Qt::ControlModifier : m == 1 ? Qt::ShiftModifier : Qt::NoModifier;
    auto* table = qobject_cast<QTableView*>(mensura::ui::WidgetOf(&m_dlg.m_listRecords));
    if (table == nullptr) return;
    CRect cell;
    CPoint at;
    if (row < rows && m_dlg.m_listRecords.GetSubItemRect(row, col, col == 0 ? LVIR_LABEL : LVIR_BOUNDS, cell)) {
      at = cell.CenterPoint();
    } else {
      // Below the last row: where no record is.
      CRect client;
      m_dlg.m_listRecords.GetClientRect(&client);
      at = CPoint(client.left + Below(std::max(1, static_cast<int>(client.Width()))), client.bottom - 3);
    }
    ++m_result.cellClicks;
    Note("click cell " + std::to_string(row) + ", " + std::to_string(col) + " at " + Text(at));
    const QPoint inViewport = mensura::ui::ClientToWidget(&m_dlg.m_listRecords, at) - table->viewport()->pos();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, mods, inViewport);
  }

  void TypeInto(CWnd* wnd, const std::string& text) {
    QWidget* w = mensura::ui::WidgetOf(wnd);
    if (w == nullptr) return;
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    // QTest types Latin-1 only; other characters come as an input method
    // delivers them, a key event carrying the text.
    for (const QChar c : QString::fromUtf8(text.c_str())) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(w, c.toLatin1());
      } else {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
      }
    }
  }

  std::string RandomText() {
    if (Below(4) == 0) {
      std::string digits = Below(2) ? "-" : "";
      for (int n = 1 + Below(25); n > 0; --n) digits += static_cast<char>('0' + Below(10));
      if (Below(2)) digits += "." + std::to_string(Below(1000));
      return digits;
    }
    return kTexts[Below(static_cast<int>(std::size(kTexts)))];
  }

  void End() {
    m_ending = true;
    // Past the budget a refused "确定" is not tried for ever.
    const int r = m_sent >= m_budget && ++m_endings > 2 ? 9 : Below(10);
    if (r < 6) {
      Note("确定");
      ConfirmAnswer();
      Click(IDC_CONFIRM);
    } else if (r < 8) {
      Note("escape");
      QTest::keyClick(mensura::ui::WidgetOf(&m_dlg), Qt::Key_Escape);
    } else {
      Note("close box");
      m_dlg.SendMessage(WM_CLOSE, 0, 0);
    }
  }

  // The extended dialog may warn before it confirms: the warning is
  // answered "确定" (confirm anyway) or "取消" (back to the dialog).
  void ConfirmAnswer() {
    if (!m_dlg.m_extensions.warn) return;
    const bool back = Below(3) == 0;
    Note(back ? "a warning is answered 取消" : "a warning is answered 确定");
    m_boxes.QueueAnswer(back ? IDCANCEL : IDOK);
  }

  // "自动识别" opens a grid dialog, which gets the target's grid (3 x 3,
  // pitch 10) most of the time, else any text, and is confirmed or
  // escaped. Any event may open it (a key presses the focused button), so
  // the answer waits before every event of a round that has the button.
  void AnswerGridDialog() {
    CWnd* ask = seams::ActiveModalDialog();
    if (ask == nullptr || ask == &m_dlg) return;
    const bool plate = Below(4) != 0;
    const int fields[] = {IDC_GRID_COLUMNS, IDC_GRID_ROWS, IDC_GRID_PITCH_X, IDC_GRID_PITCH_Y};
    const char* const grid[] = {"3", "3", "10", ""};
    for (int f = 0; f < 4; ++f)
      if (CWnd* field = ask->GetDlgItem(fields[f])) field->SetWindowText(plate ? grid[f] : RandomText().c_str());
    QWidget* widget = mensura::ui::WidgetOf(ask);
    if (Below(6) == 0) {
      Note("grid dialog: escape");
      QTest::keyClick(widget, Qt::Key_Escape);
      return;
    }
    Note(plate ? "grid dialog: 3 x 3, pitch 10" : "grid dialog: any text");
    if (CWnd* ok = seams::ChildById(ask, IDOK)) QTest::mouseClick(mensura::ui::WidgetOf(ok), Qt::LeftButton);
    // Values that are no grid keep it open: it is escaped then (the timer
    // goes with the dialog when it has closed).
    QTimer::singleShot(0, widget, [widget] { QTest::keyClick(widget, Qt::Key_Escape); });
  }

  // The question whether the grid found replaces the records is answered
  // either way.
  void AutoDetect() {
    if (seams::ChildById(&m_dlg, IDC_AUTO_DETECT) == nullptr) return;
    ++m_result.detections;
    const bool replace = Below(3) != 0;
    Note(replace ? "replace the records: 是" : "replace the records: 否");
    m_boxes.QueueAnswer(replace ? IDYES : IDNO);
    Click(IDC_AUTO_DETECT);
  }

  void Event() {
    // Whatever opens a file dialog finds an answer waiting: a shown one
    // would wait for a person.
    if (!seams::FileDialogAnswerPending()) seams::AnswerNextFileDialog(AnyFile(20));
    const int r = Below(1000);
    if (r < 450 && m_storm) {
      ++m_result.viewEvents;
      m_storm->Step();
      return;
    }
    if (r < 560) {
      // "自动识别" is there in the extended rounds that ask for it.
      static constexpr int kButtons[] = {IDC_LOAD_IMAGE,     IDC_SELECT_REGION, IDC_GET_CIRCLE_CENTER, IDC_ADD_RECORD,
                                         IDC_IMPORT_RECORDS, IDC_DELETE_RECORD, IDC_NUMERIC_CHECK,     IDC_AUTO_DETECT};
      const int id = kButtons[Below(static_cast<int>(std::size(kButtons)))];
      if (id == IDC_LOAD_IMAGE || id == IDC_IMPORT_RECORDS) {
        seams::WithdrawFileDialogAnswer();
        seams::AnswerNextFileDialog(id == IDC_LOAD_IMAGE ? AnyFile(50) : AnyFile(0));
      }
      // Imports stop growing the set once it is large; the host would.
      if (id == IDC_IMPORT_RECORDS && m_set.GetItemCount() > 120) return;
      Note("button " + std::to_string(id));
      ++m_result.buttons;
      if (id == IDC_AUTO_DETECT)
        AutoDetect();
      else
        Click(id);
      if (!seams::FileDialogAnswerPending()) ++m_result.fileDialogs;
    } else if (r < 680) {
      ClickCell();
    } else if (r < 800) {
      // A cell clicked opens the editor over it (unless it is a number or
      // no cell), and the typing follows at once: any event in the view
      // takes the focus and so ends the edit.
      CWnd* edit = m_dlg.GetDlgItem(IDC_CELL_EDIT);
      if (edit != nullptr && !edit->IsWindowVisible()) ClickCell();
      if (edit != nullptr && edit->IsWindowVisible()) {
        const std::string text = RandomText();
        Note("cell text \"" + text + "\"");
        ++m_result.cellTexts;
        TypeInto(edit, text);
        const int after = Below(10);
        if (after < 3) {
          QTest::keyClick(mensura::ui::WidgetOf(edit), Qt::Key_Tab);
        } else if (after < 4) {
          // Enter presses the default button: the round may end here.
          Note("enter in the cell");
          QTest::keyClick(mensura::ui::WidgetOf(edit), Qt::Key_Return);
          m_ending = true;
        } else if (after < 7) {
          ClickCell();
        }
      }
    } else if (r < 850) {
      const int id = Below(2) ? IDC_CALIBRATION_NAME : IDC_NUMERIC_VALUE;
      const std::string text = RandomText();
      ++m_result.fieldTexts;
      Note("field " + std::to_string(id) + " \"" + text + "\"");
      if (CWnd* field = m_dlg.GetDlgItem(id)) TypeInto(field, text);
    } else if (r < 880) {
      static constexpr Qt::Key kKeys[] = {Qt::Key_Tab,    Qt::Key_Space, Qt::Key_Up,  Qt::Key_Down,
                                          Qt::Key_Delete, Qt::Key_Home,  Qt::Key_End, Qt::Key_A};
      const Qt::Key key = kKeys[Below(static_cast<int>(std::size(kKeys)))];
      QWidget* focus = QApplication::focusWidget();
      QWidget* target = focus != nullptr && mensura::ui::WidgetOf(&m_dlg)->isAncestorOf(focus)
                            ? focus
                            : mensura::ui::WidgetOf(&m_dlg);
      ++m_result.keys;
      Note("dialog key " + std::to_string(key));
      QTest::keyClick(target, key);
      // Space on a focused button presses it.
      if (key == Qt::Key_Space) m_ending = true;
    } else if (r < 895) {
      ++m_result.grabs;
      Note("grab the dialog");
      QApplication::processEvents();
      (void)mensura::ui::WidgetOf(&m_dlg)->grab();
    } else if (r < 897) {
      End();
    } else if (m_storm) {
      ++m_result.viewEvents;
      m_storm->Step();
      return;
    }
    // The dialog changed the document itself (regions, centres, an image and
    // its zoom): the storm's bounds start again from here.
    if (m_storm) m_storm->Rebase();
  }

  void Check() {
    auto problem = [&](const std::string& what) {
      m_result.problems.push_back("round " + std::to_string(m_result.rounds + 1) + ", event " +
                                  std::to_string(m_result.events) + ": " + what);
      Note("found: " + what);
    };
    if (m_storm)
      for (const std::string& line : m_storm->Violations()) problem(line);
    if (m_dlg.m_pDoc != nullptr)
      for (size_t i = 0; i < m_set.m_vecCalibrationItems.size(); ++i) {
        const CGraphicsObj* region = m_set.m_vecCalibrationItems[i]->pRegion;
        if (region != nullptr && !m_dlg.m_pDoc->ContainsObject(region))
          problem("record " + std::to_string(i) + " links a region the document does not hold");
      }
    if (m_dlg.m_listRecords.GetItemCount() > 0) m_emptyOnOpen = false;
    if (m_dlg.m_listRecords.GetItemCount() != m_set.GetItemCount() && !m_emptyOnOpen)
      problem("the list shows " + std::to_string(m_dlg.m_listRecords.GetItemCount()) + " rows for " +
              std::to_string(m_set.GetItemCount()) + " records");
    // What a row shows is what its record holds.
    const int rows = std::min(m_dlg.m_listRecords.GetItemCount(), m_set.GetItemCount());
    for (int i = 0; i < rows; ++i) {
      const CalibrationItem& item = *m_set.m_vecCalibrationItems[static_cast<size_t>(i)];
      auto cell = [&](int col) { return m_dlg.m_listRecords.GetItemText(i, col).str(); };
      const bool pixels = std::atoi(cell(1).c_str()) == item.ptPixel.x && std::atoi(cell(2).c_str()) == item.ptPixel.y;
      if (!pixels || !ShowsWorld(cell(3), item.dWorldX) || !ShowsWorld(cell(4), item.dWorldY)) {
        problem("row " + std::to_string(i) + " shows " + cell(1) + ", " + cell(2) + ", " + cell(3) + ", " + cell(4) +
                " for a record of " + std::to_string(item.ptPixel.x) + ", " + std::to_string(item.ptPixel.y) + ", " +
                std::to_string(item.dWorldX) + ", " + std::to_string(item.dWorldY));
        break;
      }
    }
  }

  // A world value shown with four decimals ("%0.4f").
  static bool ShowsWorld(const std::string& shown, double v) {
    const double read = std::atof(shown.c_str());
    if (!std::isfinite(v)) return std::isnan(v) ? std::isnan(read) : read == v;
    return std::fabs(read - v) <= 0.5e-4 + 1e-12 * std::fabs(v);
  }

  CCalibrationDlg& m_dlg;
  CalibrationSet& m_set;
  const StormFiles& m_files;
  std::mt19937 m_random;
  long m_budget;
  DialogStormResult& m_result;
  seams::MessageBoxSink& m_boxes;
  const std::function<void(const std::string&)>& m_trace;
  std::unique_ptr<ViewStorm> m_storm;
  QObject m_context;
  long m_sent = 0;
  bool m_started = false;
  bool m_ending = false;
  int m_endings = 0;
  // A dialog opened on one or two records says there are too few points and
  // leaves its list empty until something rebuilds it.
  bool m_emptyOnOpen = false;
};

}  // namespace

DialogStormResult RunDialogStorm(long events, std::uint32_t seed,
                                 const std::function<void(const std::string&)>& trace) {
  EnsureGuiEnvironment();
  DialogStormResult result;
  const StormFiles files = MakeFiles();
  seams::MessageBoxSink boxes;
  seams::SetModalTimeout(120000);
  std::mt19937 random(seed);

  CalibrationSet set;
  set.m_strImagePath = files.image.c_str();
  for (int i = 0; i < 9; ++i) AddRecord(set, i);

  while (result.events < events) {
    // The host keeps the set to a size an operator works with, and most
    // rounds start on the target image again.
    while (set.GetItemCount() > 60) set.DeleteItem(set.GetItemCount() - 1);
    if (random() % 5 != 0) set.m_strImagePath = files.image.c_str();

    const long budget = std::min<long>(events - result.events, 20 + static_cast<long>(random() % 1500));
    CCalibrationDlg dlg;
    dlg.m_pSet = &set;
    // Half the rounds open the extended dialog, with any of its options.
    if (random() % 2 == 0) {
      static constexpr double kRmsLimits[] = {0, 1e-9, 0.02, 5, -1};
      CCalibrationDlg::Extensions& x = dlg.m_extensions;
      x.subPixel = random() % 2 == 0;
      x.residuals = random() % 4 != 0;
      x.warn = random() % 4 != 0;
      x.maxRmsWorld = kRmsLimits[random() % std::size(kRmsLimits)];
      x.autoDetect = random() % 4 != 0;
      if (!(x.maxRmsWorld > 0)) x.maxRmsWorld = 0;  // as the export takes it
      ++result.extendedRounds;
    }
    INT_PTR answer = 0;
    {
      Round round(dlg, set, files, random(), budget, result, boxes, trace);
      seams::RunInNextModalLoop([&round] { round.Batch(); });
      answer = dlg.DoModal();
      round.Finish();
    }
    seams::WithdrawModalActions();
    seams::WithdrawFileDialogAnswer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ++result.rounds;
    if (answer == IDOK) ++result.confirmed;

    auto problem = [&](const std::string& what) {
      result.problems.push_back("after round " + std::to_string(result.rounds) + ": " + what);
    };
    if (answer != IDOK && answer != IDCANCEL) problem("the dialog ended with " + std::to_string(answer));
    for (size_t i = 0; i < set.m_vecCalibrationItems.size(); ++i)
      if (set.m_vecCalibrationItems[i]->pRegion != nullptr)
        problem("record " + std::to_string(i) + " still links a region of the closed dialog");
    for (const std::string& line : ArchiveProblems(set)) problem(line);
    if (!result.problems.empty()) break;
  }
  seams::SetModalTimeout(0);
  result.messageBoxes = static_cast<long>(boxes.Calls().size());
  return result;
}

}  // namespace mensura::test
