// POSITION iteration and editing of the pointer lists.
#include <gtest/gtest.h>
#include <mensura/platform.h>

#include <vector>

namespace {

// The tests put these on the stack and hand the lists raw pointers, so the value serves only to
// read an order back as plain numbers.
class CItem : public CObject {
 public:
  explicit CItem(int v) : value(v) {}
  int value;
};

using CItemList = CTypedPtrList<CObList, CItem*>;

std::vector<int> Forward(const CItemList& list) {
  std::vector<int> out;
  // GetNext returns the element at pos and moves pos on; it turns null past the tail, which ends
  // the loop. An empty list starts at null and gives an empty vector.
  for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos)->value);
  return out;
}

std::vector<int> Backward(const CItemList& list) {
  std::vector<int> out;
  for (POSITION pos = list.GetTailPosition(); pos;) out.push_back(list.GetPrev(pos)->value);
  return out;
}

TEST(TypedPtrList, InsertFindAndRemoveKeepBothDirectionsConsistent) {
  CItem a(1), b(2), c(3), d(4);
  CItemList list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);

  list.AddTail(&b);
  list.AddHead(&a);
  POSITION pc = list.AddTail(&c);
  list.InsertBefore(pc, &d);  // 1 2 4 3
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 4, 3}));
  EXPECT_EQ(Backward(list), (std::vector<int>{3, 4, 2, 1}));
  EXPECT_EQ(list.GetCount(), 4);

  // Indexes count from zero, so in 1 2 4 3 the element 4 is at index 2, and both calls must name
  // the same node.
  EXPECT_EQ(list.Find(&d), list.FindIndex(2));
  EXPECT_EQ(list.Find(&a, list.GetHeadPosition()), nullptr);  // search starts after the head
  EXPECT_EQ(list.FindIndex(4), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);

  list.RemoveAt(list.Find(&d));
  list.RemoveAt(list.GetHeadPosition());
  EXPECT_EQ(Forward(list), (std::vector<int>{2, 3}));
  EXPECT_EQ(Backward(list), (std::vector<int>{3, 2}));
  // RemoveTail hands back the pointer it took out, which leaves b as head and tail at once.
  EXPECT_EQ(list.RemoveTail(), &c);
  EXPECT_EQ(list.GetHead(), &b);
  EXPECT_EQ(list.GetTail(), &b);
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(PtrList, InsertAfterNullAppendsAndSetAtReplaces) {
  int x = 0, y = 0;
  CPtrList list;
  POSITION p = list.InsertAfter(nullptr, &x);
  list.InsertBefore(nullptr, &y);  // at the head
  EXPECT_EQ(list.GetHead(), &y);
  // The position p outlives the insertion at the head. SetAt swaps the pointer in that node, so
  // the list now holds &y twice and &x nowhere.
  list.SetAt(p, &y);
  EXPECT_EQ(list.GetTail(), &y);
  EXPECT_EQ(list.Find(&x), nullptr);
}

}  // namespace
