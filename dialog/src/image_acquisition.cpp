// The pixel side of the records: the target image, the search regions and
// the circle centres found in them.
#include <mensura/calibration/calibration_set.h>
#include <mensura/dialog/calibration_dlg.h>
#include <mensura/korvocommon/graphics_doc.h>
#include <mensura/korvocommon/graphics_obj.h>
#include <mensura/korvocommon/graphics_view.h>
#include <mensura/korvovis/circle_center.h>
#include <mensura/korvovis/image.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kRegionSize = 100;  // image pixels
constexpr COLORREF kCentreColor = 255;
constexpr char kTooFewPoints[] = "标定点数太少，最少3个点以上";
constexpr char kUnreadableImage[] = "无法读取图像文件：";

}  // namespace

void CCalibrationDlg::OnLoadImage() {
  SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
  if (m_pView == nullptr) return;
  CFileDialog dialog(TRUE, "BMP", "*.BMP", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "BMP (*.BMP)|*.BMP||", nullptr, 0,
                     TRUE);
  if (dialog.DoModal() != IDOK) return;
  m_strImagePath = dialog.GetPathName();
  ShowImage();
}

void CCalibrationDlg::ShowImage() {
  if (m_pView == nullptr || m_pDoc == nullptr) return;
  delete m_pImage;
  m_pImage = nullptr;
  m_session.SetImage(nullptr);
  m_session.SetImagePath(m_strImagePath.GetString());

  VisImage* image = nullptr;
  if (!CGraphicsView::LoadImageFile(&image, m_strImagePath)) {
    // The plain dialog stays silent; the extended one says which file.
    if (m_extensions.reportImageErrors) {
      CString text(kUnreadableImage);
      text += m_strImagePath;
      AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    return;
  }

  // Large images are scaled down to fit the view; small ones are not enlarged.
  CRect client;
  m_pView->GetClientRect(&client);
  if (client.Width() > 0 && client.Height() > 0) {
    const double s = std::max(static_cast<double>(image->ImageHeight()) / client.Height(),
                              static_cast<double>(image->ImageWidth()) / client.Width());
    if (s > 1.0) m_pDoc->m_zoom = 1.0 / s;
  }

  // The circle search runs on grey values.
  if (image->ImageBitCount() == 24) {
    if (VisImage* gray = create_gray_image(image)) {
      delete image;
      image = gray;
    }
  }
  m_pImage = image;
  m_pView->AddImageObject(CRect(), m_pImage, 0, 0, 0, 0);
  // The session searches the same pixels (a copy shares them).
  m_session.SetImage(std::unique_ptr<VisImage>(create_image(m_pImage)));
}

void CCalibrationDlg::OnSelectRegion() {
  if (m_pView == nullptr || m_pDoc == nullptr) return;
  CRect client;
  m_pView->GetClientRect(&client);
  CPoint p((client.left + client.right) / 2, (client.top + client.bottom) / 2);
  m_pView->DeviceToLogical(p);
  p -= m_pDoc->GetOrigin();

  CalibrationItem record;
  const CRect rect(p.x, p.y, p.x + kRegionSize, p.y + kRegionSize);
  record.pRegion = AddRegion(rect);
  if (m_pSet != nullptr) {
    m_pSet->AddItem(record);
    m_session.AddRegion(rect);
  }
  RefreshList();
}

void CCalibrationDlg::OnGetCircleCenter() {
  if (m_pView == nullptr || m_pDoc == nullptr) return;
  int filter = mensura::vision::kCircleFilterRadius;

  const std::vector<CalibrationItem*> items = m_pSet != nullptr ? m_pSet->GetItems() : std::vector<CalibrationItem*>();
  if (items.size() < 3) {
    AfxMessageBox(kTooFewPoints, MB_OK);
    return;
  }
  SyncSession();
  for (size_t i = 0; i < items.size(); ++i) {
    CalibrationItem* item = items[i];
    // Every link was made by this dialog and is cleared when its object
    // leaves the document, so a link that is set points to a live region.
    if (item->pRegion == nullptr) continue;
    CRect r = item->pRegion->GetImageRect();
    r.NormalizeRect();
    item->rcRegion = r;
    const int row = static_cast<int>(i);
    m_session.MoveRegion(row, r);
    // The session searches m_pImage's pixels with the same arguments.
    if (!m_session.FindCentre(row, filter)) continue;
    const mensura::session::Row& found = m_session.GetRow(row);
    item->ptPixel = found.WholePixel();
    const int r0 = static_cast<int>(static_cast<float>(found.radius));
    m_pView->DisplayEllipse(item->ptPixel.x, item->ptPixel.y, r0, r0, 0.0, kCentreColor);
  }
  ShowResiduals();
  RefreshList();
}
