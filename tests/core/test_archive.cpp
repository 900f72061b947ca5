// Archive round trips, the byte layout of values and strings, and corrupt input.
#include <gtest/gtest.h>
#include <mensura/platform.h>

#include <cstring>
#include <vector>

namespace {

// Returns the bytes that a callback writes through a storing archive. The file is declared outside
// the inner block because the archive writes into it and must end first.
std::vector<BYTE> Stored(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
  }
  return file.GetData();
}

TEST(Archive, ValuesAreLittleEndianWithFixedWidths) {
  const auto bytes = Stored([](CArchive& ar) {
    // The casts choose the overload and with it the width. The values take 1 + 2 + 4 + 4 + 4 + 8 +
    // 1 + 8 = 32 bytes, with no padding or type tags between them.
    ar << static_cast<BYTE>(0xAB) << static_cast<WORD>(0x1234) << static_cast<LONG>(-2)
       << static_cast<DWORD>(0x01020304) << 1.5f << 2.0 << true << static_cast<LONGLONG>(-1);
  });
  const std::vector<BYTE> expected = {
      0xAB,                                            // BYTE
      0x34, 0x12,                                      // WORD
      0xFE, 0xFF, 0xFF, 0xFF,                          // LONG -2
      0x04, 0x03, 0x02, 0x01,                          // DWORD
      0x00, 0x00, 0xC0, 0x3F,                          // float 1.5
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  // double 2.0
      0x01,                                            // bool
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // LONGLONG -1
  };
  EXPECT_EQ(bytes, expected);

  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  BYTE b;
  WORD w;
  LONG l;
  DWORD d;
  float f;
  double g;
  bool t;
  LONGLONG q;
  // As the bytes carry no types, values must be extracted in the order and with the types used to
  // store them; a single wrong width would shift everything behind it.
  ar >> b >> w >> l >> d >> f >> g >> t >> q;
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(d, 0x01020304u);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(g, 2.0);
  EXPECT_TRUE(t);
  EXPECT_EQ(q, -1);
}

// The counted string form switches its prefix at 255 and at 0xFFFE bytes.
struct StringCase : mensura::test::NamedRow {
  size_t length;
  // The exact bytes expected ahead of the text.
  std::vector<BYTE> prefix;
};

class CountedString : public ::testing::TestWithParam<StringCase> {};

TEST_P(CountedString, PrefixAndRoundTrip) {
  const StringCase& c = GetParam();
  const CString text(std::string(c.length, 'x'));
  const auto bytes = Stored([&](CArchive& ar) { ar << text; });
  // Must be a fatal check: with fewer bytes than the prefix, the slice in the next line would run
  // past the end.
  ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(c.prefix.size())), c.prefix);

  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  CString back;
  ar >> back;
  EXPECT_EQ(back, text);
}

// Up to 254 the length fits in one byte. From 255 on, 0xFF announces a 16-bit length, so 255
// becomes FF, FF 00. The word 0xFFFF in turn announces a 32-bit length, used from 0xFFFE on,
// because FF FE FF is the marker of wide strings, which the corrupt cases below expect to be
// refused.
INSTANTIATE_TEST_SUITE_P(Lengths, CountedString,
                         ::testing::Values(StringCase{"empty", 0, {0x00}}, StringCase{"short", 254, {0xFE}},
                                           StringCase{"at255", 255, {0xFF, 0xFF, 0x00}},
                                           StringCase{"word", 0xFFFD, {0xFF, 0xFD, 0xFF}},
                                           StringCase{"dword", 0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Archive, Utf8StringKeepsItsBytes) {
  const CString text("标定设置");
  const auto bytes = Stored([&](CArchive& ar) { ar << text; });
  // The prefix counts bytes, not characters.
  ASSERT_EQ(bytes[0], 12);  // four characters of three bytes each
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  CString back;
  ar >> back;
  EXPECT_EQ(back, text);
}

// Each of these inputs is corrupt and must raise the archive exception with
// the given cause instead of crashing or allocating what the length claims.
struct CorruptCase : mensura::test::NamedRow {
  std::vector<BYTE> bytes;
  // One of the CArchiveException codes, compared with m_cause.
  int cause;
};

class CorruptString : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptString, RaisesArchiveException) {
  const CorruptCase& c = GetParam();
  CMemFile file(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
  CArchive ar(&file, CArchive::load);
  CString s;
  try {
    ar >> s;
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, c.cause) << e.what();
  }
}

// Input that ends too early gives endOfFile: shortBody claims 5 bytes and has 2, and
// truncatedPrefix has only half of its 16-bit length. The hugeLength case claims 0x7FFFFFFE bytes
// with one present, so it also ends as endOfFile, whereas the length 0xFFFFFFFF and the wide
// marker are refused as badIndex before any text is read.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CorruptString,
    ::testing::Values(CorruptCase{"empty", {}, CArchiveException::endOfFile},
                      CorruptCase{"shortBody", {0x05, 'a', 'b'}, CArchiveException::endOfFile},
                      CorruptCase{"wideMarker", {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b', 0}, CArchiveException::badIndex},
                      CorruptCase{
                          "hugeLength", {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F, 'a'}, CArchiveException::endOfFile},
                      CorruptCase{"maxLength", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, CArchiveException::badIndex},
                      CorruptCase{"truncatedPrefix", {0xFF, 0x10}, CArchiveException::endOfFile}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Archive, ReadingAStoringArchiveIsRefused) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  int v = 0;
  // An archive's direction is fixed when it is constructed, so extracting from a storing one
  // raises instead of leaving v unread.
  EXPECT_THROW(ar >> v, CArchiveException);
}

TEST(Archive, LargeRawBlocksPassTheBuffer) {
  std::vector<BYTE> block(100000);
  // The cast wraps the product at 256. Since 7 is odd, all 256 byte values occur before the
  // pattern repeats, which exposes small shifts in the data.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 7);
  const auto bytes = Stored([&](CArchive& ar) {
    // The integers on both sides of the block show that buffered values and the large raw write
    // keep their order. They add 4 bytes each, hence the 8 below.
    ar << 1;
    ar.Write(block.data(), static_cast<UINT>(block.size()));
    ar << 2;
  });
  ASSERT_EQ(bytes.size(), block.size() + 8);
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  int a = 0, b = 0;
  std::vector<BYTE> back(block.size());
  ar >> a;
  EXPECT_EQ(ar.Read(back.data(), static_cast<UINT>(back.size())), back.size());
  ar >> b;
  EXPECT_EQ(a, 1);
  EXPECT_EQ(back, block);
  EXPECT_EQ(b, 2);
  // Unlike the >> operators, which raise an exception when data is missing, Read reports how many
  // bytes it got.
  EXPECT_EQ(ar.Read(back.data(), 10), 0u);  // raw reads at the end return short
}

TEST(File, ArchiveOverADiskFile) {
  const CString path = CString(::testing::TempDir().c_str()) + "mensura_archive_test.bin";
  {
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&f, CArchive::store);
    ar << CString("name") << 42;
    // The archive has to be closed before the file, since closing it writes its buffered bytes
    // into that file.
    ar.Close();
    f.Close();
  }
  CFile f(path, CFile::modeRead);
  // One length byte, four for the text and four for the integer make 9.
  EXPECT_EQ(f.GetLength(), 9u);
  CArchive ar(&f, CArchive::load);
  CString s;
  int v = 0;
  ar >> s >> v;
  EXPECT_EQ(s, "name");
  EXPECT_EQ(v, 42);
  // Nothing is left after the integer, so a further extraction raises instead of returning a stale
  // value.
  EXPECT_THROW(ar >> v, CArchiveException);
}

TEST(File, OpenFailureFillsTheException) {
  CFile f;
  CFileException e;
  // Open reports failure through its result and fills the exception object it is given; the
  // constructor has no result to return, so it throws the exception instead.
  EXPECT_FALSE(f.Open("/nonexistent-dir/x.bin", CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_THROW(CFile("/nonexistent-dir/x.bin", CFile::modeRead), CFileException);
}

}  // namespace
