// The tool reads record files with the calibration module's readers.
#pragma once

#include <mensura/calibration/record_reader.h>

namespace mensura::tools {

using calibration::IsBlank;
using calibration::ParseNumbers;
using calibration::QuoteLine;
using calibration::ReadRecordsLenient;
using calibration::ReadRecordsStrict;
using calibration::ReadTextLine;
using calibration::Record;

}  // namespace mensura::tools
