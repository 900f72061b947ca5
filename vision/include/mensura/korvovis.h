// korvovis: the vision library of the module: images, circle centres,
// camera-parameter estimation, homogeneous 2-D matrices and regions.
#pragma once

#include <mensura/platform/cxx20.h>  // says first when the standard is older

#include "korvovis/binary_shape.h"
#include "korvovis/binregion.h"
#include "korvovis/circle_center.h"
#include "korvovis/estimation.h"
#include "korvovis/grid_detect.h"
#include "korvovis/hom_mat2d.h"
#include "korvovis/image.h"
#include "korvovis/region.h"
