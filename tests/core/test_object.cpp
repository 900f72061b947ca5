// Run-time classes, creation by name and archived objects.
#include <gtest/gtest.h>
#include <mensura/platform.h>

#include <memory>

namespace {

class CShape : public CObject {
  DECLARE_SERIAL(CShape)
 public:
  int m_n = 0;
  // One method serves both directions, so the two branches must handle the same fields in the same
  // order. The int takes four bytes, as the {1, 0, 0, 0} bodies further down show.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_n;
    else
      ar >> m_n;
  }
};
IMPLEMENT_SERIAL(CShape, CObject, 0)

class CSquare : public CShape {
  DECLARE_SERIAL(CSquare)
 public:
  CString m_label;
  // The base part goes first in both directions. Reading the label before m_n would take the
  // number's bytes for the string.
  void Serialize(CArchive& ar) override {
    CShape::Serialize(ar);
    if (ar.IsStoring())
      ar << m_label;
    else
      ar >> m_label;
  }
};
IMPLEMENT_SERIAL(CSquare, CShape, 0)

class CVersioned : public CObject {
  DECLARE_SERIAL(CVersioned)
};
// Schema 3 and a base other than CShape let the unrelatedClass row below carry a matching schema
// and still fail, on the kind of the class alone.
IMPLEMENT_SERIAL(CVersioned, CObject, 3)

class CNotArchived : public CObject {
  // Only run-time type information is declared here: the class has a kind and a name, but it can
  // be neither created by name nor archived.
  DECLARE_DYNAMIC(CNotArchived)
};
IMPLEMENT_DYNAMIC(CNotArchived, CObject)

TEST(RuntimeClass, KindsAndCreationByName) {
  CSquare sq;
  EXPECT_TRUE(sq.IsKindOf(RUNTIME_CLASS(CShape)));
  EXPECT_TRUE(sq.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(CShape().IsKindOf(RUNTIME_CLASS(CSquare)));
  EXPECT_STREQ(sq.GetRuntimeClass()->m_lpszClassName, "CSquare");

  // CreateObject returns a new heap object that belongs to the caller, hence the unique_ptr.
  std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CSquare"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CSquare));
  EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("CNotArchived"), nullptr);  // not creatable
  EXPECT_FALSE(CNotArchived().IsSerializable());
}

TEST(ArchivedObject, RoundTripRecreatesTheKind) {
  CMemFile file;
  {
    // The inner scope ends the source object and the storing archive before loading starts, so
    // what is read back can come only from the file.
    CSquare sq;
    sq.m_n = 7;
    sq.m_label = "side";
    CArchive ar(&file, CArchive::store);
    ar.WriteObject(&sq);
    // A null pointer is an entry of its own in the stream; the last ReadObject of this test must
    // return it as null.
    ar.WriteObject(nullptr);
    ar.Close();
  }
  // tag, schema, counted class name, then the object's own fields
  const auto& bytes = file.GetData();
  // Two bytes of tag, two of schema, one of length and seven letters of "CSquare" make 12.
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 0x00);
  EXPECT_EQ(bytes[3], 0x00);
  EXPECT_EQ(bytes[4], 7);
  EXPECT_EQ(std::string(bytes.begin() + 5, bytes.begin() + 12), "CSquare");

  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  // The caller asks for the base class, but the stored name decides what is built, so the cast to
  // CSquare has to succeed.
  std::unique_ptr<CObject> back(ar.ReadObject(RUNTIME_CLASS(CShape)));
  ASSERT_NE(back, nullptr);
  auto* sq = dynamic_cast<CSquare*>(back.get());
  ASSERT_NE(sq, nullptr);
  EXPECT_EQ(sq->m_n, 7);
  EXPECT_EQ(sq->m_label, "side");
  EXPECT_EQ(ar.ReadObject(RUNTIME_CLASS(CShape)), nullptr);
}

// Builds a stream by hand in the layout checked above, low byte first: tag 0x8001 becomes 01 80.
// The name length goes into a single byte, so names must stay under 256 letters.
std::vector<BYTE> ObjectBytes(WORD tag, WORD schema, const std::string& name, std::vector<BYTE> body) {
  std::vector<BYTE> b;
  for (int v : {tag & 0xFF, tag >> 8, schema & 0xFF, schema >> 8, static_cast<int>(name.size())})
    b.push_back(static_cast<BYTE>(v));
  for (char c : name) b.push_back(static_cast<BYTE>(c));
  for (BYTE c : body) b.push_back(c);
  return b;
}

struct BadObject : mensura::test::NamedRow {
  std::vector<BYTE> bytes;
  int cause;
};

class BadArchivedObject : public ::testing::TestWithParam<BadObject> {};

TEST_P(BadArchivedObject, RaisesTheArchiveException) {
  const BadObject& c = GetParam();
  CMemFile file(c.bytes.data(), static_cast<UINT>(c.bytes.size()));
  CArchive ar(&file, CArchive::load);
  try {
    // Should nothing be thrown, delete frees the object before FAIL reports; deleting null would
    // do no harm.
    delete ar.ReadObject(RUNTIME_CLASS(CShape));
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, c.cause) << e.what();
  }
}

// Each row spoils one thing. wrongSchema stores 1 where CShape declares 0, truncatedBody announces
// a label of nine letters and supplies one, and truncatedName announces 20 and supplies two.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadArchivedObject,
    ::testing::Values(
        BadObject{"unknownClass", ObjectBytes(0xFFFF, 0, "CNoSuchClass", {}), CArchiveException::badClass},
        BadObject{"unrelatedClass", ObjectBytes(0xFFFF, 3, "CVersioned", {}), CArchiveException::badClass},
        BadObject{"wrongSchema", ObjectBytes(0xFFFF, 1, "CShape", {1, 0, 0, 0}), CArchiveException::badSchema},
        BadObject{"badTag", ObjectBytes(0x8001, 0, "CShape", {1, 0, 0, 0}), CArchiveException::badIndex},
        BadObject{"truncatedBody", ObjectBytes(0xFFFF, 0, "CSquare", {1, 0, 0, 0, 9, 'a'}),
                  CArchiveException::endOfFile},
        BadObject{"truncatedName", {0xFF, 0xFF, 0, 0, 20, 'C', 'S'}, CArchiveException::endOfFile}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ArchivedObject, StoringAClassWithoutSchemaIsRefused) {
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  CNotArchived obj;
  EXPECT_THROW(ar.WriteObject(&obj), CArchiveException);
}

}  // namespace
