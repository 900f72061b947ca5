// The calibration module's export. A host loads libmensura and calls
// Show_MensuraWindow on its user-interface thread with the address of its
// CalibrationSet pointer: the modal dialog "标定设置" lets the operator edit
// the set in place, and the call returns 1 when the operator confirmed with
// "确定" (the set then holds the new calibration), 0 otherwise. Record
// changes made before a cancel stay in the set. A null argument returns 0
// without a dialog; a null set pointer still opens it.
//
// A host without a Qt application of its own gets one; a host with one keeps it.
#pragma once

#include <mensura/calibration.h>
#include <mensura/platform/cxx20.h>  // says first when the standard is older
#include <mensura/platform/types.h>

extern "C" int WINAPI Show_MensuraWindow(CalibrationSet** ppSet);
