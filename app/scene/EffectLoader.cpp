// "environment" and "effects": atmospheric and render effects by class name,
// with their parameters by name and the nodes they pick by role.
#include <algorithm>
#include <type_traits>

#include "host/atmospheric.h"
#include "host/effect.h"
#include "host/effect_lists.h"
#include "host/node.h"
#include "host/node_picking.h"
#include "host/scene.h"
#include "scene/ClassLookup.h"
#include "scene/ColorFieldEntry.h"
#include "scene/FireShapeNodeEntry.h"
#include "scene/LoadContext.h"
#include "scene/MaterialEntry.h"
#include "scene/Parameters.h"
#include "scene/PresetEntry.h"

namespace {

// A role's value: one node name or a list of them.
std::vector<JsonAt> NodeNames(const JsonAt& v) {
  if (v.json().is_string()) return {v};
  if (!v.json().is_array()) v.Expected("a node name or a list of node names");
  return v.Elements("node names");
}

// Picks the nodes of every role member of `entry`; an atmospheric effect
// without the picking interface still takes gizmos through its gizmo calls.
void PickNodes(LoadContext& cx, ReferenceTarget* effect, Atmospheric* atmos,
               const std::vector<std::string>& roles, const JsonAt& entry,
               const std::string& label) {
  auto* picking = static_cast<INodePicking*>(effect->GetInterface(NODE_PICKING_INTERFACE));
  const std::vector<std::string> pickRoles =
      picking ? picking->PickRoles() : std::vector<std::string>();
  for (const auto& [role, value] : entry.Members()) {
    if (std::find(roles.begin(), roles.end(), role) == roles.end()) continue;
    for (const JsonAt& name : NodeNames(value)) {
      INode* node = cx.FindNode(name);
      std::string reason;
      bool ok;
      if (std::find(pickRoles.begin(), pickRoles.end(), role) != pickRoles.end()) {
        ok = picking->PickNode(role, node, reason);
      } else {
        ok = atmos && atmos->OKGizmo(node);
        if (ok)
          atmos->AppendGizmo(node);
        else
          reason = "it is not a gizmo the effect can use";
      }
      if (!ok)
        name.Fail("'" + node->GetName() + "' cannot be one of the \"" + role + "\" of " + label +
                  (reason.empty() ? std::string() : ": " + reason));
    }
  }
}

// The lists of effects a render effect keeps (atmospheric effects keep none).
IEffectLists* ListsOf(ReferenceTarget* effect) {
  if (effect->SuperClassID() != RENDER_EFFECT_CLASS_ID) return nullptr;
  return static_cast<IEffectLists*>(effect->GetInterface(EFFECT_LISTS_INTERFACE));
}

// The keys an effect entry may have: its own and one per picking role.
std::vector<std::string> EntryKeys(ReferenceTarget* effect, bool gizmos,
                                   std::vector<std::string>& roles) {
  std::vector<std::string> keys = {"class", "name", "enabled", "params"};
  if (TakesPresets(effect)) keys.push_back("preset");
  if (TakesColorField(effect)) keys.push_back("color field");
  for (const std::string& k : ShapeNodeKeys(effect)) keys.push_back(k);
  for (const std::string& k : MapSlotKeys(effect)) keys.push_back(k);
  if (IEffectLists* lists = ListsOf(effect))
    for (const std::string& list : lists->EffectListNames()) keys.push_back(list);
  if (auto* picking = static_cast<INodePicking*>(effect->GetInterface(NODE_PICKING_INTERFACE)))
    roles = picking->PickRoles();
  if (gizmos && std::find(roles.begin(), roles.end(), "gizmos") == roles.end())
    roles.push_back("gizmos");
  keys.insert(keys.end(), roles.begin(), roles.end());
  return keys;
}

// Reads one entry into `effect` (already listed in the scene).
template <class EffectBase>
void LoadEntry(LoadContext& cx, EffectBase* effect, const std::string& className,
               const JsonAt& entry, std::string_view what) {
  std::vector<std::string> roles;
  entry.CheckKeys(EntryKeys(effect, std::is_same_v<EffectBase, Atmospheric>, roles), what);
  std::string label = className;
  if (auto v = entry.Find("name")) {
    effect->SetInstanceName(v->String());
    label = "'" + v->String() + "' (" + className + ")";
  }
  if (auto v = entry.Find("enabled")) effect->SetDisabled(!v->Boolean());
  // A preset first: the entry's own parameters then change what it set.
  if (auto v = entry.Find("preset")) LoadPresetEntry(cx, effect, *v, label);
  if (auto v = entry.Find("params")) SetParameters(effect, className, *v);
  if (auto v = entry.Find("color field")) LoadColorFieldEntry(effect, *v, label);
  LoadMapSlots(effect, entry, label);
  Atmospheric* atmos = nullptr;
  if constexpr (std::is_same_v<EffectBase, Atmospheric>) atmos = effect;
  PickNodes(cx, effect, atmos, roles, entry, label);
  // After the emitters: the shape node goes under the only one.
  LoadShapeNode(cx, effect, entry, label);
}

}  // namespace

void LoadEnvironment(LoadContext& cx, const JsonAt& environment) {
  for (const JsonAt& entry : environment.Elements("atmospheric effects")) {
    entry.RequireObject("an atmospheric effect");
    std::string className;
    auto* atmos = static_cast<Atmospheric*>(CreateByClassName(
        entry.Member("class", "an atmospheric effect"), ClassKind::Atmospheric, className));
    // Listed first: the scene then owns it, and an effect may ask for its place in the list.
    cx.scene.AddAtmosphere(atmos);
    cx.out.environment.push_back(atmos);
    LoadEntry(cx, atmos, className, entry, "an atmospheric effect");
  }
}

void LoadEffects(LoadContext& cx, const JsonAt& effects) {
  for (const JsonAt& entry : effects.Elements("render effects")) {
    entry.RequireObject("a render effect");
    std::string className;
    auto* effect = static_cast<Effect*>(CreateByClassName(entry.Member("class", "a render effect"),
                                                          ClassKind::RenderEffect, className));
    cx.scene.AddEffect(effect);
    cx.out.effects.push_back(effect);
    LoadEntry(cx, effect, className, entry, "a render effect");
    // Its lists of effects ("fires") are filled by name with the objects' lists.
    if (IEffectLists* lists = ListsOf(effect)) {
      const std::string name = entry.Find("name") ? entry.Find("name")->String() : className;
      cx.pendingLists.push_back({lists, "'" + name + "' (" + className + ")", entry, "it tags nothing"});
    }
  }
}
