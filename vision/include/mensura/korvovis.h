// korvovis: the vision library of the module: images, circle centres,
// camera-parameter estimation, homogeneous 2-D matrices and regions.
#pragma once

#include "korvovis/estimation.h"
#include "korvovis/hom_mat2d.h"
