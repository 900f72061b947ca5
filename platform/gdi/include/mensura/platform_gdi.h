// The drawing layer: device contexts, GDI objects, the recording context, the
// image file reader and the screen metrics. It hides Qt; gdi_qt.h, the bridge
// for the window layer, is not part of this umbrella.
#pragma once

#include <mensura/platform/cxx20.h>  // says first when the standard is older

#include "platform/dc.h"
#include "platform/gdi_constants.h"
#include "platform/gdiobj.h"
#include "platform/image_file.h"
#include "platform/read_image.h"
#include "platform/recording_dc.h"
#include "platform/screen_metrics.h"
