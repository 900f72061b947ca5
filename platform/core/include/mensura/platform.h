// The platform core: Windows-style types, strings, run-time classes, lists,
// files and archives, exceptions and diagnostics. It needs no window system.
#pragma once

#include <mensura/platform/cxx20.h>  // says first when the standard is older

#include "platform/archive.h"
#include "platform/cstring.h"
#include "platform/exception.h"
#include "platform/file.h"
#include "platform/geometry.h"
#include "platform/lists.h"
#include "platform/number_text.h"
#include "platform/object.h"
#include "platform/trace.h"
#include "platform/types.h"
