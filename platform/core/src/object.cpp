/*
 * Keeps a registry of run-time class records, so that a class can be found by name, checked
 * against a base and instantiated without its type being known. Each record enters itself when it
 * is constructed, and CArchive::ReadObject() uses the lookups to rebuild stored objects. CObject
 * is the root of the chain of bases, and CDumpContext sends its output to the trace.
 */
#include "mensura/platform/object.h"

#include <map>
#include <string>

#include "mensura/platform/archive.h"
#include "mensura/platform/lists.h"
#include "mensura/platform/trace.h"

namespace {
// Class records by name. A function-local static, so that records registered
// from other libraries' static initialisers find it constructed.
std::map<std::string, const CRuntimeClass*>& Registry() {
  static std::map<std::string, const CRuntimeClass*> registry;
  return registry;
}
}  // namespace

CRuntimeClass::CRuntimeClass(const char* name, int size, UINT schema, CObject* (*create)(), const CRuntimeClass* base)
    : m_lpszClassName(name), m_nObjectSize(size), m_wSchema(schema), m_pfnCreateObject(create), m_pBaseClass(base) {
  // The registry holds the address only, so a record must live as long as it can be looked up.
  auto [it, inserted] = Registry().emplace(name, this);
  if (!inserted) TRACE("run-time class %s registered twice; the first one stays\n", name);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // Compares addresses, starting with the class itself, so a class counts as derived from itself.
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return true;
  return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name) {
  if (!name) return nullptr;
  auto& registry = Registry();
  auto it = registry.find(name);
  return it == registry.end() ? nullptr : it->second;
}

CObject* CRuntimeClass::CreateObject(const char* name) {
  const CRuntimeClass* cls = FromName(name);
  return cls ? cls->CreateObject() : nullptr;
}

const CRuntimeClass CObject::classCObject("CObject", static_cast<int>(sizeof(CObject)), CRuntimeClass::kNotSerializable,
                                          nullptr, nullptr);

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

void CObject::Dump(CDumpContext& dc) const { dc << "a " << GetRuntimeClass()->m_lpszClassName << "\n"; }

CDumpContext& CDumpContext::operator<<(const char* s) {
  // The text goes through "%s", so percent signs in it stay plain characters.
  TRACE("%s", s ? s : "(null)");
  return *this;
}
CDumpContext& CDumpContext::operator<<(int v) {
  TRACE("%d", v);
  return *this;
}
CDumpContext& CDumpContext::operator<<(double v) {
  TRACE("%g", v);
  return *this;
}

IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
