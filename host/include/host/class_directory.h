#pragma once
/// \file The host's directory of classes, by (super class, Class_ID) and by name.

#include <string>
#include <vector>

#include "host/class_desc.h"

class Animatable;

struct ClassEntry {
  ClassDesc* desc;
  std::string module;  ///< file name of the module that offers it ("host" for built-ins)
  // Copied at registration: descriptors may answer from one shared text buffer.
  std::string name;
  std::string category;
};

class ClassDirectory {
 public:
  /// Adds a class; a second class with the same (super class, Class_ID) is refused.
  bool Add(ClassDesc* desc, const std::string& module);
  /// Drops every class a module offered.
  void RemoveModule(const std::string& module);
  ClassDesc* Find(SClass_ID sclass, const Class_ID& cid) const;
  /// By class name, compared without regard to case.
  ClassDesc* FindByName(const std::string& name) const;
  const std::vector<ClassEntry>& Entries() const { return entries_; }
  /// Creates an object through its descriptor; null when the class is unknown
  /// or its descriptor creates nothing.
  Animatable* Create(SClass_ID sclass, const Class_ID& cid, bool loading = false) const;

 private:
  std::vector<ClassEntry> entries_;
};

/// The one directory of the running host.
ClassDirectory& TheClassDirectory();
/// Shorthand for TheClassDirectory().Create(...), as plug-ins spell it.
void* CreateInstance(SClass_ID sclass, const Class_ID& cid);
