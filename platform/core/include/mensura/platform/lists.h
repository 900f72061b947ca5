// Doubly linked pointer lists with POSITION iteration: CObList (CObject*),
// CPtrList (void*) and CTypedPtrList, a typed face over either of them.
//
// A POSITION names a node of one list; it stays valid until that node is
// removed. The lists never own what their elements point to.
#pragma once

#include <cstddef>

#include "object.h"

struct __POSITION;
using POSITION = __POSITION*;

namespace mensura::core::detail {

// The shared implementation: a list of T (a pointer type).
template <class T>
class PtrListImpl {
 public:
  using value_type = T;
  explicit PtrListImpl(int blockSize = 10) : m_nBlockSize(blockSize) {}
  PtrListImpl(const PtrListImpl&) = delete;
  PtrListImpl& operator=(const PtrListImpl&) = delete;
  ~PtrListImpl() { RemoveAll(); }

  int GetCount() const { return m_nCount; }
  int GetSize() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }

  // Head and tail of a non-empty list.
  T& GetHead() { return m_pHead->data; }
  T GetHead() const { return m_pHead->data; }
  T& GetTail() { return m_pTail->data; }
  T GetTail() const { return m_pTail->data; }

  POSITION GetHeadPosition() const { return ToPos(m_pHead); }
  POSITION GetTailPosition() const { return ToPos(m_pTail); }
  // Returns the element at pos and advances pos (null after the last).
  T& GetNext(POSITION& pos) {
    Node* n = FromPos(pos);
    pos = ToPos(n->next);
    return n->data;
  }
  T GetNext(POSITION& pos) const {
    Node* n = FromPos(pos);
    pos = ToPos(n->next);
    return n->data;
  }
  T& GetPrev(POSITION& pos) {
    Node* n = FromPos(pos);
    pos = ToPos(n->prev);
    return n->data;
  }
  T GetPrev(POSITION& pos) const {
    Node* n = FromPos(pos);
    pos = ToPos(n->prev);
    return n->data;
  }
  T& GetAt(POSITION pos) { return FromPos(pos)->data; }
  T GetAt(POSITION pos) const { return FromPos(pos)->data; }
  void SetAt(POSITION pos, T value) { FromPos(pos)->data = value; }

  POSITION AddHead(T value) { return InsertBefore(GetHeadPosition(), value); }
  POSITION AddTail(T value) { return InsertAfter(GetTailPosition(), value); }
  void AddTail(const PtrListImpl& other) {
    for (Node* n = other.m_pHead; n; n = n->next) AddTail(n->data);
  }

  // Inserting before/after a null position inserts at the head/tail.
  POSITION InsertBefore(POSITION pos, T value) {
    Node* at = FromPos(pos);
    Node* n = at ? new Node{value, at->prev, at} : new Node{value, nullptr, m_pHead};
    Link(n);
    return ToPos(n);
  }
  POSITION InsertAfter(POSITION pos, T value) {
    Node* at = FromPos(pos);
    Node* n = at ? new Node{value, at, at->next} : new Node{value, m_pTail, nullptr};
    Link(n);
    return ToPos(n);
  }

  T RemoveHead() {
    T v = m_pHead->data;
    RemoveAt(GetHeadPosition());
    return v;
  }
  T RemoveTail() {
    T v = m_pTail->data;
    RemoveAt(GetTailPosition());
    return v;
  }
  void RemoveAt(POSITION pos) {
    Node* n = FromPos(pos);
    if (!n) return;
    (n->prev ? n->prev->next : m_pHead) = n->next;
    (n->next ? n->next->prev : m_pTail) = n->prev;
    delete n;
    --m_nCount;
  }
  void RemoveAll() {
    for (Node* n = m_pHead; n;) {
      Node* next = n->next;
      delete n;
      n = next;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
  }

  // The first node holding value after startAfter (from the head when null), or null.
  POSITION Find(const void* value, POSITION startAfter = nullptr) const {
    Node* n = startAfter ? FromPos(startAfter)->next : m_pHead;
    for (; n; n = n->next)
      if (static_cast<const void*>(n->data) == value) return ToPos(n);
    return nullptr;
  }
  // The node at a zero-based index, or null when out of range.
  POSITION FindIndex(int index) const {
    if (index < 0 || index >= m_nCount) return nullptr;
    Node* n = m_pHead;
    while (index-- > 0) n = n->next;
    return ToPos(n);
  }

 private:
  struct Node {
    T data;
    Node* prev;
    Node* next;
  };
  static POSITION ToPos(Node* n) { return reinterpret_cast<POSITION>(n); }
  static Node* FromPos(POSITION p) { return reinterpret_cast<Node*>(p); }
  void Link(Node* n) {
    (n->prev ? n->prev->next : m_pHead) = n;
    (n->next ? n->next->prev : m_pTail) = n;
    ++m_nCount;
  }

  Node* m_pHead = nullptr;
  Node* m_pTail = nullptr;
  int m_nCount = 0;
  int m_nBlockSize;  // kept for the growth-block argument; nodes are allocated one at a time
};

}  // namespace mensura::core::detail

class CObList : public CObject, public mensura::core::detail::PtrListImpl<CObject*> {
 public:
  explicit CObList(int blockSize = 10) : PtrListImpl(blockSize) {}
  DECLARE_DYNAMIC(CObList)
};

class CPtrList : public CObject, public mensura::core::detail::PtrListImpl<void*> {
 public:
  explicit CPtrList(int blockSize = 10) : PtrListImpl(blockSize) {}
  DECLARE_DYNAMIC(CPtrList)
};

// A list of TYPE (a pointer type) stored in a BASE list. Elements come back as TYPE.
template <class BASE, class TYPE>
class CTypedPtrList : public BASE {
 public:
  explicit CTypedPtrList(int blockSize = 10) : BASE(blockSize) {}

  TYPE GetHead() const { return Cast(BASE::GetHead()); }
  TYPE GetTail() const { return Cast(BASE::GetTail()); }
  TYPE GetNext(POSITION& pos) const { return Cast(BASE::GetNext(pos)); }
  TYPE GetPrev(POSITION& pos) const { return Cast(BASE::GetPrev(pos)); }
  TYPE GetAt(POSITION pos) const { return Cast(BASE::GetAt(pos)); }
  TYPE RemoveHead() { return Cast(BASE::RemoveHead()); }
  TYPE RemoveTail() { return Cast(BASE::RemoveTail()); }
  POSITION AddHead(TYPE v) { return BASE::AddHead(v); }
  POSITION AddTail(TYPE v) { return BASE::AddTail(v); }
  void AddTail(const CTypedPtrList& other) { BASE::AddTail(other); }
  POSITION InsertBefore(POSITION pos, TYPE v) { return BASE::InsertBefore(pos, v); }
  POSITION InsertAfter(POSITION pos, TYPE v) { return BASE::InsertAfter(pos, v); }
  void SetAt(POSITION pos, TYPE v) { BASE::SetAt(pos, v); }
  POSITION Find(TYPE v, POSITION startAfter = nullptr) const {
    return BASE::Find(static_cast<const void*>(static_cast<typename BASE::value_type>(v)), startAfter);
  }

 private:
  template <class P>
  static TYPE Cast(P p) {
    return static_cast<TYPE>(p);
  }
};
