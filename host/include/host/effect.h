#pragma once
/// \file The base of render effects: post-processes of the finished image.

#include <string>

#include "host/reference.h"
#include "host/ui_types.h"

class Bitmap;
class RenderGlobalContext;
class IParamMap2;

/// Asked by long work from time to time; answering true stops it.
class CheckAbortCallback {
 public:
  virtual ~CheckAbortCallback() = default;
  /// `done` of `total` steps are finished; true asks to stop at once.
  virtual bool Progress(int done, int total) = 0;
};

/// A render effect (super class RENDER_EFFECT_CLASS_ID). The base keeps and
/// saves the instance name and the disabled flag.
class Effect : public ReferenceTarget {
 public:
  SClass_ID SuperClassID() override { return RENDER_EFFECT_CLASS_ID; }

  /// The name the effect shows in lists.
  virtual std::string GetName() { return {}; }
  const std::string& GetInstanceName() const { return instanceName_; }
  void SetInstanceName(const std::string& name) { instanceName_ = name; }

  /// Prepares the effect for the frame at t; `valid` narrows.
  virtual void Update(TimeValue t, Interval& valid) {}
  /// Whether the effect takes part at t: unless disabled.
  virtual bool Active(TimeValue t) { return !disabled_; }
  bool IsDisabled() const { return disabled_; }
  void SetDisabled(bool disabled) { disabled_ = disabled; }

  /// The G-buffer channels (GB_CHAN_* bits of host/bitmap.h) Apply needs at
  /// t; the renderer allocates them before it shades the frame.
  virtual uint32_t GBufferChannelsRequired(TimeValue t) { return 0; }
  /// Post-processes the finished frame at t: its pixels and G-buffer
  /// channels, after every atmospheric effect has shaded it. Runs on the
  /// renderer's calling thread, after the effects before it in the list;
  /// `abort` may be null. The base changes nothing.
  virtual void Apply(TimeValue t, Bitmap* bm, RenderGlobalContext* gc, CheckAbortCallback* abort) {}
  /// The effect's rollout on the render-effects panel, a child of `parent`;
  /// the caller closes it with DestroyParamMap2. Null when it has none.
  virtual IParamMap2* CreateParamDialog(HWND parent) { return nullptr; }

  /// Writes the base's data (the instance name and the disabled flag).
  IOResult Save(ISave* isave) override;
  /// Reads the base's chunk when it comes next.
  IOResult Load(ILoad* iload) override;

 private:
  std::string instanceName_;
  bool disabled_ = false;
};
