// Records, the archive layout of the set, and loading corrupt archives.
#include <gtest/gtest.h>
#include <mensura/calibration.h>

#include <cstring>
#include <vector>

#include "archive_bytes.h"

namespace {

using mensura::test::LoadBytes;
using mensura::test::StoreBytes;

// Checks a calibration set's record and point lists, its archive format and the small matrix
// class. The archive tests share one sample set: its stored bytes are compared with a sequence
// built by hand, then loaded back, loaded into a set that already has records, and cut short at
// every length. Corrupt record counts are tried on a hand-built header. The expected bytes come
// from a separate writer, so a mistake made alike in storing and loading still shows.
CalibrationItem Item(int px, int py, double wx, double wy) {
  CalibrationItem item;
  item.ptPixel = CPoint(px, py);
  item.dWorldX = wx;
  item.dWorldY = wy;
  return item;
}

TEST(CalibrationSetRecords, AddCopiesPointsButNotTheRegionRectangle) {
  CalibrationSet set;
  CalibrationItem item = Item(1, 2, 3.5, 4.5);
  item.rcRegion = CRect(10, 10, 20, 20);
  // A made-up address that is only compared, never followed: the set has to carry the pointer over
  // as a plain value.
  item.pRegion = reinterpret_cast<CGraphicsObj*>(0x10);
  EXPECT_EQ(set.AddItem(item), 1);
  ASSERT_EQ(set.GetItemCount(), 1);
  const CalibrationItem* stored = set.GetItems()[0];
  EXPECT_NE(stored, &item);
  EXPECT_EQ(stored->ptPixel, CPoint(1, 2));
  EXPECT_EQ(stored->dWorldX, 3.5);
  EXPECT_EQ(stored->pRegion, item.pRegion);
  EXPECT_TRUE(CRect(stored->rcRegion).IsRectNull());
}

TEST(CalibrationSetRecords, OutOfRangeIndicesChangeNothing) {
  CalibrationSet set;
  set.AddItem(Item(1, 1, 0, 0));
  set.AddItem(Item(2, 2, 0, 0));
  set.AddPoint(CPoint(5, 5));
  // 2 is the first index past the two records. The point list holds one entry, so there 2 is
  // replaced by 1 to test the same boundary.
  for (int bad : {-1, 2, 1000}) {
    EXPECT_EQ(set.DeleteItem(bad), 0) << bad;
    EXPECT_EQ(set.SetPoint(CPoint(0, 0), bad == 2 ? 1 : bad), 0) << bad;
    EXPECT_EQ(set.DeletePoint(bad == 2 ? 1 : bad), 0) << bad;
  }
  EXPECT_EQ(set.GetItemCount(), 2);
  EXPECT_EQ(set.GetPoints(), std::vector<CPoint>{CPoint(5, 5)});

  EXPECT_EQ(set.DeleteItem(0), 1);  // later records move down
  EXPECT_EQ(set.GetItems()[0]->ptPixel, CPoint(2, 2));
  EXPECT_EQ(set.DeleteItem(0), 1);
  EXPECT_EQ(set.GetItemCount(), 0);
  EXPECT_EQ(set.SetPoint(CPoint(7, 8), 0), 1);
  EXPECT_EQ(set.GetPoints()[0], CPoint(7, 8));
}

// Builds the expected archive bytes by hand, independently of CArchive.
class Bytes {
 public:
  // The argument's type decides how many bytes are written, so callers name it where a literal
  // would give the wrong width: Raw(1) would append four bytes, Raw<uint8_t>(1) appends one.
  template <class T>
  Bytes& Raw(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));  // this machine is little-endian, as the format
    data.insert(data.end(), b, b + sizeof(T));
    return *this;
  }
  // The length goes in a single byte and counts bytes, not characters, which suits only short
  // strings. The image path takes 16 bytes, as each of its two Chinese characters is three bytes
  // in UTF-8.
  Bytes& Str(const std::string& s) {
    data.push_back(static_cast<BYTE>(s.size()));
    data.insert(data.end(), s.begin(), s.end());
    return *this;
  }
  std::vector<BYTE> data;
};

// The caller owns the returned set. Values differ from field to field so that a swapped or skipped
// one changes the bytes.
CalibrationSet* MakeSampleSet() {
  auto* set = new CalibrationSet;
  set->m_strName = "cam1";
  for (int i = 0; i < 5; ++i) set->m_fPixToWorld[i] = 0.5f + static_cast<float>(i);
  // This value and the matrix entry below are not archived; they are set so that the round trip
  // can show them coming back as zero.
  set->m_fWorldToPix[0] = 9.0f;
  set->m_strImagePath = "/data/目标.bmp";
  set->AddItem(Item(100, 200, 1.25, -2.5));
  set->AddItem(Item(-3, 4, 1e10, 0.1));
  // Set on the stored record because AddItem clears the rectangle. The second record keeps its
  // empty one, hence the four zeros in the expected bytes.
  set->GetItems()[0]->rcRegion = CRect(90, 190, 110, 210);
  set->AddPoint(CPoint(7, -8));
  for (int i = 0; i < 13; ++i) set->m_fAux[i] = static_cast<float>(i) * 0.25f;
  set->m_bNumeric = true;
  set->m_fNumericValue = 3.75f;
  set->m_matPixToWorld[4] = 2.0f;
  return set;
}

TEST(CalibrationSetArchive, LayoutByteForByte) {
  std::unique_ptr<CalibrationSet> set(MakeSampleSet());
  Bytes b;
  b.Str("cam1");
  for (int i = 0; i < 5; ++i) b.Raw(0.5f + static_cast<float>(i));
  b.Str("/data/目标.bmp");
  b.Raw<int32_t>(2);
  b.Raw<int32_t>(100)
      .Raw<int32_t>(200)
      .Raw(1.25)
      .Raw(-2.5)
      .Raw<int32_t>(90)
      .Raw<int32_t>(190)
      .Raw<int32_t>(110)
      .Raw<int32_t>(210);
  b.Raw<int32_t>(-3).Raw<int32_t>(4).Raw(1e10).Raw(0.1).Raw<int32_t>(0).Raw<int32_t>(0).Raw<int32_t>(0).Raw<int32_t>(0);
  b.Raw<int32_t>(1).Raw<int32_t>(7).Raw<int32_t>(-8);
  for (int i = 0; i < 13; ++i) b.Raw(static_cast<float>(i) * 0.25f);
  b.Raw<uint8_t>(1).Raw(3.75f);
  EXPECT_EQ(StoreBytes(*set), b.data);
  // name, 5 floats, path, 2, two 40-byte records, 1, one point, 13 floats, 1 byte, 1 float
  EXPECT_EQ(b.data.size(), 5u + 20 + 1 + 16 + 4 + 80 + 4 + 8 + 52 + 1 + 4);
}

TEST(CalibrationSetArchive, RoundTripKeepsArchivedFieldsAndDropsTheRest) {
  std::unique_ptr<CalibrationSet> original(MakeSampleSet());
  const auto bytes = StoreBytes(*original);
  CalibrationSet loaded;
  LoadBytes(loaded, bytes);
  EXPECT_EQ(loaded.m_strName, original->m_strName);
  EXPECT_EQ(loaded.m_strImagePath, original->m_strImagePath);
  EXPECT_EQ(std::memcmp(loaded.m_fPixToWorld, original->m_fPixToWorld, sizeof loaded.m_fPixToWorld), 0);
  EXPECT_EQ(std::memcmp(loaded.m_fAux, original->m_fAux, sizeof loaded.m_fAux), 0);
  EXPECT_EQ(loaded.m_bNumeric, true);
  EXPECT_EQ(loaded.m_fNumericValue, 3.75f);
  ASSERT_EQ(loaded.GetItemCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const CalibrationItem& a = *loaded.GetItems()[static_cast<size_t>(i)];
    const CalibrationItem& b = *original->GetItems()[static_cast<size_t>(i)];
    EXPECT_EQ(a.ptPixel, b.ptPixel);
    // Compared bit by bit, since 0.1 has no exact binary form and must still come back unchanged.
    EXPECT_EQ(std::memcmp(&a.dWorldX, &b.dWorldX, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&a.dWorldY, &b.dWorldY, sizeof(double)), 0);
    EXPECT_EQ(a.rcRegion, b.rcRegion);
    EXPECT_EQ(a.pRegion, nullptr);
  }
  EXPECT_EQ(loaded.GetPoints(), original->GetPoints());
  EXPECT_EQ(loaded.m_fWorldToPix[0], 0.0f);  // not archived
  EXPECT_EQ(loaded.m_matPixToWorld[4], 0.0f);
  EXPECT_EQ(StoreBytes(loaded), bytes);
}

// Loading replaces the name but appends to the lists: three records plus two give five, with the
// first loaded one at index 3.
TEST(CalibrationSetArchive, LoadingAppendsToExistingRecords) {
  std::unique_ptr<CalibrationSet> original(MakeSampleSet());
  const auto bytes = StoreBytes(*original);
  CalibrationSet set;
  for (int i = 0; i < 3; ++i) set.AddItem(Item(i, i, 0, 0));
  set.AddPoint(CPoint(1, 1));
  LoadBytes(set, bytes);
  ASSERT_EQ(set.GetItemCount(), 5);
  EXPECT_EQ(set.GetItems()[2]->ptPixel, CPoint(2, 2));
  EXPECT_EQ(set.GetItems()[3]->ptPixel, CPoint(100, 200));
  EXPECT_EQ(set.GetPointCount(), 2);
  EXPECT_EQ(set.m_strName, "cam1");
}

// Every truncation of a valid archive raises the archive exception, and the
// records read before the cut stay in the set.
TEST(CalibrationSetArchive, EveryTruncationRaisesAndKeepsWhatWasRead) {
  std::unique_ptr<CalibrationSet> original(MakeSampleSet());
  const auto bytes = StoreBytes(*original);
  // Name, five floats, path and record count take 46 bytes, so the first record starts at offset
  // 46.
  const size_t firstRecord = 5 + 20 + 17 + 4;
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    CalibrationSet set;
    const std::vector<BYTE> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_THROW(LoadBytes(set, part), CArchiveException) << "cut at " << cut;
    // A record counts only once all its 40 bytes are read: a cut at 85 leaves none, 86 to 125
    // leave one, and from 126 on both are there.
    const int expected = cut < firstRecord + 40 ? 0 : (cut < firstRecord + 80 ? 1 : 2);
    EXPECT_EQ(set.GetItemCount(), expected) << "cut at " << cut;
  }
}

TEST(CalibrationSetArchive, CorruptCountsAreRefusedWithoutAllocating) {
  Bytes head;
  head.Str("x");
  for (int i = 0; i < 5; ++i) head.Raw(0.0f);
  head.Str("");
  // Negative counts are refused as a bad index. The largest count passes that check and fails only
  // when the data runs out inside the first record, which is then not added.
  for (int32_t count : {-1, INT32_MIN, INT32_MAX}) {
    Bytes b = head;
    b.Raw(count);
    b.Raw<int32_t>(1).Raw<int32_t>(2);  // a few bytes of a first record, then the end
    CalibrationSet set;
    try {
      LoadBytes(set, b.data);
      FAIL() << "no exception for count " << count;
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, count < 0 ? CArchiveException::badIndex : CArchiveException::endOfFile);
    }
    EXPECT_EQ(set.GetItemCount(), 0);
  }
}

TEST(FloatMatrixTest, RefusesBadSizesAndMismatchedProducts) {
  FloatMatrix m;
  EXPECT_EQ(m.GetAt(0, 0), 0.0f);
  EXPECT_EQ(m.Create(0, 3), 0);
  EXPECT_EQ(m.SetData(3, 3, nullptr), 0);
  const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_EQ(m.SetData(3, 3, a), 1);
  // Copied before the squaring, so it keeps 1 to 9 for the checks further down.
  FloatMatrix copy(m);
  EXPECT_EQ(m.Multiply(m), 1);  // squaring reads the old values
  // Row 0 times column 0 is 1*1 + 2*4 + 3*7 = 30. Writing results into the matrix while still
  // reading it would spoil later entries such as the 150 below.
  EXPECT_EQ(m.GetAt(0, 0), 30.0f);
  EXPECT_EQ(m.GetAt(2, 2), 150.0f);
  FloatMatrix identity;
  identity.SetData(3, 3, id);
  EXPECT_EQ(copy.Multiply(identity), 1);
  EXPECT_EQ(copy.GetAt(1, 2), 6.0f);
  FloatMatrix wide;
  wide.Create(2, 3);
  // Three columns cannot multiply two rows, so the product is refused and the left matrix keeps
  // its values.
  EXPECT_EQ(copy.Multiply(wide), 0);
  EXPECT_EQ(copy.GetAt(1, 2), 6.0f);
  EXPECT_EQ(copy.GetAt(3, 0), 0.0f);  // outside: no read past the storage
}

}  // namespace
