// The tool registry, the current kind and the tool instances, in registry
// order. They live in one file because the instances register
// themselves in s_toolList while the module loads: within a file, objects
// are constructed in the order they are defined. Kind 11 has no tool.
#include "mensura/korvocommon/circle_tool.h"
#include "mensura/korvocommon/draw_tool.h"
#include "mensura/korvocommon/poly_tool.h"
#include "mensura/korvocommon/rect_tool.h"
#include "mensura/korvocommon/select_tool.h"
#include "mensura/korvocommon/text_tool.h"
#include "select_support.h"

CTypedPtrList<CPtrList, CDrawTool*> CDrawTool::s_toolList(10);
int CDrawTool::s_currentKind = 0;

namespace {

CSelectTool selectTool;
CRectTool lineTool(1);
CRectTool markLinesTool(9);
CRectTool hvLineTool(2);
CRectTool rectTool(3);
CRectTool rotRectTool(10);
CRectTool roundRectTool(4);
CRectTool ellipseTool(5);
CPolyTool polyTool;
CTextTool textTool;
CBitMapTool bitmapTool;
CCircleTool circleTool;

}  // namespace

CSelectTool& mensura::tools::SelectionTool() { return selectTool; }
