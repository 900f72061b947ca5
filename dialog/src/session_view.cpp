// The dialog as a view over its calibration session: the rows follow the
// set's records, and the extended export's residuals, outlier marks and
// confirmation warning come from the session's estimate.
#include <mensura/calibration/calibration_set.h>
#include <mensura/dialog/calibration_dlg.h>
#include <mensura/korvocommon/graphics_doc.h>
#include <mensura/korvocommon/graphics_obj.h>
#include <mensura/korvocommon/graphics_view.h>
#include <mensura/platform/number_text.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kResidualColor = 0x00C000;  // green
constexpr COLORREF kOutlierColor = 0xFF00FF;   // magenta, apart from the red centres
constexpr int kResidualColumn = 5;
constexpr size_t kNamedAtMost = 8;

int Round(double v) { return static_cast<int>(std::lround(std::fmax(std::fmin(v, 1e9), -1e9))); }

}  // namespace

void CCalibrationDlg::SyncSession() {
  if (m_pSet == nullptr) {
    m_session.ClearRows();
    return;
  }
  const std::vector<CalibrationItem*>& items = m_pSet->m_vecCalibrationItems;
  if (m_session.RowCount() != static_cast<int>(items.size())) m_session.LoadFromSet(*m_pSet);
  m_session.SetImagePath(m_strImagePath.GetString());
  for (size_t i = 0; i < items.size(); ++i) {
    const CalibrationItem& item = *items[i];
    const int index = static_cast<int>(i);
    const mensura::session::Row& row = m_session.GetRow(index);
    // A record changed elsewhere (typed, or by the host) drops the centre
    // its old point came from.
    if (row.WholePixel() != item.ptPixel) m_session.SetPixel(index, item.ptPixel.x, item.ptPixel.y);
    if (row.worldX != item.dWorldX || row.worldY != item.dWorldY) m_session.SetWorld(index, item.dWorldX, item.dWorldY);
    if (item.pRegion != nullptr) {
      CRect r = item.pRegion->GetImageRect();
      r.NormalizeRect();
      if (!row.hasRegion || row.region != r) m_session.MoveRegion(index, r);
    }
  }
}

void CCalibrationDlg::OnRegionsMoved() {
  // ShowResiduals syncs the rows itself when it draws: once a release is enough.
  if (!ShowResiduals()) SyncSession();
}

mensura::session::Estimate CCalibrationDlg::CurrentEstimate() {
  SyncSession();
  return m_session.EstimateCalibration(m_extensions.subPixel ? mensura::session::Precision::kSubPixel
                                                             : mensura::session::Precision::kWholePixels);
}

bool CCalibrationDlg::ShowResiduals() {
  if (!m_extensions.residuals || m_pView == nullptr || m_pDoc == nullptr) return false;
  // The old marks go together, in one pass over the document: this runs after
  // every move of a region. They are no records' regions, and their list is
  // emptied here, so the document's callback has nothing to do for them.
  const std::vector<CGraphicsObj*> old = std::move(m_residualMarks);
  m_residualMarks.clear();
  {
    // Cleared however the removal ends, so that no later removal skips a region.
    struct Dropping {
      bool& flag;
      explicit Dropping(bool& f) : flag(f) { flag = true; }
      ~Dropping() { flag = false; }
    } dropping(m_droppingResidualMarks);
    m_pDoc->RemoveObjects(old);
  }
  m_shownEstimate = CurrentEstimate();
  const mensura::session::Estimate& e = m_shownEstimate;
  if (e.ok) {
    // 0.1 px shows as kResidualScreenScale / 10 screen pixels at the view's zoom.
    const double zoom = m_pDoc->m_zoom > 0 ? m_pDoc->m_zoom : 1.0;
    const double scale = kResidualScreenScale / zoom;
    for (size_t k = 0; k < e.rows.size(); ++k) {
      const mensura::session::Row& row = m_session.GetRow(e.rows[k]);
      // From the point towards where the calibration puts its world point.
      const auto d = mensura::calibration::InPixels(e.fit.pixToWorld, e.residuals.world[k]);
      const int x = Round(row.pixelX), y = Round(row.pixelY);
      const COLORREF color = e.verdict.IsOutlier(k) ? kOutlierColor : kResidualColor;
      if (CGraphicsObj* mark =
              m_pView->DisplayLine(x, y, Round(row.pixelX - scale * d.dx), Round(row.pixelY - scale * d.dy), color))
        m_residualMarks.push_back(mark);
    }
  }
  FillResidualColumn();
  return true;
}

void CCalibrationDlg::FillResidualColumn() {
  if (!m_extensions.residuals || m_pSet == nullptr) return;
  const mensura::session::Estimate& e = m_shownEstimate;
  std::vector<int> pairOf(static_cast<size_t>(m_listRecords.GetItemCount()), -1);
  if (e.ok)
    for (size_t k = 0; k < e.rows.size(); ++k)
      if (e.rows[k] < static_cast<int>(pairOf.size())) pairOf[static_cast<size_t>(e.rows[k])] = static_cast<int>(k);
  char text[64];
  for (size_t i = 0; i < pairOf.size(); ++i) {
    text[0] = '\0';
    if (pairOf[i] >= 0) {
      const size_t k = static_cast<size_t>(pairOf[i]);
      const double pixels = mensura::calibration::InPixels(e.fit.pixToWorld, e.residuals.world[k]).Length();
      const int n = mensura::core::WriteFixed(text, sizeof text, pixels, 3);  // "%.3f"
      if (n >= 0 && e.verdict.IsOutlier(k)) std::strncat(text, " 离群", sizeof text - 1 - static_cast<size_t>(n));
    }
    m_listRecords.SetItemText(static_cast<int>(i), kResidualColumn, text);
  }
}

bool CCalibrationDlg::ConfirmDespiteWarnings() {
  const mensura::session::Estimate e = CurrentEstimate();
  if (!e.ok) return true;
  const std::vector<int> outliers = e.OutlierRows();
  const bool tooLarge = m_extensions.maxRmsWorld > 0 && e.residuals.rmsWorld > m_extensions.maxRmsWorld;
  if (outliers.empty() && !tooLarge) return true;
  std::string text = "标定结果可能有误。\n";
  if (!outliers.empty()) {
    text += "记录 ";
    for (size_t i = 0; i < outliers.size() && i < kNamedAtMost; ++i) {
      if (i > 0) text += "、";
      text += std::to_string(outliers[i]);
    }
    if (outliers.size() > kNamedAtMost) text += " 等 " + std::to_string(outliers.size()) + " 条";
    text += " 与其余记录不符（世界坐标输错或圆心找错）。\n";
  }
  if (tooLarge) {
    char rms[32], limit[32];  // "%.4g"
    mensura::core::WriteGeneral(rms, sizeof rms, e.residuals.rmsWorld, 4);
    mensura::core::WriteGeneral(limit, sizeof limit, m_extensions.maxRmsWorld, 4);
    text += "残差均方根 ";
    text += rms;
    text += " 超过上限 ";
    text += limit;
    text += "（世界单位）。\n";
  }
  text += "“确定”仍然标定，“取消”返回修改。";
  return AfxMessageBox(text.c_str(), MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}
