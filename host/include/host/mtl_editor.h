#pragma once
/// \file The material editor's side of maps and materials: the editor's
/// parameter interface that rollouts are made in, and the parameter dialog
/// an object shows there (ParamDlg). In the headless host the editor is a
/// hidden window; its rollouts are child dialogs that tests drive with
/// messages.

#include "host/class_id.h"
#include "host/time.h"
#include "host/ui_types.h"

class ReferenceTarget;

/// What the material editor offers the dialogs it shows.
class IMtlParams {
 public:
  virtual ~IMtlParams() = default;
  /// The window that holds the editor's rollouts.
  virtual HWND RollupWindow() = 0;
  /// The time the editor shows.
  virtual TimeValue GetTime() = 0;
};

/// The material editor of the headless host: a hidden window made on the
/// calling thread, destroyed with the object.
class MaterialEditor : public IMtlParams {
 public:
  MaterialEditor();
  ~MaterialEditor() override;
  MaterialEditor(const MaterialEditor&) = delete;
  MaterialEditor& operator=(const MaterialEditor&) = delete;
  HWND RollupWindow() override { return window_; }
  TimeValue GetTime() override;

 private:
  HWND window_ = nullptr;
};

/// The dialog of a map, material or coordinate generator in the material
/// editor. Its object makes it (CreateParamDlg); the editor moves it to
/// another object of the class (SetThing) and ends it (DeleteThis).
class ParamDlg {
 public:
  virtual Class_ID ClassID() = 0;
  /// Shows another object of the same class.
  virtual void SetThing(ReferenceTarget* thing) = 0;
  virtual ReferenceTarget* GetThing() = 0;
  /// The editor's time moved.
  virtual void SetTime(TimeValue t) = 0;
  /// Shows the object's values again.
  virtual void ReloadDialog() = 0;
  /// Closes the dialog and deletes it.
  virtual void DeleteThis() = 0;
  virtual void ActivateDlg(bool onOff) {}

 protected:
  virtual ~ParamDlg() = default;
};
