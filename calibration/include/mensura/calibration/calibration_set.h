// CalibrationSet: everything a camera calibration consists of, owned by the
// host application and edited in place by the calibration dialog.
//
// The host and the module compile this same definition and share the object
// in memory, so the field order and widths are fixed. The set owns every
// CalibrationItem in m_vecCalibrationItems.
#pragma once

#include <mensura/platform/archive.h>
#include <mensura/platform/cstring.h>
#include <mensura/platform/geometry.h>

#include <vector>

#include "calibration_item.h"

class CalibrationSet {
 public:
  CalibrationSet();
  // Deletes every record.
  ~CalibrationSet();
  // The set owns its records: a copy would delete them twice.
  CalibrationSet(const CalibrationSet&) = delete;
  CalibrationSet& operator=(const CalibrationSet&) = delete;

  // Records
  int GetItemCount() const;
  // Copies of the record pointers; they alias the set's own records, which
  // callers may change in place but never delete.
  std::vector<CalibrationItem*> GetItems() const;
  // Appends a new record with the argument's points and region link; its
  // rcRegion stays empty. Returns 1.
  int AddItem(const CalibrationItem& item);
  // Deletes the record at index; 0 and no change when index is out of range.
  int DeleteItem(int index);

  // Plain points
  int GetPointCount() const;
  std::vector<CPoint> GetPoints() const;
  int AddPoint(const CPoint& point);
  int SetPoint(const CPoint& point, int index);
  int DeletePoint(int index);

  // Stores or loads the archived fields. Loading appends records and points
  // to those already present and overwrites the scalar fields; the world-to-
  // pixel parameters and the matrices are not archived. A corrupt or
  // truncated archive raises CArchiveException; what was read before stays.
  void Serialize(CArchive& ar);

  // Estimation and mapping
  // Estimates both parameter sets from the records; 0 with fewer than 3
  // records, in which case nothing changes.
  int EstimateParameters();
  // Composes both matrices from the parameter sets. Returns 1.
  int BuildMatrices();
  // Point mapping. Each returns 1, or 0 and writes nothing when an output
  // pointer it writes is null (the rule of the whole public API).
  // Pixel to world with the pixel-to-world parameters, minus the offsets of
  // m_fAux[10..11]. Angles: input in radians, *angleOut in degrees.
  int MapPoint(float x, float y, float angle, float* xOut, float* yOut, float* angleOut) const;
  // MapPoint, or with m_bNumeric the rigid mapping about (m_fAux[7], m_fAux[8]).
  int MapPointEx(float x, float y, float angle, float* xOut, float* yOut, float* angleOut) const;
  // (x, y) + Rot(angle - m_fAux[9]) * (t - c) through 3 x 3 float matrices,
  // where t is the translation of m_matWorldToPix and c = (m_fAux[7], m_fAux[8]).
  // The sixth argument is neither read nor written.
  int MapPointByMatrix(float x, float y, float angle, float* xOut, float* yOut, float* unused) const;

  CString m_strName;
  float m_fPixToWorld[5];  // angle, scale x, scale y, translation y, translation x
  float m_fWorldToPix[5];
  CString m_strImagePath;
  bool m_bNumeric;
  float m_fNumericValue;
  float m_matPixToWorld[9];  // row-major 3 x 3
  float m_matWorldToPix[9];
  // [0..6] archived only; [7], [8] rotation centre; [9] reference angle;
  // [10], [11] offsets subtracted from mapped points; [12] angle offset.
  float m_fAux[13];
  std::vector<CalibrationItem*> m_vecCalibrationItems;
  std::vector<CPoint> m_vecPoints;
};
