// Geometry records, colour packing, MulDiv and CString.
#include <gtest/gtest.h>
#include <mensura/platform.h>

namespace {

TEST(Types, RecordLayoutsAndColours) {
  // Red sits in the lowest byte: 0x11 + (0x22 << 8) + (0x33 << 16) = 0x00332211.
  EXPECT_EQ(RGB(0x11, 0x22, 0x33), 0x00332211u);
  EXPECT_EQ(GetRValue(0x00332211u), 0x11);
  EXPECT_EQ(GetBValue(0x00332211u), 0x33);
  // Five four-byte numbers and eight single bytes come before the face name, 20 + 8 = 28. In
  // LOGPEN a four-byte style and an eight-byte point come before the colour.
  EXPECT_EQ(offsetof(LOGFONT, lfFaceName), 28u);
  EXPECT_EQ(offsetof(LOGPEN, lopnColor), 12u);
  // The low word holds 0xFFFB; it has to be read as a signed 16-bit number to give -5 and not
  // 65531.
  EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(static_cast<WORD>(-5), 7)), -5);
}

TEST(Types, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(MulDiv(10, 11, 10), 11);
  // The exact quotients are 2.5, -2.5 and -3.5, so each of these three lines is a tie that moves
  // away from zero.
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(7, 1, -2), -4);
  EXPECT_EQ(MulDiv(1 << 30, 8, 4), -1);  // does not fit an int
  EXPECT_EQ(MulDiv(1, 2, 0), -1);
}

TEST(Rect, NormalizeIntersectUnionAndHalfOpenHits) {
  CRect r(10, 20, 0, 5);
  r.NormalizeRect();
  EXPECT_EQ(r, CRect(0, 5, 10, 20));
  EXPECT_TRUE(r.PtInRect(CPoint(0, 5)));
  EXPECT_FALSE(r.PtInRect(CPoint(10, 5)));
  // The halves are taken in integers: (0 + 10) / 2 = 5 and (5 + 20) / 2 = 12, with the .5 dropped.
  EXPECT_EQ(r.CenterPoint(), CPoint(5, 12));
  EXPECT_EQ(CRect(-3, -3, 0, 0).CenterPoint(), CPoint(-1, -1));  // truncated toward zero

  CRect i;
  EXPECT_TRUE(i.IntersectRect(&r, CRect(5, 0, 15, 10)));
  EXPECT_EQ(i, CRect(5, 5, 10, 10));
  EXPECT_FALSE(i.IntersectRect(&r, CRect(10, 0, 15, 10)));  // touching edges share no pixel
  // A failed intersection also clears the target, so the 5, 5, 10, 10 of the previous call must
  // not survive.
  EXPECT_TRUE(i.IsRectNull());
  EXPECT_EQ(r | CRect(0, 0, 0, 0), r);  // an empty rectangle adds nothing
  EXPECT_EQ(r | CRect(20, 30, 21, 31), CRect(0, 5, 21, 31));
  EXPECT_EQ(CPoint(5, 7) - CPoint(2, 3), CSize(3, 4));
}

TEST(CStringTest, FormatSlicingAndSearch) {
  CString s;
  s.Format("%d-%.2f-%s", 42, 1.5, "标定");
  EXPECT_EQ(s, "42-1.50-标定");
  // "42-1.50-" is 8 bytes, and the two Chinese characters take three each in UTF-8.
  EXPECT_EQ(s.GetLength(), 8 + 6);  // bytes, not characters
  EXPECT_EQ(s.Left(2), "42");
  EXPECT_EQ(s.Mid(3, 4), "1.50");
  EXPECT_EQ(s.Right(100), s);
  EXPECT_EQ(s.Mid(100), "");
  EXPECT_EQ(s.Find('-'), 2);
  EXPECT_EQ(s.Find('-', 3), 7);
  EXPECT_EQ(s.ReverseFind('-'), 7);
  EXPECT_EQ(CString("  a b \t").Trim(), "a b");
  EXPECT_EQ(CString("ABC").CompareNoCase("abc"), 0);

  CString big;
  big.Format("%0500d", 1);  // longer than any fixed buffer would hold
  EXPECT_EQ(big.GetLength(), 500);

  CString buf;
  char* p = buf.GetBuffer(16);
  std::snprintf(p, 16, "abc");
  // Without a length, ReleaseBuffer measures the text up to its terminator, so the buffer must be
  // terminated before this call.
  buf.ReleaseBuffer();
  EXPECT_EQ(buf, "abc");
}

}  // namespace
