#include "host/core.h"

#include <thread>

#include "host/scene.h"
#include "host/window.h"

Interface::Interface() : scene_(std::make_unique<Scene>()), mainWindow_(nullptr) {}

Interface::~Interface() = default;

void Interface::NewScene() {
  // The new scene is in place before the old one goes, so whatever the old
  // scene's objects ask of the host while they are deleted finds a scene.
  std::unique_ptr<Scene> old = std::move(scene_);
  scene_ = std::make_unique<Scene>();
  old.reset();
}

void Interface::SwapScene(std::unique_ptr<Scene>& scene) {
  if (scene) std::swap(scene_, scene);
}

TimeValue Interface::GetTime() { return scene_->GetTime(); }
void Interface::SetTime(TimeValue t) { scene_->SetTime(t); }

INode* Interface::GetRootNode() { return scene_->GetRootNode(); }
INode* Interface::GetINodeByName(const std::string& name) { return scene_->GetINodeByName(name); }
INode* Interface::CreateObjectNode(Object* obj, const std::string& name) {
  return scene_->CreateObjectNode(obj, name);
}
bool Interface::DeleteNode(INode* node) { return scene_->DeleteNode(node); }
std::string Interface::MakeNameUnique(const std::string& name) {
  return scene_->MakeNameUnique(name);
}

int Interface::NumAtmospheric() { return scene_->NumAtmospheric(); }
Atmospheric* Interface::GetAtmospheric(int i) { return scene_->GetAtmospheric(i); }
bool Interface::AddAtmosphere(Atmospheric* atmos) { return scene_->AddAtmosphere(atmos); }
void Interface::DeleteAtmosphere(int i) { scene_->DeleteAtmosphere(i); }
void Interface::EditAtmosphere(Atmospheric* effect) { edited_ = effect; }
Atmospheric* Interface::EditedAtmosphere() {
  for (int i = 0; i < NumAtmospheric(); ++i)
    if (GetAtmospheric(i) == edited_) return edited_;
  return nullptr;
}
int Interface::NumEffects() { return scene_->NumEffects(); }
Effect* Interface::GetEffect(int i) { return scene_->GetEffect(i); }
bool Interface::AddEffect(Effect* effect) { return scene_->AddEffect(effect); }
void Interface::DeleteEffect(int i) { scene_->DeleteEffect(i); }

void Interface::RedrawViews(TimeValue, uint32_t viewFlags) {
  lastRedrawFlags_ = viewFlags;
  ++redraws_;
}

void Interface::ForceCompleteRedraw() { ++completeRedraws_; }

void Interface::SetMainHWnd(HWND hwnd) { mainWindow_ = hwnd; }

HWND Interface::GetMainHWnd() { return mainWindow_ ? mainWindow_ : GetMainWindow(); }

int Interface::NumberOfProcessors() const {
  if (const int n = processors_.load(); n > 0) return n;
  const unsigned machine = std::thread::hardware_concurrency();
  return machine > 0 ? int(machine) : 1;
}

Interface* GetCOREInterface() {
  // Never destroyed: at exit the modules whose objects the scene holds may
  // already be closed. A program that wants a clean end calls NewScene first.
  static Interface* core = new Interface;
  return core;
}
