// The window layer: windows and messages, the application and module state,
// dialogs from templates with data exchange, controls, document and view,
// cursors, message boxes, the file dialog and the device contexts of windows.
// The test seams are in <mensura/platform/test_seams.h>.
#pragma once

#include <mensura/platform/cxx20.h>  // says first when the standard is older

#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/dialog_template.h"
#include "platform/doc_view.h"
#include "platform/filedialog.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/msgmap.h"
#include "platform/paint_dc.h"
#include "platform/resource.h"
#include "platform/winapp.h"
#include "platform/wnd.h"
