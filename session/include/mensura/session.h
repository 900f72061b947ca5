// The calibration session: image, rows of search regions, circle centres and
// world points, estimate, residuals and outlier verdict, without a window.
#pragma once

#include <mensura/platform/cxx20.h>  // says first when the standard is older

#include "session/calibration_session.h"
