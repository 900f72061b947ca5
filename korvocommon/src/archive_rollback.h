// Puts the archived fields of a graphic object back as they were when a load
// fails half way, so that a refused archive leaves the object unchanged.
#pragma once

#include "mensura/korvocommon/graphics_obj.h"

namespace mensura::korvocommon::detail {

// Takes a copy of the fields the base archive form carries (and the type
// code, which most kinds archive after them) on construction and restores
// them on destruction unless Commit() was called. A kind loads its own fields
// into locals, commits and only then assigns them.
class ArchiveRollback {
 public:
  explicit ArchiveRollback(CGraphicsObj& obj)
      : m_obj(obj),
        m_position(obj.m_position),
        m_angle(obj.m_angle),
        m_rotateCenter(obj.m_rotateCenter),
        m_penOn(obj.m_penOn),
        m_pen(obj.m_pen),
        m_brushOn(obj.m_brushOn),
        m_brush(obj.m_brush),
        m_locked(obj.m_locked),
        m_type(obj.m_type) {}
  ~ArchiveRollback() {
    if (m_committed) return;
    m_obj.m_position = m_position;
    m_obj.m_angle = m_angle;
    m_obj.m_rotateCenter = m_rotateCenter;
    m_obj.m_penOn = m_penOn;
    m_obj.m_pen = m_pen;
    m_obj.m_brushOn = m_brushOn;
    m_obj.m_brush = m_brush;
    m_obj.m_locked = m_locked;
    m_obj.m_type = m_type;
  }
  ArchiveRollback(const ArchiveRollback&) = delete;
  ArchiveRollback& operator=(const ArchiveRollback&) = delete;

  void Commit() { m_committed = true; }

 private:
  CGraphicsObj& m_obj;
  CRect m_position;
  double m_angle;
  CPoint m_rotateCenter;
  int m_penOn;
  LOGPEN m_pen;
  int m_brushOn;
  LOGBRUSH m_brush;
  int m_locked;
  int m_type;
  bool m_committed = false;
};

}  // namespace mensura::korvocommon::detail
