// A load that an archive refuses, cut short or holding a value no object
// can carry, leaves the object it was loading into exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "obj_test_support.h"

namespace {

using mensura::test::StoreFields;

struct RefusalCase {
  std::string name;
  // Makes an object of the kind; variant 0 is loaded into, 1 is stored.
  std::function<std::unique_ptr<CGraphicsObj>(int variant)> make;
  // Where a 32-bit value no object can hold goes, from the end; 0 for none.
  size_t badValueFromEnd;
};
// Rows print as their names in test output.
void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.name; }

std::unique_ptr<CGraphicsObj> Rect(int variant, int type) {
  auto obj = std::make_unique<CDrawRect>(variant == 0 ? CRect(1, 2, 30, 40) : CRect(-5, 6, 70, 90));
  obj->m_type = variant == 0 ? GO_RECT : type;
  obj->m_angle = variant == 0 ? 0.25 : -1.0;
  obj->m_pen.lopnColor = variant == 0 ? 0x123456 : 0x654321;
  obj->m_brushOn = variant;
  obj->m_roundness = variant == 0 ? CPoint(8, 9) : CPoint(20, 30);
  return obj;
}

const char kStoredName[] = "a much longer name that came from the archive.bmp";

std::unique_ptr<CGraphicsObj> Bitmap(int variant) {
  auto obj = std::make_unique<CDrawBitMap>(variant == 0 ? CRect(0, 0, 10, 10) : CRect(3, 3, 50, 60), nullptr);
  obj->m_roundness = variant == 0 ? CPoint(1, 1) : CPoint(40, 50);
  obj->m_imageName = variant == 0 ? "kept.bmp" : kStoredName;
  return obj;
}

class RefusedLoad : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedLoad, ChangesNothing) {
  const RefusalCase& c = GetParam();
  auto source = c.make(1);
  const std::vector<BYTE> good = StoreFields(*source);
  std::vector<std::vector<BYTE>> refused;
  for (size_t n = 0; n < good.size(); ++n) refused.emplace_back(good.begin(), good.begin() + n);
  if (c.badValueFromEnd != 0) {
    std::vector<BYTE> bad = good;
    const int32_t huge = 1 << 30;
    std::memcpy(bad.data() + bad.size() - c.badValueFromEnd, &huge, 4);
    refused.push_back(bad);
  }
  for (const std::vector<BYTE>& bytes : refused) {
    auto target = c.make(0);
    const std::vector<BYTE> before = StoreFields(*target);
    const int type = target->m_type;
    CMemFile file(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    EXPECT_THROW(target->Serialize(ar), CArchiveException) << bytes.size() << " of " << good.size() << " bytes";
    EXPECT_EQ(StoreFields(*target), before) << bytes.size() << " of " << good.size() << " bytes";
    EXPECT_EQ(target->m_type, type);
  }
  // The whole archive is taken.
  auto target = c.make(0);
  CMemFile file(const_cast<BYTE*>(good.data()), static_cast<UINT>(good.size()));
  CArchive ar(&file, CArchive::load);
  target->Serialize(ar);
  EXPECT_EQ(StoreFields(*target), good);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedLoad,
                         ::testing::Values(RefusalCase{"Rectangle", [](int v) { return Rect(v, GO_RECT); }, 4},
                                           RefusalCase{"RoundRect", [](int v) { return Rect(v, GO_ROUNDRECT); }, 8},
                                           RefusalCase{"Ellipse", [](int v) { return Rect(v, GO_ELLIPSE); }, 4},
                                           RefusalCase{"Rake", [](int v) { return Rect(v, GO_RAKE); }, 8},
                                           // The roundness comes before the name: its length byte and characters.
                                           RefusalCase{"Bitmap", Bitmap, 8 + 1 + sizeof(kStoredName) - 1}),
                         [](const ::testing::TestParamInfo<RefusalCase>& row) { return row.param.name; });

TEST(RefusedLoad, PointSetsArchiveNothingAndKeepTheirPoints) {
  CShowBinPoints obj(CRect(0, 0, 5, 5));
  obj.AppendPoint(CPoint(1, 1));
  EXPECT_TRUE(StoreFields(obj).empty());
  const BYTE junk[3] = {1, 2, 3};
  CMemFile file(const_cast<BYTE*>(junk), 3);
  CArchive ar(&file, CArchive::load);
  obj.Serialize(ar);
  EXPECT_EQ(obj.m_nPoints, 1);
  EXPECT_EQ(obj.m_position, CRect(0, 0, 5, 5));
}

}  // namespace
