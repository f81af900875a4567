/*
 * Keeps a list of class descriptors, each tagged with the module it was added for, and finds or
 * instantiates them by superclass and class ID. Add refuses a pair that Find already knows, so an
 * ID lookup has one answer. CreateInstance goes through the one directory shared by the whole
 * process.
 */
#include "host/class_directory.h"

#include <algorithm>
#include <cctype>

#include "host/reference.h"

namespace {
bool SameName(const std::string& a, const char* b) {
  if (!b) return false;
  size_t n = a.size();
  if (std::char_traits<char>::length(b) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}
}  // namespace

bool ClassDirectory::Add(ClassDesc* desc, const std::string& module) {
  if (!desc || Find(desc->SuperClassID(), desc->ClassID())) return false;
  const char* name = desc->ClassName();
  std::string nameCopy = name ? name : "";
  const char* category = desc->Category();
  entries_.push_back({desc, module, nameCopy, category ? category : ""});
  return true;
}

void ClassDirectory::RemoveModule(const std::string& module) {
  // Drops the entries only; the descriptors themselves are not deleted.
  std::erase_if(entries_, [&](const ClassEntry& e) { return e.module == module; });
}

ClassDesc* ClassDirectory::Find(SClass_ID sclass, const Class_ID& cid) const {
  for (const ClassEntry& e : entries_)
    if (e.desc->SuperClassID() == sclass && e.desc->ClassID() == cid) return e.desc;
  return nullptr;
}

ClassDesc* ClassDirectory::FindByName(const std::string& name) const {
  // Add does not keep names unique, so the earliest added match wins, whatever its case.
  for (const ClassEntry& e : entries_)
    if (SameName(name, e.name.c_str())) return e.desc;
  return nullptr;
}

Animatable* ClassDirectory::Create(SClass_ID sclass, const Class_ID& cid, bool loading) const {
  ClassDesc* d = Find(sclass, cid);
  return d ? d->Create(loading) : nullptr;
}

ClassDirectory& TheClassDirectory() {
  // Built on the first call, so it exists before any caller uses it.
  static ClassDirectory directory;
  return directory;
}

void* CreateInstance(SClass_ID sclass, const Class_ID& cid) {
  return TheClassDirectory().Create(sclass, cid, false);
}
