// CalibrationSession: the work an operator does to calibrate a camera, with
// no window: the target image, one row per calibration point (its search
// region, the sub-pixel circle centre found there, its world point, whether
// it takes part), and the estimate made from the rows. The calibration
// dialog, the host program, the command-line tool and the Python module
// drive it; a CalibrationSet receives the result (Commit).
//
// Rows are addressed by index, 0 .. RowCount() - 1; an operation given an
// index outside that range returns false and changes nothing. Deleting a row
// moves the later rows down by one.
#pragma once

#include <mensura/calibration/point_pairs.h>
#include <mensura/korvovis/circle_center.h>
#include <mensura/platform/geometry.h>

#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CalibrationSet;
class VisImage;

namespace mensura::session {

// One calibration point.
struct Row {
  // Search region in image pixels (left <= right, top <= bottom); meaningful
  // when hasRegion is set. Rows imported or added by hand have none.
  CRect region;
  bool hasRegion = false;
  // The pixel point: the circle centre found last in the region when found
  // is set (sub-pixel, radius its radius), else the point as typed or
  // imported (whole pixels unless a strict import gave fractions).
  double pixelX = 0, pixelY = 0;
  double radius = 0;
  bool found = false;
  double worldX = 0, worldY = 0;
  // Only enabled rows take part in the estimate, the residuals and the verdict.
  bool enabled = true;

  // The pixel point as a record stores it: rounded to the nearest whole
  // pixel (the pixel that holds the point), saturated to the int range.
  CPoint WholePixel() const;
};

// How the pixel points enter the estimate.
enum class Precision {
  kWholePixels,  // as the set's records store them (CalibrationSet::EstimateParameters)
  kSubPixel,     // the rows' points as found, typed or imported
};

// What an estimate gives: both directions, the residual of every enabled row
// and the outlier verdict. Indices into residuals and verdict count the
// enabled rows in order; rows maps them back to row indices.
struct Estimate {
  bool ok = false;  // at least three enabled rows and both directions estimated
  calibration::Fit fit;
  calibration::Residuals residuals;
  calibration::OutlierVerdict verdict;
  std::vector<int> rows;  // row index of every pair
  // Row indices of the outliers.
  std::vector<int> OutlierRows() const;
};

class CalibrationSession {
 public:
  // The dialog's smoothing of the coarse circle search.
  static constexpr int kDefaultFilter = mensura::vision::kCircleFilterRadius;
  // Side of a region AddRegionAt makes, image pixels.
  static constexpr int kRegionSize = 100;

  CalibrationSession();
  ~CalibrationSession();
  CalibrationSession(const CalibrationSession&) = delete;
  CalibrationSession& operator=(const CalibrationSession&) = delete;

  // Image
  // Reads the image file (mensura::gdi::ReadImageFile) and keeps it in grey:
  // a colour file is converted once (create_gray_image). The path is kept
  // either way; on failure the session holds no image. Returns true when read.
  bool LoadImage(const std::string& path);
  // Takes an image made elsewhere (a colour one is converted to grey).
  void SetImage(std::unique_ptr<VisImage> image);
  // Null until an image was read or set; the session owns it.
  const VisImage* Image() const { return m_image.get(); }
  const std::string& ImagePath() const { return m_imagePath; }
  void SetImagePath(const std::string& path) { m_imagePath = path; }

  // Rows
  int RowCount() const { return static_cast<int>(m_rows.size()); }
  const std::vector<Row>& Rows() const { return m_rows; }
  // The row at index; index must be valid.
  const Row& GetRow(int index) const { return m_rows[static_cast<size_t>(index)]; }
  // Appends a row and returns its index.
  int AddRow(const Row& row);
  // Appends a row with the search region rect (normalised) and no point.
  int AddRegion(const CRect& rect);
  // Moves a row's search region (normalised; the row then has one). The
  // centre found before stays the row's point until the next search.
  bool MoveRegion(int index, const CRect& rect);
  bool DeleteRow(int index);
  // Sets the pixel point as typed: the row no longer holds a found centre.
  bool SetPixel(int index, double x, double y);
  bool SetWorld(int index, double x, double y);
  bool SetEnabled(int index, bool enabled);
  void ClearRows() { m_rows.clear(); }

  // Circle centres
  // Searches every row with a region for its circle (circle_center_extrt
  // with this filter). A row whose search finds one gets the centre and
  // radius; a row where none is found keeps its point. Returns the number
  // found. Without an image nothing is found.
  int FindCentres(int filter = kDefaultFilter);
  // The same for one row; false when the index is bad, the row has no
  // region or no circle was found.
  bool FindCentre(int index, int filter = kDefaultFilter);

  // Record files
  // Appends one row per line as the dialog's import reads it
  // (ReadRecordFile: whole pixels, missing words from the line before, no
  // errors). Returns the number of rows appended.
  int ImportLenient(std::istream& in);
  // Appends the file's records read strictly, as the command-line tool reads
  // them (ReadRecordsStrict: exactly four numbers a line, fractions kept);
  // name is the file's name for messages. On a bad line returns false with
  // error set and appends nothing.
  bool ImportStrict(std::istream& in, const std::string& name, std::string& error);

  // Sets
  // Replaces the rows and the image path with the set's: one row per record
  // with its pixel point, world point and rcRegion (a region when it is not
  // empty). The image is not read (LoadImage does that).
  void LoadFromSet(const CalibrationSet& set);
  // Appends one row per record of the set from index first on, as
  // LoadFromSet makes them; returns the number appended.
  int AppendRecords(const CalibrationSet& set, int first);
  // Writes the enabled rows into the set as its records (replacing those it
  // held) in whole pixels, rounded (Row::WholePixel), each with its region,
  // and the image path; then estimates both parameter sets with the
  // precision given and builds the matrices. Whole pixels is exactly the
  // set's own EstimateParameters. Returns what the estimate's ok says; with
  // fewer than three rows the parameters are left as they were.
  bool Commit(CalibrationSet& set, Precision precision) const;

  // Estimation
  // The enabled rows as point pairs, with their row indices.
  std::vector<calibration::PointPair> Pairs(Precision precision, std::vector<int>* rows = nullptr) const;
  // Estimates both directions from the enabled rows, with their residuals
  // and the outlier verdict.
  Estimate EstimateCalibration(Precision precision) const;

 private:
  std::unique_ptr<VisImage> m_image;
  std::string m_imagePath;
  std::vector<Row> m_rows;
};

}  // namespace mensura::session
