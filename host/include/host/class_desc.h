#pragma once
/// \file Class descriptors: how the host learns of a plug-in class and creates
/// its objects.

#include "host/class_id.h"
#include "host/plugin.h"

class Animatable;
class ParamBlockDesc2;

/// Describes one plug-in class. The host creates objects only through it.
class ClassDesc {
 public:
  virtual ~ClassDesc() = default;
  /// 1 when the class is offered to the user for creation.
  virtual int IsPublic() = 0;
  /// A new object of the class; `loading` is true when a scene load creates it.
  virtual Animatable* Create(bool loading = false) = 0;
  virtual const char* ClassName() = 0;
  virtual SClass_ID SuperClassID() = 0;
  virtual Class_ID ClassID() = 0;
  virtual const char* Category() = 0;

  // Queries with host defaults.
  virtual int NumParamBlockDescs() { return 0; }
  virtual ParamBlockDesc2* GetParamBlockDesc(int i) { return nullptr; }
  virtual unsigned InitialRollupPageState() { return 0x7FFFFFFF; }
  virtual const char* InternalName() { return nullptr; }
  virtual HINSTANCE HInstance() { return nullptr; }
};
