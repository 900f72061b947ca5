// CObject with run-time classes, creation by class name and serial schemas.
//
// A class gets its run-time class record with the DECLARE_/IMPLEMENT_ macro
// pairs below. Every record registers itself by name when the library that
// defines it is loaded, so an archive can recreate an object from the class
// name it stored.
#pragma once

#include "cstring.h"
#include "types.h"

class CObject;
class CArchive;
class CDumpContext;

struct CRuntimeClass {
  // Schema of a class that cannot be archived.
  static constexpr UINT kNotSerializable = 0xFFFF;

  CRuntimeClass(const char* name, int size, UINT schema, CObject* (*create)(), const CRuntimeClass* base);
  CRuntimeClass(const CRuntimeClass&) = delete;
  CRuntimeClass& operator=(const CRuntimeClass&) = delete;

  // A new object of this class (the caller owns it), or null when the class
  // cannot be created dynamically.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;

  // The registered class of that name, or null.
  static const CRuntimeClass* FromName(const char* name);
  // A new object of the class of that name, or null when it is unknown or not creatable.
  static CObject* CreateObject(const char* name);

  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  const CRuntimeClass* m_pBaseClass;
};

// Diagnostic dump stream; writes through the trace facility.
class CDumpContext {
 public:
  CDumpContext& operator<<(const char* s);
  CDumpContext& operator<<(int v);
  CDumpContext& operator<<(double v);
};

class CObject {
 public:
  virtual const CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}
  virtual void Dump(CDumpContext& dc) const;

  bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
  bool IsSerializable() const { return GetRuntimeClass()->m_wSchema != CRuntimeClass::kNotSerializable; }

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)             \
 public:                                 \
  static const CRuntimeClass class##cls; \
  const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
  DECLARE_DYNAMIC(cls)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(cls) DECLARE_DYNCREATE(cls)

#define MENSURA_IMPLEMENT_RUNTIMECLASS(cls, base, schema, create)                                                \
  const CRuntimeClass cls::class##cls(#cls, static_cast<int>(sizeof(cls)), schema, create, RUNTIME_CLASS(base)); \
  const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

#define IMPLEMENT_DYNAMIC(cls, base) MENSURA_IMPLEMENT_RUNTIMECLASS(cls, base, CRuntimeClass::kNotSerializable, nullptr)

#define IMPLEMENT_DYNCREATE(cls, base)             \
  CObject* cls::CreateObject() { return new cls; } \
  MENSURA_IMPLEMENT_RUNTIMECLASS(cls, base, CRuntimeClass::kNotSerializable, cls::CreateObject)

#define IMPLEMENT_SERIAL(cls, base, schema)        \
  CObject* cls::CreateObject() { return new cls; } \
  MENSURA_IMPLEMENT_RUNTIMECLASS(cls, base, schema, cls::CreateObject)
