// "自动识别" (extended export only): the whole grid of circles of the target
// found in the image at once. A small dialog asks for the columns, rows and
// pitch; the grid found gives every record its search region and world
// point, replacing the records there were (after asking), and the centres
// are then found as "获取圆心" finds them. Escape, a cancel or a grid not
// wholly found changes nothing.
#include <mensura/calibration.h>
#include <mensura/dialog/calibration_dlg.h>
#include <mensura/dialog/calibration_ids.h>
#include <mensura/korvocommon.h>
#include <mensura/korvovis/grid_detect.h>
#include <mensura/platform/number_text.h>

#include <cmath>
#include <string>

namespace {

constexpr char kNoImage[] = "请先加载图片";
constexpr char kBadGrid[] = "列数和行数须为 2 到 10000 的整数，间距须为正数";
// The largest side of a grid the dialog takes (the detector's own limit).
constexpr int kMaxSide = 10000;

std::string Number(double v) {
  char text[32];
  mensura::core::WriteGeneral(text, sizeof text, v, 6);  // "%g"
  return text;
}

bool ParseWhole(const CString& text, int& out) {
  const char* end = nullptr;
  const long v = mensura::core::ReadLong(text.GetString(), &end);  // beyond long: saturated, so too large
  while (end != nullptr && *end == ' ') ++end;
  if (end == text.GetString() || *end != '\0' || v < 2 || v > kMaxSide) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParsePitch(const CString& text, double& out) {
  const char* end = nullptr;
  bool outOfRange = false;
  const double v = mensura::core::ReadDouble(text.GetString(), &end, &outOfRange);
  while (end != nullptr && *end == ' ') ++end;
  if (end == text.GetString() || *end != '\0' || outOfRange || !std::isfinite(v) || !(v > 0)) return false;
  out = v;
  return true;
}

// Template 356: columns, rows, the pitch along world x and along world y
// (empty: the same as along x).
class CGridDetectDlg : public CDialog {
 public:
  explicit CGridDetectDlg(CWnd* parent) : CDialog(IDD_GRID_DETECT, parent) {}

  int m_columns = 7, m_rows = 5;
  double m_pitchX = 10, m_pitchY = 10;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_GRID_COLUMNS, std::to_string(m_columns).c_str());
    SetDlgItemText(IDC_GRID_ROWS, std::to_string(m_rows).c_str());
    SetDlgItemText(IDC_GRID_PITCH_X, Number(m_pitchX).c_str());
    SetDlgItemText(IDC_GRID_PITCH_Y, Number(m_pitchY).c_str());
    return TRUE;
  }
  // A value that is no grid keeps the dialog open, with a message.
  void OnOK() override {
    CString columns, rows, px, py;
    GetDlgItemText(IDC_GRID_COLUMNS, columns);
    GetDlgItemText(IDC_GRID_ROWS, rows);
    GetDlgItemText(IDC_GRID_PITCH_X, px);
    GetDlgItemText(IDC_GRID_PITCH_Y, py);
    int c = 0, r = 0;
    double x = 0, y = 0;
    if (py.IsEmpty()) py = px;
    if (!ParseWhole(columns, c) || !ParseWhole(rows, r) || !ParsePitch(px, x) || !ParsePitch(py, y)) {
      AfxMessageBox(kBadGrid, MB_OK | MB_ICONWARNING);
      return;
    }
    m_columns = c;
    m_rows = r;
    m_pitchX = x;
    m_pitchY = y;
    EndDialog(IDOK);
  }
};

// Why no grid was found, in the dialog's language: what the detector saw.
std::string NotFound(int columns, int rows, const mensura::vision::GridResult& r) {
  std::string text = "未找到完整的 " + std::to_string(columns) + " × " + std::to_string(rows) + " 圆点阵列";
  if (r.candidates == 0) return text + "：图像中没有可用的圆";
  text += "：找到 " + std::to_string(r.candidates) + " 个候选圆";
  if (r.bestCircles > 0)
    text += "，最大的点阵为 " + std::to_string(r.bestColumns) + " × " + std::to_string(r.bestRows) + "（" +
            std::to_string(r.bestCircles) + " 个圆）";
  return text;
}

}  // namespace

void CCalibrationDlg::CreateAutoDetectButton() {
  // One step of the button column below "导入记录" (88 + 17 dialog units).
  CRect rect(426, 105, 461, 118);
  MapDialogRect(&rect);
  m_autoDetectButton.Create("自动识别", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, rect, this,
                            IDC_AUTO_DETECT);
}

void CCalibrationDlg::OnAutoDetect() {
  StorePendingCellEdit();
  if (m_pView == nullptr || m_pDoc == nullptr || m_pSet == nullptr) return;
  if (m_pImage == nullptr || m_pImage->ImageBitCount() == 0) {
    AfxMessageBox(kNoImage, MB_OK | MB_ICONWARNING);
    return;
  }
  CGridDetectDlg ask(this);
  ask.m_columns = m_gridColumns;
  ask.m_rows = m_gridRows;
  ask.m_pitchX = m_gridPitchX;
  ask.m_pitchY = m_gridPitchY;
  if (ask.DoModal() != IDOK) return;
  m_gridColumns = ask.m_columns;
  m_gridRows = ask.m_rows;
  m_gridPitchX = ask.m_pitchX;
  m_gridPitchY = ask.m_pitchY;

  const mensura::vision::GridResult grid =
      mensura::vision::FindCircleGrid(*m_pImage, {ask.m_columns, ask.m_rows, ask.m_pitchX, ask.m_pitchY});
  if (!grid.found) {
    AfxMessageBox(NotFound(ask.m_columns, ask.m_rows, grid).c_str(), MB_OK | MB_ICONWARNING);
    return;
  }
  const int existing = m_pSet->GetItemCount();
  if (existing > 0) {
    const std::string question = "识别出 " + std::to_string(grid.circles.size()) + " 个圆，将替换现有的 " +
                                 std::to_string(existing) + " 条记录，是否继续？";
    if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  }

  // The old records go with their regions (the document drops their links).
  for (int i = existing - 1; i >= 0; --i) {
    if (CGraphicsObj* region = m_pSet->GetItems()[static_cast<size_t>(i)]->pRegion) m_pDoc->Remove(region);
    m_pSet->DeleteItem(i);
  }
  for (const mensura::vision::GridCircle& c : grid.circles) {
    const CRect rect(c.left, c.top, c.right, c.bottom);
    CalibrationItem record;
    record.dWorldX = c.worldX;
    record.dWorldY = c.worldY;
    record.pRegion = AddRegion(rect);
    m_pSet->AddItem(record);
    m_pSet->m_vecCalibrationItems.back()->rcRegion = rect;  // AddItem leaves it empty
  }
  m_session.ClearRows();
  SyncSession();
  RefreshList();
  OnGetCircleCenter();
}
