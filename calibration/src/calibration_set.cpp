/*
 * Holds the calibration records and plain points, edits them by index and moves them through an
 * archive. Each record sits behind a raw pointer: AddItem and the loading half of Serialize
 * allocate it, DeleteItem and the destructor free it. Changing a record recomputes nothing here:
 * EstimateParameters must read the records again, and BuildMatrices must then compose the matrices
 * from its result.
 */
#include "mensura/calibration/calibration_set.h"

#include <algorithm>
#include <memory>

// Parameters and matrices start as all zeros, not as identity transforms.
CalibrationSet::CalibrationSet()
    : m_fPixToWorld{},
      m_fWorldToPix{},
      m_bNumeric(false),
      m_fNumericValue(0.0f),
      m_matPixToWorld{},
      m_matWorldToPix{},
      m_fAux{} {}

CalibrationSet::~CalibrationSet() {
  for (CalibrationItem* item : m_vecCalibrationItems) delete item;
}

int CalibrationSet::GetItemCount() const { return static_cast<int>(m_vecCalibrationItems.size()); }

std::vector<CalibrationItem*> CalibrationSet::GetItems() const { return m_vecCalibrationItems; }

int CalibrationSet::AddItem(const CalibrationItem& item) {
  // The unique_ptr keeps the record until the vector has a slot for it, so a throwing push_back
  // still frees it.
  auto copy = std::make_unique<CalibrationItem>();
  copy->ptPixel = item.ptPixel;
  copy->dWorldX = item.dWorldX;
  copy->dWorldY = item.dWorldY;
  copy->pRegion = item.pRegion;
  // Make room first so that a failed allocation leaves the set unchanged.
  m_vecCalibrationItems.push_back(nullptr);
  m_vecCalibrationItems.back() = copy.release();
  return 1;
}

// Later records move down by one: after deleting index 1 of three, the former index 2 is the new
// 1. A pointer to the deleted record obtained earlier from GetItems dangles.
int CalibrationSet::DeleteItem(int index) {
  if (index < 0 || index >= GetItemCount()) return 0;
  delete m_vecCalibrationItems[static_cast<size_t>(index)];
  m_vecCalibrationItems.erase(m_vecCalibrationItems.begin() + index);
  return 1;
}

int CalibrationSet::GetPointCount() const { return static_cast<int>(m_vecPoints.size()); }

std::vector<CPoint> CalibrationSet::GetPoints() const { return m_vecPoints; }

int CalibrationSet::AddPoint(const CPoint& point) {
  m_vecPoints.push_back(point);
  return 1;
}

int CalibrationSet::SetPoint(const CPoint& point, int index) {
  if (index < 0 || index >= GetPointCount()) return 0;
  m_vecPoints[static_cast<size_t>(index)] = point;
  return 1;
}

int CalibrationSet::DeletePoint(int index) {
  if (index < 0 || index >= GetPointCount()) return 0;
  m_vecPoints.erase(m_vecPoints.begin() + index);
  return 1;
}

// The values carry no tags, so both halves must use the same order and types; a field added to one
// half alone shifts everything read after it.
void CalibrationSet::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_strName;
    for (float f : m_fPixToWorld) ar << f;
    ar << m_strImagePath;
    ar << static_cast<LONG>(m_vecCalibrationItems.size());
    for (const CalibrationItem* item : m_vecCalibrationItems)
      ar << item->ptPixel.x << item->ptPixel.y << item->dWorldX << item->dWorldY << item->rcRegion;
    ar << static_cast<LONG>(m_vecPoints.size());
    for (const CPoint& p : m_vecPoints) ar << p.x << p.y;
    for (float f : m_fAux) ar << f;
    ar << m_bNumeric;
    ar << m_fNumericValue;
    return;
  }

  ar >> m_strName;
  for (float& f : m_fPixToWorld) ar >> f;
  ar >> m_strImagePath;
  // Counts come from the file: each record is read before it is allocated,
  // so a huge count costs no more than the bytes that are really there.
  LONG count = 0;
  ar >> count;
  if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex, CString(), "negative record count");
  for (LONG i = 0; i < count; ++i) {
    // Reading into a local first means that an archive ending mid-record adds no half-filled
    // entry. pRegion stays null, since no region link is stored.
    CalibrationItem item;
    ar >> item.ptPixel.x >> item.ptPixel.y >> item.dWorldX >> item.dWorldY >> item.rcRegion;
    auto copy = std::make_unique<CalibrationItem>(item);
    m_vecCalibrationItems.push_back(nullptr);
    m_vecCalibrationItems.back() = copy.release();
  }
  ar >> count;
  if (count < 0) AfxThrowArchiveException(CArchiveException::badIndex, CString(), "negative point count");
  for (LONG i = 0; i < count; ++i) {
    CPoint p;
    ar >> p.x >> p.y;
    m_vecPoints.push_back(p);
  }
  for (float& f : m_fAux) ar >> f;
  ar >> m_bNumeric;
  ar >> m_fNumericValue;
}
