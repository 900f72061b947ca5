// The calibration module's exports. A host loads libmensura and calls
// Show_MensuraWindow on its user-interface thread with the address of its
// CalibrationSet pointer: the modal dialog "标定设置" lets the operator edit
// the set in place, and the call returns 1 when the operator confirmed with
// "确定" (the set then holds the new calibration), 0 otherwise. Record
// changes made before a cancel stay in the set. A null argument returns 0
// without a dialog; a null set pointer still opens it.
//
// Show_MensuraWindowEx is the same dialog with features a host asks for in
// MensuraOptions; with a null options pointer it is Show_MensuraWindow.
//
// A host without a Qt application of its own gets one; a host with one keeps it.
#pragma once

#include <mensura/calibration.h>
#include <mensura/platform/cxx20.h>  // says first when the standard is older
#include <mensura/platform/types.h>
#include <stdint.h>

// Options of Show_MensuraWindowEx. The structure grows at its end: a host
// sets `size` to the sizeof it was compiled with, and fields beyond that
// size count as 0 (off). Zero-initialise it, set size, turn on what is wanted.
struct MensuraOptions {
  uint32_t size;  // sizeof(MensuraOptions) as the host compiled it
  // Non-zero: on "确定" both parameter sets are estimated from the sub-pixel
  // circle centres found while the dialog was open (rows without one: their
  // whole-pixel point). The records keep whole pixels, as the archive stores
  // them; a host that re-estimates from them gets the whole-pixel calibration.
  int32_t subPixel;
  // Non-zero: every record's pixel-to-world residual, in pixels, is drawn
  // over the image as a line from its centre towards where the calibration
  // puts its world point, magnified so that 0.1 px shows as 10 screen pixels
  // at any zoom, green, or magenta for an outlier; the list gets a column
  // "残差" with its length in pixels, marked "离群" for an outlier.
  int32_t showResiduals;
  // Non-zero: "确定" first shows a warning when a record is an outlier (its
  // leave-one-out residual does not fit the others, mensura::calibration::
  // JudgeOutliers) or the pixel-to-world RMS exceeds maxRmsWorld, naming the
  // records; "确定" in it confirms anyway, "取消" goes back to the dialog.
  int32_t warnBeforeConfirm;
  int32_t reserved;    // 0
  double maxRmsWorld;  // world units; 0: no RMS limit
  // Non-zero: an image the dialog cannot read (the set's image when the
  // dialog opens, or the file chosen with "加载图片") is named in a message
  // box, "无法读取图像文件：PATH", where the plain dialog stays silent.
  int32_t reportImageErrors;
  // Non-zero: a button "自动识别" below "导入记录" finds the whole grid of
  // circles of the target in the image (columns, rows and pitch asked for in
  // a small dialog) and fills the search regions and the world points of the
  // records from it (after asking before it replaces records), then finds
  // the centres. Without it the dialog has no such button.
  int32_t autoDetect;
};

extern "C" int WINAPI Show_MensuraWindow(CalibrationSet** ppSet);
extern "C" int WINAPI Show_MensuraWindowEx(CalibrationSet** ppSet, const MensuraOptions* options);
