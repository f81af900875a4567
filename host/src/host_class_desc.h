#pragma once
// A descriptor for a host class that is made with `new T`.
#include "host/class_desc.h"

template <class T>
class HostClassDesc : public ClassDesc {
 public:
  /// `isPublic` false: made by the host or other objects only, not offered.
  HostClassDesc(const char* name, SClass_ID sclass, Class_ID id, const char* category,
                bool isPublic = true)
      : name_(name), sclass_(sclass), id_(id), category_(category), public_(isPublic) {}
  int IsPublic() override { return public_ ? 1 : 0; }
  Animatable* Create(bool) override { return new T; }
  const char* ClassName() override { return name_; }
  SClass_ID SuperClassID() override { return sclass_; }
  Class_ID ClassID() override { return id_; }
  const char* Category() override { return category_; }

 private:
  const char* name_;
  SClass_ID sclass_;
  Class_ID id_;
  const char* category_;
  bool public_;
};
