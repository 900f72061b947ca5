// The calibration dialog and its control ids.
#pragma once

#include "dialog/calibration_dlg.h"
#include "dialog/calibration_ids.h"
