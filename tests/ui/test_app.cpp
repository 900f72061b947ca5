// Module states, the application object, resources and cursors.
#include <QMouseEvent>
#include <stdexcept>

#include "ui_test_support.h"

using namespace mensura::test;

namespace {

// A 4 x 4 cursor picture with its hot spot at (1, 2).
constexpr char kCursorXpm[] =
    "/* XPM */\n"
    "static const char* c[] = {\"4 4 2 1\", \". c None\", \"x c #000000\", \"x..x\", \".xx.\", \".xx.\", \"x..x\"};\n";
constexpr int kTestCursor = 9201;
// The first size leaves out the terminating zero, and the last two numbers are the hot spot. Entry
// 9202 is registered with 13 bytes of plain text: it is found, but cannot be decoded, unlike an id
// that is not registered at all.
const mensura::ui::ResourceEntry kCursorResources[] = {
    {mensura::ui::ResourceType::Cursor, kTestCursor, reinterpret_cast<const unsigned char*>(kCursorXpm),
     sizeof(kCursorXpm) - 1, 1, 2},
    {mensura::ui::ResourceType::Cursor, 9202, reinterpret_cast<const unsigned char*>("not a picture"), 13, 0, 0},
};

class CountingApp : public CWinApp {
 public:
  int inits = 0;
  BOOL InitInstance() override {
    ++inits;
    return CWinApp::InitInstance();
  }
};

class AppTest : public UiTest {
 protected:
  // The entries go to the module's state and not to the host's; the lookup tests depend on that
  // difference.
  void SetUp() override {
    UiTest::SetUp();
    mensura::ui::RegisterResources(AfxGetStaticModuleState(), kCursorResources, std::size(kCursorResources));
  }
};

TEST_F(AppTest, ManageStateSwitchesAndRestoresOnEveryExit) {
  AFX_MODULE_STATE* host = AfxGetModuleState();
  EXPECT_EQ(host, AfxGetAppModuleState());
  {
    // The switch lasts until the end of the enclosing block, so the nested blocks go from host to
    // module to host, and back the same way.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
    {
      AFX_MANAGE_STATE(AfxGetAppModuleState());
      EXPECT_EQ(AfxGetModuleState(), host);
    }
    EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
  }
  EXPECT_EQ(AfxGetModuleState(), host);
  // Unwinding destroys the state guard before the handler is entered, so the host's state must be
  // current again after the try block.
  try {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    throw std::runtime_error("leaving by an exception");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(AfxGetModuleState(), host);
}

TEST_F(AppTest, ModuleResourcesAreFoundOnlyUnderTheModuleState) {
  EXPECT_EQ(AfxGetApp()->LoadCursor(kTestCursor), nullptr);  // the host's state has none
  EXPECT_EQ(mensura::ui::FindModuleResource(mensura::ui::ResourceType::Icon, 20000), nullptr);
  // From here to the end of the test the same lookups run in the module's state, so the cursor
  // that was null above is now found.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  HCURSOR c = AfxGetApp()->LoadCursor(kTestCursor);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(AfxGetApp()->LoadCursor(kTestCursor), c);  // loaded once
  const mensura::ui::CursorInfo info = mensura::ui::DescribeCursor(c);
  EXPECT_FALSE(info.standard);
  EXPECT_EQ(info.id, kTestCursor);
  EXPECT_EQ(info.hotSpot, CPoint(1, 2));
  EXPECT_EQ(info.size, CSize(4, 4));
  EXPECT_NE(AfxGetApp()->LoadIcon(20000), nullptr);  // the module's icon
  // The global function with the resource handle must reach the same cursor object as the
  // application's member function.
  EXPECT_EQ(LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kTestCursor)), c);
}

TEST_F(AppTest, MissingAndUndecodableCursorsGiveNullWithATraceLine) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  mensura::ui::test::TraceCapture trace;
  // Two different failures: 9299 is not registered, while 9202 is registered without a usable
  // picture. Both must give null and name the id in the trace.
  EXPECT_EQ(AfxGetApp()->LoadCursor(9299), nullptr);
  EXPECT_EQ(AfxGetApp()->LoadCursor(9202), nullptr);
  EXPECT_TRUE(trace.Contains("9299"));
  EXPECT_TRUE(trace.Contains("9202"));
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
}

TEST_F(AppTest, TheLastCursorSetIsKnownAndStandardOnesAreNamedByIdc) {
  struct Row {
    LPCTSTR name;
    int id;
  };
  // The order matters: IDC_SIZEALL comes last and stays set, which is why SetCursor after the loop
  // returns 32646 as the previous cursor.
  const Row rows[] = {{IDC_ARROW, 32512}, {IDC_CROSS, 32515}, {IDC_SIZEALL, 32646}};
  for (const Row& r : rows) {
    HCURSOR c = AfxGetApp()->LoadStandardCursor(r.name);
    ASSERT_NE(c, nullptr);
    SetCursor(c);
    EXPECT_TRUE(mensura::ui::DescribeCursor(GetCursor()).standard);
    EXPECT_EQ(mensura::ui::DescribeCursor(GetCursor()).id, r.id);
  }
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(mensura::ui::DescribeCursor(previous).id, 32646);
}

TEST_F(AppTest, SetCursorShowsUntilTheMouseMovesOn) {
  CWnd wnd;
  ASSERT_TRUE(MakeTopLevel(wnd, 50, 50));
  SetCursor(LoadCursor(nullptr, IDC_CROSS));
  // SetCursor shows as Qt's application-wide override cursor, and a mouse move over the window
  // must take it away again.
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
  QTest::mouseMove(mensura::ui::WidgetOf(&wnd), QPoint(10, 10));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // The class cursor shows again.
  EXPECT_EQ(mensura::ui::WidgetOf(&wnd)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(AppTest, EnteringTheModuleStateInitialisesItsApplicationOnce) {
  // The module's own application, if the library has one, was made at load;
  // this test's application stands in for it only when there is none.
  CWinApp* existing = AfxGetApp();
  // Whether this object becomes the module's application depends on whether the module already has
  // one, so both outcomes are accepted below.
  CountingApp app;
  AFX_MODULE_STATE* module = AfxGetStaticModuleState();
  { AFX_MANAGE_STATE(module); }
  { AFX_MANAGE_STATE(module); }
  // The two guards above end at once; this one lasts to the end of the test, so AfxGetApp below
  // asks the module's state. Three entries may cause one InitInstance at most.
  AFX_MANAGE_STATE(module);
  if (AfxGetApp() == &app) {
    EXPECT_EQ(app.inits, 1);
  } else {
    EXPECT_EQ(app.inits, 0);
    EXPECT_NE(existing, nullptr);
  }
  EXPECT_NE(AfxGetApp(), nullptr);
}

}  // namespace
