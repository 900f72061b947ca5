// The calibration dialog and its control ids.
#pragma once

#include <mensura/platform/cxx20.h>  // says first when the standard is older

#include "dialog/calibration_dlg.h"
#include "dialog/calibration_ids.h"
