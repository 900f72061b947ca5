// The tool registry, the class-wide tool state and the tool instances, in
// registry order. They live in one file because the instances register
// themselves in s_toolList while the module loads: within a file, objects
// are constructed in the order they are defined.
#include "mensura/korvocommon/draw_tool.h"
#include "mensura/korvocommon/select_tool.h"

CTypedPtrList<CPtrList, CDrawTool*> CDrawTool::s_toolList(10);
int CDrawTool::s_currentKind = 0;
CPoint CDrawTool::s_downPoint;
CPoint CDrawTool::s_lastPoint;
int CDrawTool::s_selectMode = CDrawTool::none;
int CDrawTool::s_dragHandle = 0;
CPoint CDrawTool::s_lastLogical;

namespace {

CSelectTool selectTool;

}  // namespace
