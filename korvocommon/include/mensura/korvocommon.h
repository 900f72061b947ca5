// The graphics framework: graphic objects, the document, the zooming view and
// the interactive tools.
#pragma once

#include <mensura/platform/cxx20.h>  // says first when the standard is older

#include "korvocommon/circle_tool.h"
#include "korvocommon/draw_bitmap.h"
#include "korvocommon/draw_circle.h"
#include "korvocommon/draw_poly.h"
#include "korvocommon/draw_rect.h"
#include "korvocommon/draw_text.h"
#include "korvocommon/draw_tool.h"
#include "korvocommon/drawdef.h"
#include "korvocommon/graphics_doc.h"
#include "korvocommon/graphics_obj.h"
#include "korvocommon/graphics_view.h"
#include "korvocommon/poly_tool.h"
#include "korvocommon/rect_tool.h"
#include "korvocommon/select_tool.h"
#include "korvocommon/shape_region.h"
#include "korvocommon/show_bin_points.h"
#include "korvocommon/text_tool.h"
