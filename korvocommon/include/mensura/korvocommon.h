// The graphics framework: graphic objects, the document, the zooming view and
// the interactive tools.
#pragma once

#include "korvocommon/graphics_obj.h"
