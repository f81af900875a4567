#pragma once
/// \file The scene: the node hierarchy under its root, the environment's
/// atmospheric effects, the render effects and the current time.

#include <memory>
#include <string>

#include "host/time.h"

class INode;
class Object;
class Atmospheric;
class Effect;

/// Owns the root node and every node created in it. Nodes, atmospheric
/// effects and render effects are held by references, so a node or effect
/// that someone else also refers to stays alive while it is referred to, and
/// one the scene drops with no other referrer is deleted.
class Scene {
 public:
  /// An empty scene: the root node ("Scene Root") and nothing else, at time 0.
  Scene();
  /// Deletes the effects, then the nodes, then the root.
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  TimeValue GetTime() const { return time_; }
  void SetTime(TimeValue t) { time_ = t; }

  // Nodes.
  INode* GetRootNode() { return root_; }
  /// A new node for `obj` (may be null), child of the root. An empty name
  /// gives the object's class name (or "Node") made unique.
  INode* CreateObjectNode(Object* obj, const std::string& name = {});
  /// Number of nodes besides the root, and node i in creation order.
  /// Lists a node made elsewhere (a scene load) as a child of the root;
  /// refused when null, the root, or listed already.
  bool AddNode(INode* node);
  int NumNodes();
  INode* GetNode(int i);
  /// The first node (in creation order) with exactly this name; null when none.
  INode* GetINodeByName(const std::string& name);
  /// Deletes a node of this scene: its children move to its parent keeping
  /// their world transforms at the current time; its dependents hear of the
  /// deletion (REFMSG_TARGET_DELETED). The root cannot be deleted.
  bool DeleteNode(INode* node);
  /// `name` itself when no node has it; else the name with its trailing
  /// digits replaced by the smallest two-digit (or longer) number that is free.
  std::string MakeNameUnique(const std::string& name);

  // The environment's atmospheric effects, in order.
  int NumAtmospheric();
  Atmospheric* GetAtmospheric(int i);
  /// Appends an effect (refused when null or already listed).
  bool AddAtmosphere(Atmospheric* atmos);
  /// Drops effect i; it is deleted when nothing else refers to it.
  void DeleteAtmosphere(int i);

  // Render effects, in order.
  int NumEffects();
  Effect* GetEffect(int i);
  bool AddEffect(Effect* effect);
  void DeleteEffect(int i);

 private:
  class RefList;
  std::unique_ptr<RefList> nodes_, atmospherics_, effects_;
  INode* root_ = nullptr;
  TimeValue time_ = 0;
};
