/*
 * Owns the contents of a scene: ordered lists of nodes, atmospherics and effects, and a root node
 * kept outside them. Nodes are both listed and attached under the root, so adding or deleting one
 * has to keep the list and the hierarchy in step. The lists close up when a target goes, so an
 * index is good only until the next deletion.
 */
#include "host/scene.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "host/atmospheric.h"
#include "host/effect.h"
#include "host/node.h"
#include "host/object.h"

/// An ordered list of references. A target deleted elsewhere clears its slot;
/// empty slots are dropped before the list is read or changed.
class Scene::RefList : public ReferenceMaker {
 public:
  ~RefList() override { Clear(); }

  int Count() {
    Compact();
    return int(slots_.size());
  }
  ReferenceTarget* Get(int i) {
    Compact();
    return i >= 0 && i < int(slots_.size()) ? slots_[i] : nullptr;
  }
  bool Contains(ReferenceTarget* t) {
    // Empty slots need no dropping first, since a null target is refused and cannot match one.
    return t && std::find(slots_.begin(), slots_.end(), t) != slots_.end();
  }
  bool Add(ReferenceTarget* t) {
    if (!t || Contains(t)) return false;
    Compact();
    // The slot has to exist before the reference is made, because SetReference ignores an index
    // past the end.
    slots_.push_back(nullptr);
    MakeRefByID(FOREVER, int(slots_.size()) - 1, t);
    return true;
  }
  void Remove(int i) {
    Compact();
    if (i < 0 || i >= int(slots_.size())) return;
    DeleteReference(i);
    Compact();
  }
  /// Drops every reference, last first.
  void Clear() {
    // The references are dropped while the slots still exist, as they are reached through NumRefs
    // and GetReference.
    DeleteAllRefsFromMe();
    slots_.clear();
  }

  int NumRefs() override { return int(slots_.size()); }
  RefTargetHandle GetReference(int i) override {
    return i >= 0 && i < int(slots_.size()) ? slots_[i] : nullptr;
  }
  void SetReference(int i, RefTargetHandle target) override {
    if (i >= 0 && i < int(slots_.size())) slots_[i] = target;
  }

 private:
  void Compact() { std::erase(slots_, nullptr); }
  std::vector<ReferenceTarget*> slots_;
};

Scene::Scene()
    : nodes_(std::make_unique<RefList>()),
      atmospherics_(std::make_unique<RefList>()),
      effects_(std::make_unique<RefList>()) {
  root_ = new INode();
  root_->SetRootNode(true);
  root_->SetName("Scene Root");
  root_->SetLocked(true);  // nothing refers to it; the scene deletes it
}

Scene::~Scene() {
  // Effects first: they refer to nodes, never the other way round.
  effects_->Clear();
  atmospherics_->Clear();
  // Deleted outright, newest first: a node some other node still refers to
  // (a look-at target) goes too, and its referrers hear of it.
  while (nodes_->Count() > 0) nodes_->Get(nodes_->Count() - 1)->DeleteMe();
  // The root is not in the node list, so the loop above does not reach it.
  root_->DeleteMe();
}

// ---- Nodes -----------------------------------------------------------------------

INode* Scene::CreateObjectNode(Object* obj, const std::string& name) {
  auto* node = new INode();
  nodes_->Add(node);
  if (obj) node->SetObjectRef(obj);
  std::string n = name;
  // A name given by the caller is kept even if another node has it; only a generated one is made
  // unique.
  if (n.empty()) {
    if (obj) obj->GetClassName(n);
    if (n.empty()) n = "Node";
    n = MakeNameUnique(n);
  }
  node->SetName(n);
  root_->AttachChild(node, false);
  return node;
}

bool Scene::AddNode(INode* node) {
  // Add refuses a node already listed, so a repeated call leaves its place in the hierarchy alone.
  if (!node || node == root_ || !nodes_->Add(node)) return false;
  root_->AttachChild(node, false);
  return true;
}

int Scene::NumNodes() { return nodes_->Count(); }

INode* Scene::GetNode(int i) { return static_cast<INode*>(nodes_->Get(i)); }

INode* Scene::GetINodeByName(const std::string& name) {
  // With duplicate names the first node in scene order wins.
  for (int i = 0, n = NumNodes(); i < n; ++i)
    if (GetNode(i)->GetName() == name) return GetNode(i);
  return nullptr;
}

bool Scene::DeleteNode(INode* node) {
  if (!node || node == root_ || !nodes_->Contains(node)) return false;
  // The children move up to the deleted node's parent, or to the root if it has none, before the
  // node goes. Each move shortens the child list, which ends the loop.
  INode* parent = node->GetParentNode() ? node->GetParentNode() : root_;
  while (node->NumberOfChildren() > 0) parent->AttachChild(node->GetChildNode(0), true);
  node->DeleteMe();  // clears the list's slot with every other reference to it
  return true;
}

// A free name comes back unchanged. Otherwise trailing digits are cut and numbers tried from 01:
// if "Box07" is taken, "Box01" is tried first, then "Box02". Two digits are a minimum, so 100
// follows 99. A name made only of digits leaves just the number.
std::string Scene::MakeNameUnique(const std::string& name) {
  if (!GetINodeByName(name)) return name;
  size_t end = name.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(name[end - 1]))) --end;
  const std::string base = name.substr(0, end);
  for (int k = 1;; ++k) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", k);
    std::string candidate = base + digits;
    if (!GetINodeByName(candidate)) return candidate;
  }
}

// ---- Effects ---------------------------------------------------------------------

int Scene::NumAtmospheric() { return atmospherics_->Count(); }

Atmospheric* Scene::GetAtmospheric(int i) {
  return static_cast<Atmospheric*>(atmospherics_->Get(i));
}

bool Scene::AddAtmosphere(Atmospheric* atmos) { return atmospherics_->Add(atmos); }

// An index out of range is ignored.
void Scene::DeleteAtmosphere(int i) { atmospherics_->Remove(i); }

int Scene::NumEffects() { return effects_->Count(); }

Effect* Scene::GetEffect(int i) { return static_cast<Effect*>(effects_->Get(i)); }

bool Scene::AddEffect(Effect* effect) { return effects_->Add(effect); }

void Scene::DeleteEffect(int i) { effects_->Remove(i); }
