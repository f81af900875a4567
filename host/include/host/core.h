#pragma once
/// \file The core interface: what plug-ins ask of the running host — the
/// scene and its time, the effect lists, redraws, the main window and the
/// machine.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "host/time.h"
#include "host/ui.h"

class Scene;
class INode;
class Object;
class Atmospheric;
class Effect;

/// Host state bit: the user is dragging something in a viewport right now.
constexpr uint32_t HOST_STATE_INTERACTING = 0x10;
/// View flag of a redraw request: redraw only what changed.
constexpr uint32_t REDRAW_NORMAL = 0;
/// View flag of a redraw request: redraw now, as while the user drags.
constexpr uint32_t REDRAW_INTERACTIVE = 8;
/// GetDir: the directory where plug-ins keep their settings files.
constexpr int APP_PLUGCFG_DIR = 9;
/// The most processors a command may ask the host to use: each may be a
/// worker thread with its own scratch memory.
constexpr int HOST_MAX_PROCESSORS = 1024;

/// The running host's services. Scene queries go to the current scene.
class Interface {
 public:
  Interface();
  ~Interface();
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;

  /// The current scene.
  Scene& GetScene() { return *scene_; }
  /// Replaces the current scene by an empty one (the old one is deleted).
  void NewScene();
  /// Makes `scene` the current scene and hands the old one back in it (a
  /// scene load builds into a fresh scene and keeps the old until it succeeds).
  void SwapScene(std::unique_ptr<Scene>& scene);

  // Time.
  TimeValue GetTime();
  void SetTime(TimeValue t);
  int GetTicksPerFrame() { return ::GetTicksPerFrame(); }

  // Nodes of the current scene.
  INode* GetRootNode();
  INode* GetINodeByName(const std::string& name);
  INode* CreateObjectNode(Object* obj, const std::string& name = {});
  bool DeleteNode(INode* node);
  std::string MakeNameUnique(const std::string& name);

  // Effects of the current scene.
  int NumAtmospheric();
  Atmospheric* GetAtmospheric(int i);
  bool AddAtmosphere(Atmospheric* atmos);
  void DeleteAtmosphere(int i);
  /// Opens the environment panel on `effect`, as a double click on an
  /// effect in a plug-in's list asks. The terminal host has no panel to show:
  /// it keeps the effect as the one being edited.
  void EditAtmosphere(Atmospheric* effect);
  /// The effect the environment panel edits: the last one asked for while it
  /// is still among the scene's effects, else null.
  Atmospheric* EditedAtmosphere();
  int NumEffects();
  Effect* GetEffect(int i);
  bool AddEffect(Effect* effect);
  void DeleteEffect(int i);

  // Redraws. The terminal host has no viewports to paint; it counts the
  // requests so that callers can be checked.
  void RedrawViews(TimeValue t, uint32_t viewFlags = REDRAW_NORMAL);
  void ForceCompleteRedraw();
  int RedrawViewsCount() const { return redraws_; }
  uint32_t LastRedrawFlags() const { return lastRedrawFlags_; }
  int CompleteRedrawCount() const { return completeRedraws_; }

  // The main window.
  /// The main window's handle; a placeholder until the user-interface model
  /// gives the host a real one (never null).
  /// The host's main window (GetMainWindow) unless another was set.
  HWND GetMainHWnd();
  void SetMainHWnd(HWND hwnd);
  bool IsMinimized() const { return minimized_; }
  void SetMinimized(bool minimized) { minimized_ = minimized; }

  /// A host directory by id, without a trailing '/'; "" for an id the host
  /// has none for. APP_PLUGCFG_DIR is $IGNIREX_CONFIG_DIR when set, else
  /// $XDG_CONFIG_HOME/ignirex, else ~/.config/ignirex; it is created when
  /// missing, so settings files can be written there at once.
  std::string GetDir(int which);

  /// The host's state bits (HOST_STATE_INTERACTING); 0 on the terminal host.
  uint32_t GetHostState() const { return hostState_; }
  void SetHostState(uint32_t bits) { hostState_ = bits; }
  /// Non-zero when the host runs without progress displays.
  int GetQuietMode() const { return quietMode_; }
  void SetQuietMode(int quiet) { quietMode_ = quiet; }

  /// Processors the host lets plug-ins use: the machine's (at least 1)
  /// unless SetProcessorCount chose another number.
  int NumberOfProcessors() const;
  /// Overrides the processor count (`--threads N`, at most
  /// HOST_MAX_PROCESSORS); 0 or less restores the machine's.
  void SetProcessorCount(int n) { processors_ = n > 0 ? std::min(n, HOST_MAX_PROCESSORS) : 0; }

 private:
  std::unique_ptr<Scene> scene_;
  Atmospheric* edited_ = nullptr;
  std::atomic<int> redraws_{0}, completeRedraws_{0};
  std::atomic<uint32_t> lastRedrawFlags_{0};
  HWND mainWindow_;
  std::atomic<bool> minimized_{false};
  std::atomic<uint32_t> hostState_{0};
  std::atomic<int> quietMode_{0};
  std::atomic<int> processors_{0};
};

/// The running host's interface.
Interface* GetCOREInterface();
