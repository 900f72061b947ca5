/*
 * Holds an editable list of calibration rows beside one image and turns the enabled rows into a
 * fit. Rows come from drawn regions, record streams or an existing set, and FindCentre replaces a
 * row's pixel position with a circle centre measured in the image. Pairs does the filtering and
 * rounding for both EstimateCalibration and Commit, so a preview and a stored fit at the same
 * precision use the same points. A row is addressed by its position in m_rows, which makes an
 * index valid only until an earlier row is deleted.
 */
#include "mensura/session/calibration_session.h"

#include <mensura/calibration/calibration_set.h>
#include <mensura/calibration/record_reader.h>
#include <mensura/korvovis/circle_center.h>
#include <mensura/korvovis/image.h>
#include <mensura/platform/read_image.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mensura::session {
namespace {

// A drag may run in any direction: (50, 40, 10, 20) becomes (10, 20, 50, 40), so left <= right and
// top <= bottom hold for stored regions.
CRect Normalised(CRect r) {
  r.NormalizeRect();
  return r;
}

// Null passes through. A 24-bit image whose conversion fails is kept in colour, so a successful
// load does not prove the image is grey.
std::unique_ptr<VisImage> Grey(std::unique_ptr<VisImage> image) {
  if (image && image->ImageBitCount() == 24) {
    std::unique_ptr<VisImage> grey(create_gray_image(image.get()));
    if (grey) return grey;
  }
  return image;
}

}  // namespace

CPoint Row::WholePixel() const {
  return CPoint(calibration::NearestWholePixel(pixelX), calibration::NearestWholePixel(pixelY));
}

// The verdict counts positions among the pairs, which skip disabled rows. With rows 0, 2 and 3
// enabled, outlier 1 is row 2.
std::vector<int> Estimate::OutlierRows() const {
  std::vector<int> out;
  for (const size_t i : verdict.outliers) out.push_back(rows[i]);
  return out;
}

CalibrationSession::CalibrationSession() = default;
CalibrationSession::~CalibrationSession() = default;

// A failed read still stores the path and drops the previous image, after which FindCentre returns
// false.
bool CalibrationSession::LoadImage(const std::string& path) {
  m_imagePath = path;
  m_image = Grey(mensura::gdi::ReadImageFile(path.c_str()));
  return m_image != nullptr;
}

// The stored path is left alone, so Commit still writes the one set before.
void CalibrationSession::SetImage(std::unique_ptr<VisImage> image) { m_image = Grey(std::move(image)); }

int CalibrationSession::AddRow(const Row& row) {
  m_rows.push_back(row);
  if (row.hasRegion) m_rows.back().region = Normalised(row.region);
  return RowCount() - 1;
}

int CalibrationSession::AddRegion(const CRect& rect) {
  Row row;
  row.region = Normalised(rect);
  row.hasRegion = true;
  return AddRow(row);
}

// The pixel position is not cleared: it keeps the old value until FindCentre runs again.
bool CalibrationSession::MoveRegion(int index, const CRect& rect) {
  if (index < 0 || index >= RowCount()) return false;
  Row& row = m_rows[static_cast<size_t>(index)];
  row.region = Normalised(rect);
  row.hasRegion = true;
  return true;
}

// Later rows move down by one, so delete several from the highest index downwards.
bool CalibrationSession::DeleteRow(int index) {
  if (index < 0 || index >= RowCount()) return false;
  m_rows.erase(m_rows.begin() + index);
  return true;
}

bool CalibrationSession::SetPixel(int index, double x, double y) {
  if (index < 0 || index >= RowCount()) return false;
  Row& row = m_rows[static_cast<size_t>(index)];
  row.pixelX = x;
  row.pixelY = y;
  // The flag and the radius described a measured centre, which the given position has just
  // replaced.
  row.found = false;
  row.radius = 0;
  return true;
}

bool CalibrationSession::SetWorld(int index, double x, double y) {
  if (index < 0 || index >= RowCount()) return false;
  m_rows[static_cast<size_t>(index)].worldX = x;
  m_rows[static_cast<size_t>(index)].worldY = y;
  return true;
}

bool CalibrationSession::SetEnabled(int index, bool enabled) {
  if (index < 0 || index >= RowCount()) return false;
  m_rows[static_cast<size_t>(index)].enabled = enabled;
  return true;
}

// The row is written only after the search succeeds, so a failure keeps its earlier position,
// radius and found flag.
bool CalibrationSession::FindCentre(int index, int filter) {
  if (index < 0 || index >= RowCount() || !m_image) return false;
  Row& row = m_rows[static_cast<size_t>(index)];
  if (!row.hasRegion) return false;
  float cx = 0, cy = 0, radius = 0;
  const CRect& r = row.region;
  // The pointer leads to this call's own copy of filter, so a change made through it does not
  // carry over to the next row in FindCentres.
  if (!circle_center_extrt(m_image.get(), r.left, r.top, r.right, r.bottom, &filter, &cx, &cy, &radius)) return false;
  row.pixelX = cx;
  row.pixelY = cy;
  row.radius = radius;
  row.found = true;
  return true;
}

// Disabled rows are searched too; rows without a region are passed over and not counted.
int CalibrationSession::FindCentres(int filter) {
  int found = 0;
  for (int i = 0; i < RowCount(); ++i)
    if (FindCentre(i, filter)) ++found;
  return found;
}

// Rows are appended while the stream is being read, and the count is the growth of m_rows. They
// get no region, so FindCentre refuses them until MoveRegion gives one.
int CalibrationSession::ImportLenient(std::istream& in) {
  const size_t first = m_rows.size();
  calibration::ReadRecordsLenient(in, [this](int px, int py, double wx, double wy, int) {
    Row& row = m_rows.emplace_back();
    row.pixelX = px;
    row.pixelY = py;
    row.worldX = wx;
    row.worldY = wy;
  });
  return static_cast<int>(m_rows.size() - first);
}

// All or nothing: records gather in a local vector, and a failed read leaves m_rows untouched.
bool CalibrationSession::ImportStrict(std::istream& in, const std::string& name, std::string& error) {
  std::vector<calibration::Record> records;
  if (!calibration::ReadRecordsStrict(in, name, records, error)) return false;
  m_rows.reserve(m_rows.size() + records.size());
  for (const calibration::Record& rec : records) {
    Row row;
    row.pixelX = rec.px;
    row.pixelY = rec.py;
    row.worldX = rec.wx;
    row.worldY = rec.wy;
    m_rows.push_back(row);
  }
  return true;
}

// Only the path is taken over; the image is not read, so m_image stays as it was until LoadImage
// or SetImage.
void CalibrationSession::LoadFromSet(const CalibrationSet& set) {
  m_rows.clear();
  m_imagePath = set.m_strImagePath.GetString();
  AppendRecords(set, 0);
}

// Copies the items from position first onwards: with 5 items and first = 3, two rows are added. A
// start outside the list adds nothing and returns 0.
int CalibrationSession::AppendRecords(const CalibrationSet& set, int first) {
  const std::vector<CalibrationItem*>& items = set.m_vecCalibrationItems;
  if (first < 0 || first >= static_cast<int>(items.size())) return 0;
  m_rows.reserve(m_rows.size() + items.size() - static_cast<size_t>(first));
  for (size_t i = static_cast<size_t>(first); i < items.size(); ++i) {
    const CalibrationItem* item = items[i];
    Row& row = m_rows.emplace_back();
    row.region = Normalised(item->rcRegion);
    // An empty rectangle stands for no region.
    row.hasRegion = !row.region.IsRectEmpty();
    row.pixelX = item->ptPixel.x;
    row.pixelY = item->ptPixel.y;
    row.worldX = item->dWorldX;
    row.worldY = item->dWorldY;
  }
  return static_cast<int>(items.size()) - first;
}

// The result tells only whether the fit succeeded. With fewer than three enabled rows it is false,
// yet the set's records, path and matrices have been rewritten.
bool CalibrationSession::Commit(CalibrationSet& set, Precision precision) const {
  while (set.GetItemCount() > 0) set.DeleteItem(set.GetItemCount() - 1);
  set.m_strImagePath = m_imagePath.c_str();
  for (const Row& row : m_rows) {
    if (!row.enabled) continue;
    CalibrationItem item;
    item.ptPixel = row.WholePixel();
    item.dWorldX = row.worldX;
    item.dWorldY = row.worldY;
    set.AddItem(item);
    // AddItem leaves the stored record's region empty, so it is set on the record just appended.
    if (row.hasRegion) set.m_vecCalibrationItems.back()->rcRegion = row.region;
  }
  // With whole pixels these are the pairs the set's own EstimateParameters
  // would pass: the records just written.
  bool ok = false;
  // The item count equals the number of pairs, since this loop and Pairs both skip disabled rows.
  if (set.GetItemCount() >= 3) {
    calibration::Fit fit;
    // Starting from the set's present parameters means that whatever EstimateFit leaves unwritten
    // is copied back unchanged.
    std::copy(set.m_fPixToWorld, set.m_fPixToWorld + 5, fit.pixToWorld.begin());
    std::copy(set.m_fWorldToPix, set.m_fWorldToPix + 5, fit.worldToPix.begin());
    ok = calibration::EstimateFit(Pairs(precision), fit);
    std::copy(fit.pixToWorld.begin(), fit.pixToWorld.end(), set.m_fPixToWorld);
    std::copy(fit.worldToPix.begin(), fit.worldToPix.end(), set.m_fWorldToPix);
  }
  // Must follow the copies above, because the matrices are composed from the stored parameters.
  set.BuildMatrices();
  return ok;
}

// When given, rows is emptied and then filled in step with the pairs: rows[k] is the index in
// m_rows that pair k came from.
std::vector<calibration::PointPair> CalibrationSession::Pairs(Precision precision, std::vector<int>* rows) const {
  std::vector<calibration::PointPair> pairs;
  pairs.reserve(m_rows.size());
  if (rows) {
    rows->clear();
    rows->reserve(m_rows.size());
  }
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const Row& row = m_rows[i];
    if (!row.enabled) continue;
    calibration::PointPair pair{row.pixelX, row.pixelY, row.worldX, row.worldY};
    // Only the pixel side is rounded, 400.3 to 400; world coordinates keep full precision.
    if (precision == Precision::kWholePixels) {
      const CPoint p = row.WholePixel();
      pair.px = p.x;
      pair.py = p.y;
    }
    pairs.push_back(pair);
    if (rows) rows->push_back(static_cast<int>(i));
  }
  return pairs;
}

Estimate CalibrationSession::EstimateCalibration(Precision precision) const {
  Estimate e;
  const std::vector<calibration::PointPair> pairs = Pairs(precision, &e.rows);
  if (pairs.size() >= 3) e.ok = calibration::EstimateFit(pairs, e.fit);
  // On failure rows is already filled, but residuals and verdict have not been computed, so check
  // ok before using them.
  if (!e.ok) return e;
  e.residuals = calibration::ComputeResiduals(pairs, e.fit);
  e.verdict = calibration::JudgeOutliers(pairs, e.fit);
  return e;
}

}  // namespace mensura::session
