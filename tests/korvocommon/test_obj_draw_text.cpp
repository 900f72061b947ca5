// The text object: its scaled font, the character count, fitting the font to
// the rectangle and the rectangle to the text on the installed substitute of
// "Times New Roman", the resize limits, drawing (through the recording
// context) and the archive form.
#include <gtest/gtest.h>

#include <cstring>

#include "obj_test_support.h"
#include "test_support.h"

namespace {

using mensura::test::EnsureGuiEnvironment;
using mensura::test::LoadObject;
using mensura::test::MakeRecordingDC;
using mensura::test::StoreFields;
using mensura::test::StoreObject;
using mensura::test::ViewHost;

// Gives each test its own document and view, for tests that measure text with a real font. The GUI
// environment has to be up before the host is created. MakeText passes no view to SetText, so the
// rectangle a test asks for is still unchanged when the test starts.
class DrawTextOnView : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiEnvironment();
    host = std::make_unique<ViewHost>();
  }
  std::unique_ptr<CDrawText> MakeText(const CRect& r, const char* text) {
    auto obj = std::make_unique<CDrawText>(r);
    obj->SetText(text, nullptr);
    return obj;
  }
  std::unique_ptr<ViewHost> host;
};

// The scaled form holds height and weight at ten times their plain values: 200 stands for 20 and
// 7000 for 700. GetFont divides them again, so code that reads m_font directly must not take its
// numbers for plain ones.
TEST(DrawText, NewTextKeepsTheDefaultFontInTheScaledForm) {
  for (const CDrawText& text : {CDrawText(CRect(0, 0, 10, 10)), CDrawText()}) {
    EXPECT_EQ(text.m_type, GO_TEXT);
    EXPECT_EQ(text.m_font.lfHeight, 200);
    EXPECT_EQ(text.m_font.lfWeight, 7000);
    EXPECT_STREQ(text.m_font.lfFaceName, "Times New Roman");
    EXPECT_EQ(text.m_bkMode, TRANSPARENT);
    EXPECT_EQ(text.m_align, 0);
    EXPECT_TRUE(text.m_text.IsEmpty());
    const LOGFONT plain = text.GetFont();
    EXPECT_EQ(plain.lfHeight, 20);
    EXPECT_EQ(plain.lfWeight, 700);
  }
}

// The count goes by decoded character, not by byte. Two Chinese characters take six bytes and
// count 2 + 2, an accented letter between two ASCII ones gives 1 + 2 + 1, and a four-byte
// character still counts 2. A byte that does not decode counts as a character of its own.
TEST(DrawText, CharactersCountOneForAsciiAndTwoForAnyOther) {
  const struct {
    const char* text;
    int count;
  } cases[] = {{"", 0},
               {"ABCD", 4},
               {"\xe6\xa0\x87\xe5\xae\x9a", 4} /* 标定 */,
               {"x\xc3\xa9y", 4},
               {"\xf0\x9f\x98\x80", 2},
               {"\x80\x80", 4} /* stray continuation bytes */};
  for (const auto& c : cases) EXPECT_EQ(CDrawText::CountCharacters(c.text), c.count) << c.text;
}

// The starting width is the rectangle's width divided by the character count, 100 / 4 = 25 or 20 /
// 10 = 2. Without a view the measured size is (0, 0), so that start is also the result. Sizes are
// taken without their sign, so the reversed rectangle gives height 50 and width 50, and an empty
// text is divided by one, not by zero.
TEST(DrawText, WithoutAViewTheWidthIsTheShareOfEachCharacter) {
  const struct {
    CRect rect;
    const char* text;
    int height, width;
  } cases[] = {
      {CRect(0, 0, 100, 30), "ABCD", 30, 25},  // the search starts at 25 and stops on (0, 0)
      {CRect(0, 0, 20, 30), "ABCDEFGHIJ", 30, 2},
      {CRect(100, 50, 0, 0), "AB", 50, 50},
      {CRect(0, 0, 100, 30), "", 30, 100},
  };
  for (const auto& c : cases) {
    CDrawText text(c.rect);
    text.SetText(c.text, nullptr);
    text.FitFontToRect(nullptr);
    EXPECT_EQ(text.m_font.lfHeight, c.height) << c.text;
    EXPECT_EQ(text.m_font.lfWidth, c.width) << c.text;
  }
  EXPECT_EQ(CDrawText::MeasureText(nullptr, CDrawDef::GetDefaultFont(), "A"), CSize(0, 0));
}

TEST_F(DrawTextOnView, FitFontToRectFillsTheWidthOnTheRealFontAtAnyZoom) {
  const struct {
    double zoom;
    CRect rect;
    const char* text;
    BYTE italic;
  } cases[] = {
      {1.0, CRect(0, 0, 100, 30), "ABCD", 0},
      {1.0, CRect(0, 0, 300, 40), "Calibration 42", 0},
      {1.0, CRect(0, 0, 300, 40), "Calibration 42", 1},
      {0.15, CRect(0, 0, 400, 60), "Result: 12.5 mm", 0},
      {4.0, CRect(0, 0, 160, 24), "x = 17", 0},
      {1.0, CRect(0, 0, 200, 40), "\xe6\xa0\x87\xe5\xae\x9a\xe7\x82\xb9", 0},  // 标定点
  };
  for (const auto& c : cases) {
    // Set before fitting, because the view measures at its current zoom. The result is compared in
    // the rectangle's own units, so the same bounds must hold at 0.15 and at 4.
    host->doc->m_zoom = c.zoom;
    auto text = MakeText(c.rect, c.text);
    text->m_font.lfItalic = c.italic;
    text->FitFontToRect(host->view);
    // The height goes into m_font exactly as the rectangle has it, without the factor of ten that
    // SetFont applies.
    EXPECT_EQ(text->m_font.lfHeight, c.rect.Height()) << c.text;
    const int one = CDrawText::MeasureText(host->view, text->m_font, "1").cx;
    // Slanted letters lean out past their measured width, so an italic text is fitted to a width
    // reduced by a quarter of the character height.
    const int w = c.rect.Width() - (c.italic ? CDrawText::MeasureText(host->view, text->m_font, "1").cy / 4 : 0);
    const int measured = CDrawText::MeasureText(host->view, text->m_font, text->m_text).cx;
    // Narrower than the rectangle by less than one character: the search
    // stopped on the fit, not on its limit of measurements.
    EXPECT_GT(w - measured, 0) << c.text << " at zoom " << c.zoom << ", width " << text->m_font.lfWidth;
    EXPECT_LT(w - measured, one) << c.text << " at zoom " << c.zoom << ", width " << text->m_font.lfWidth;
  }
}

TEST_F(DrawTextOnView, UpdateSizeKeepsTheBottomLeftCornerAndTakesTheMeasuredSize) {
  auto text = MakeText(CRect(200, 100, 50, 40), "Mensura");  // unnormalised
  LOGFONT lf = CDrawDef::GetDefaultFont();
  text->SetFont(lf, host->view);  // sizes the rectangle itself
  EXPECT_EQ(text->m_font.lfHeight, 200);
  EXPECT_EQ(text->m_font.lfWeight, 7000);
  const CSize s = CDrawText::MeasureText(host->view, text->m_font, "Mensura");
  EXPECT_GT(s.cx, 20 + 200);
  // The reversed rectangle has its left edge at 50 and its bottom at 100. That corner stays fixed
  // while the text grows upward and to the right by the measured size.
  EXPECT_EQ(text->m_position, CRect(50, 100 - s.cy, 50 + s.cx, 100));
  // Only a text sizes itself when the font changes.
  text->m_type = GO_RECT;
  lf.lfHeight = 10;
  const CRect before = text->m_position;
  // The font is still replaced and scaled, 10 becoming 100, and only the resizing is skipped.
  text->SetFont(lf, host->view);
  EXPECT_EQ(text->m_position, before);
  EXPECT_EQ(text->m_font.lfHeight, 100);
}

// The new size is judged against the old one, 100 x 30. The height may grow to 5 * 30 = 150 but
// not to 151, and the width may not fall below 100 / 5 = 20, so 19 is refused. An empty text or a
// drag that leaves the size as it was is also treated as refused. After a refusal both the
// rectangle and the font are as before.
TEST_F(DrawTextOnView, HandleDragsBeyondTheLimitsAreUndone) {
  const struct {
    const char* name;
    const char* text;
    int handle;
    CPoint to;
    bool accepted;
  } cases[] = {
      {"taller", "ABCD", 6, CPoint(50, 60), true},
      {"narrower", "ABCD", 4, CPoint(60, 15), true},
      {"five high", "ABCD", 6, CPoint(50, 5), false},
      {"eight wide", "ABCD", 4, CPoint(8, 15), false},
      {"more than five times as high", "ABCD", 6, CPoint(50, 151), false},
      {"exactly five times as high", "ABCD", 6, CPoint(50, 150), true},
      {"less than a fifth as wide", "ABCD", 4, CPoint(19, 15), false},
      {"empty text", "", 6, CPoint(50, 60), false},
      {"unchanged size", "ABCD", 6, CPoint(50, 30), false},
  };
  for (const auto& c : cases) {
    auto text = MakeText(CRect(0, 0, 100, 30), c.text);
    // A width that fitting would not produce here, used as a marker: it survives only if the font
    // was not fitted again.
    text->m_font.lfWidth = 3;
    text->MoveHandleTo(c.handle, c.to, host->view);
    if (c.accepted) {
      EXPECT_NE(text->m_position, CRect(0, 0, 100, 30)) << c.name;
      EXPECT_EQ(text->m_font.lfHeight, std::abs(text->m_position.Height())) << c.name << ": the font is fitted";
      EXPECT_NE(text->m_font.lfWidth, 3) << c.name;
    } else {
      EXPECT_EQ(text->m_position, CRect(0, 0, 100, 30)) << c.name;
      EXPECT_EQ(text->m_font.lfWidth, 3) << c.name;
    }
  }
  // Eight handles and no ninth: a text offers no rotation handle, in line with Draw ignoring its
  // angle.
  EXPECT_EQ(CDrawText().GetHandleCount(), 8);
}

// Drawing

TEST(DrawTextDraw, TextIsDrawnUnturnedInItsWidenedRectangle) {
  const struct {
    int align;
    UINT format;
  } cases[] = {{0, DT_SINGLELINE | DT_VCENTER},
               {1, DT_SINGLELINE | DT_VCENTER | DT_CENTER},
               {2, DT_SINGLELINE | DT_VCENTER | DT_RIGHT},
               {7, DT_SINGLELINE | DT_VCENTER}};
  for (const auto& c : cases) {
    CDrawText text(CRect(110, 60, 10, 20));
    text.SetText("Hello", nullptr);
    text.m_align = c.align;
    text.m_angle = 0.7;
    text.SetLineColor(0x00123456);
    auto dc = mensura::test::MakeRecordingDC();
    text.Draw(dc.get());
    ASSERT_EQ(dc->Count("DrawText"), 1) << dc->Dump();
    const DrawRecord& r = *dc->Find("DrawText")[0];
    EXPECT_EQ(r.args, (std::vector<int>{10, 20, 660, 60}));
    EXPECT_EQ(r.flags, c.format) << c.align;
    EXPECT_EQ(r.text, "Hello");
    EXPECT_EQ(r.state.textColor, 0x00123456u);
    EXPECT_EQ(r.state.bkMode, TRANSPARENT);
    EXPECT_EQ(r.state.font.lfHeight, 200);
    EXPECT_EQ(r.state.world.eM12, 0.0f) << "a text is never turned";
    EXPECT_EQ(dc->GetTextColor(), 0u) << "the context's state comes back";
  }
}

TEST(DrawTextDraw, OpaqueBackgroundTakesTheFillColour) {
  CDrawText text(CRect(0, 0, 50, 20));
  text.SetText("A", nullptr);
  text.m_bkMode = OPAQUE;
  text.SetFillColor(0x00ABCDEF);
  auto dc = mensura::test::MakeRecordingDC();
  // A GDI context starts out opaque, so it is set to transparent first. Both values then differ
  // from what Draw selects, and a missing restore would show.
  dc->SetBkMode(TRANSPARENT);
  dc->SetBkColor(0x00010101);
  text.Draw(dc.get());
  EXPECT_EQ(dc->GetBkMode(), TRANSPARENT) << "the context's state comes back";
  EXPECT_EQ(dc->GetBkColor(), 0x00010101u);
  ASSERT_EQ(dc->Count("DrawText"), 1);
  const DrawState& s = dc->Find("DrawText")[0]->state;
  EXPECT_EQ(s.bkMode, OPAQUE);
  EXPECT_EQ(s.bkColor, 0x00ABCDEFu);
}

// Without attributes the context gets one reference point and a matching text alignment in place
// of a DrawText format. The rectangle is widened from 110 to 160, so the point is its left edge
// 10, its middle (10 + 160) / 2 = 85 or its right edge 160, at half height, (20 + 60) / 2 = 40.
// The flags are 0, so the rectangle neither clips the text nor fills the background.
TEST(DrawTextDraw, AContextWithoutAttributesGetsTheTextAtItsReferencePoint) {
  const struct {
    int align;
    UINT textAlign;
    int x;
  } cases[] = {{0, TA_LEFT, 10}, {1, TA_CENTER, 85}, {2, TA_RIGHT, 160}};
  for (const auto& c : cases) {
    CDrawText text(CRect(10, 20, 110, 60));
    text.SetText("Hi", nullptr);
    text.m_align = c.align;
    auto dc = mensura::test::MakeRecordingDC();
    dc->SetHasAttributeContext(false);
    text.Draw(dc.get());
    ASSERT_EQ(dc->Count("ExtTextOut"), 1) << dc->Dump();
    const DrawRecord& r = *dc->Find("ExtTextOut")[0];
    EXPECT_EQ(r.args, (std::vector<int>{c.x, 40, 10, 20, 160, 60})) << c.align;
    EXPECT_EQ(r.state.textAlign, c.textAlign);
    EXPECT_EQ(r.flags, 0u);
  }
}

// Archive

TEST(DrawTextArchive, FontAndTextRoundTripButNotTheLayoutSwitches) {
  CDrawText text(CRect(-5, 7, 105, 77));
  text.SetText("\xe6\xa0\x87\xe5\xae\x9a: 12", nullptr);
  text.m_font.lfWidth = 17;
  text.m_font.lfItalic = 1;
  text.m_bkMode = OPAQUE;
  text.m_align = 2;
  const std::vector<BYTE> fields = StoreFields(text);
  // The layout is 66 bytes of base fields, 2 for the type, 8 for the roundness, 60 for the font,
  // then one length byte and the text. The font therefore starts at offset 76. The background mode
  // and the alignment have no place in it, which is why they come back as their defaults.
  ASSERT_EQ(fields.size(), 66u + 2 + 8 + 60 + 1 + text.m_text.GetLength());
  LOGFONT stored;
  std::memcpy(&stored, fields.data() + 76, sizeof(stored));
  EXPECT_EQ(stored.lfHeight, 200) << "the font is stored in its scaled form";
  const std::unique_ptr<CGraphicsObj> back = LoadObject(StoreObject(&text));
  auto* loaded = dynamic_cast<CDrawText*>(back.get());
  // The cast also gives null when the load returned no object, so this one check covers both
  // failures.
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->GetRuntimeClass()->m_lpszClassName, "CDrawText");
  EXPECT_EQ(loaded->m_type, GO_TEXT);
  EXPECT_EQ(loaded->m_text, text.m_text);
  EXPECT_EQ(std::memcmp(&loaded->m_font, &text.m_font, sizeof(LOGFONT)), 0);
  EXPECT_EQ(loaded->m_position, CRect(-5, 7, 105, 77));
  EXPECT_EQ(loaded->m_bkMode, TRANSPARENT);
  EXPECT_EQ(loaded->m_align, 0);
  CString out;
  EXPECT_TRUE(loaded->GetText(out));
  EXPECT_EQ(out, text.m_text);
}

// Serialize has to read everything before it assigns anything. If it stored fields as they
// arrived, a cut late in the data would leave the object with the new position and the old text.
TEST(DrawTextArchive, ARefusedLoadChangesNothing) {
  CDrawText source(CRect(0, 0, 50, 20));
  source.SetText("stored", nullptr);
  source.m_roundness = CPoint(3, 4);
  const std::vector<BYTE> good = StoreFields(source);
  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<BYTE> cut(good.begin(), good.begin() + n);
    CDrawText target(CRect(1, 2, 3, 4));
    target.SetText("kept", nullptr);
    target.m_font.lfWidth = 9;
    // CMemFile takes a pointer to writable bytes, but the archive is opened for loading, so the
    // buffer is only read. It must outlive both the file and the archive.
    CMemFile file(const_cast<BYTE*>(cut.data()), static_cast<UINT>(cut.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_THROW(target.Serialize(ar), CArchiveException) << n;
    EXPECT_EQ(target.m_position, CRect(1, 2, 3, 4)) << n;
    // The target still has the roundness from its constructor, not the (3, 4) of the source, even
    // when the cut lies behind that field.
    EXPECT_EQ(target.m_roundness, CPoint(160, 160)) << n;
    EXPECT_EQ(target.m_text, CString("kept")) << n;
    EXPECT_EQ(target.m_font.lfWidth, 9) << n;
  }
}

}  // namespace
