/*
 * Builds a node's material and the tree of texture maps below it. The slot keys are not fixed:
 * they are asked from the created object through ISubMap, so an object must exist before its entry
 * can be checked. LoadMapSlots calls LoadMap for each slot the entry fills, and LoadMap calls
 * LoadMapSlots for the new map, so maps nest as deep as the file does. Each level adds to the
 * label that messages use.
 */
#include "scene/MaterialEntry.h"

#include "host/node.h"
#include "host/texmap.h"
#include "scene/ClassLookup.h"
#include "scene/ColorFieldEntry.h"
#include "scene/Parameters.h"

namespace {

ISubMap* SlotsOf(ReferenceTarget* holder) {
  return holder ? static_cast<ISubMap*>(holder->GetInterface(SUBMAP_INTERFACE)) : nullptr;
}

Texmap* LoadMap(const JsonAt& entry, const std::string& slot, const std::string& owner) {
  entry.RequireObject("a texture map");
  std::string className;
  Animatable* made =
      CreateByClassName(entry.Member("class", "a texture map"), ClassKind::Texmap, className);
  auto* map = dynamic_cast<Texmap*>(made);
  const std::string label = "'" + slot + "' of " + owner + " (" + className + ")";
  // Lists the keys that are read separately below, so that SetParameters does not take them for
  // parameters of the map.
  std::vector<std::string> notParams = {"class", "coordinates"};
  // Added only for maps that take one; for others the key is left to SetParameters like any
  // parameter name.
  if (TakesColorField(map)) notParams.push_back("color field");
  for (const std::string& key : MapSlotKeys(map)) notParams.push_back(key);
  // The caller gets the map only on return, so until then a failure in any of these steps, nested
  // maps included, has to dispose of it here.
  try {
    SetParameters(map, className, entry, notParams);
    if (auto v = entry.Find("coordinates")) {
      XYZGen* gen = map->GetTheXYZGen();
      if (!v->json().is_object()) v->Expected("the coordinate generator's parameters");
      if (!gen) v->FailAtKey(className + " has no coordinate generator");
      SetParameters(gen, "XYZ Coordinates", *v);
    }
    if (auto v = entry.Find("color field"); v && TakesColorField(map))
      LoadColorFieldEntry(map, *v, label);
    LoadMapSlots(map, entry, label);
  } catch (...) {
    DisposeObject(map);  // no slot holds it yet
    throw;
  }
  return map;
}

}  // namespace

std::vector<std::string> MapSlotKeys(ReferenceTarget* holder) {
  std::vector<std::string> keys;
  if (ISubMap* slots = SlotsOf(holder))
    for (int i = 0; i < slots->NumSubTexmaps(); ++i) keys.push_back(slots->GetSubTexmapSlotName(i));
  return keys;
}

void LoadMapSlots(ReferenceTarget* holder, const JsonAt& entry, const std::string& label) {
  ISubMap* slots = SlotsOf(holder);
  if (!slots) return;
  for (int i = 0; i < slots->NumSubTexmaps(); ++i) {
    const std::string slot = slots->GetSubTexmapSlotName(i);
    // A slot the entry does not name keeps what it has. SetSubTexmap runs only after LoadMap has
    // succeeded, so a half-read map never reaches the slot.
    if (auto v = entry.Find(slot)) slots->SetSubTexmap(i, LoadMap(*v, slot, label));
  }
}

void LoadNodeMaterial(INode* node, const JsonAt& entry) {
  entry.RequireObject("a material");
  std::string className;
  auto* mtl = dynamic_cast<Mtl*>(
      CreateByClassName(entry.Member("class", "a material"), ClassKind::Material, className));
  // The node holds it from here on, so a failure below leaves nothing loose.
  node->SetMtl(mtl);
  const std::string label = "the material of '" + node->GetName() + "' (" + className + ")";
  // Collected after creation, since the slot names depend on the material's class.
  std::vector<std::string> notParams = {"class"};
  for (const std::string& key : MapSlotKeys(mtl)) notParams.push_back(key);
  SetParameters(mtl, className, entry, notParams);
  LoadMapSlots(mtl, entry, label);
}
