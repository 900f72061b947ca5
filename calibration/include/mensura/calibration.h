// The calibration set, its records and solver, and the record file reader.
#pragma once

#include <mensura/platform/cxx20.h>  // says first when the standard is older

#include "calibration/calibration_item.h"
#include "calibration/calibration_set.h"
#include "calibration/float_matrix.h"
#include "calibration/point_pairs.h"
#include "calibration/record_file.h"
#include "calibration/record_reader.h"
