// The calibration session: image, rows of search regions, circle centres and
// world points, estimate, residuals and outlier verdict, without a window.
#pragma once

#include "session/calibration_session.h"
