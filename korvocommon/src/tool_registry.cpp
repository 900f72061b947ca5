// The tool registry, the current kind and the tool instances, in registry
// order. They live in one file because the instances register
// themselves in s_toolList while the module loads: within a file, objects
// are constructed in the order they are defined. The rake kind has no tool.
#include "mensura/korvocommon/circle_tool.h"
#include "mensura/korvocommon/draw_tool.h"
#include "mensura/korvocommon/poly_tool.h"
#include "mensura/korvocommon/rect_tool.h"
#include "mensura/korvocommon/select_tool.h"
#include "mensura/korvocommon/text_tool.h"
#include "select_support.h"

CTypedPtrList<CPtrList, CDrawTool*> CDrawTool::s_toolList(10);
int CDrawTool::s_currentKind = CDrawTool::selectionKind;
CPoint CDrawTool::s_downPoint;
CPoint CDrawTool::s_lastPoint;
int CDrawTool::s_selectMode = CDrawTool::none;
int CDrawTool::s_dragHandle = 0;
CPoint CDrawTool::s_lastLogical;

namespace {

CSelectTool selectTool;
CRectTool lineTool(CDrawTool::lineKind);
CRectTool markLinesTool(CDrawTool::markLinesKind);
CRectTool hvLineTool(CDrawTool::hvLineKind);
CRectTool rectTool(CDrawTool::rectKind);
CRectTool rotRectTool(CDrawTool::rotRectKind);
CRectTool roundRectTool(CDrawTool::roundRectKind);
CRectTool ellipseTool(CDrawTool::ellipseKind);
CPolyTool polyTool;
CTextTool textTool;
CBitMapTool bitmapTool;
CCircleTool circleTool;

}  // namespace

CSelectTool& mensura::korvocommon::detail::SelectionTool() { return selectTool; }
