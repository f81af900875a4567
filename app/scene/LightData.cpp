/*
 * Reads a light's shadow type and its include or exclude list from the object's entry, and
 * describes them again as text. The functions test for LightObject with a dynamic_cast and do
 * nothing for other objects, so callers can pass any object. ReadLightData resolves node names
 * through the LoadContext, so the nodes must be registered before it runs.
 */
#include "scene/LightData.h"

#include "host/light.h"
#include "host/node.h"
#include "host/shadow.h"
#include "scene/LoadContext.h"
#include "scene/Suggest.h"

namespace {

constexpr const char* kRayTraced = "ray-traced";
constexpr const char* kShadowMap = "shadow map";
constexpr int kDefaultMapSize = 256;

void ReadShadowType(LightObject* light, const JsonAt& entry) {
  const std::optional<JsonAt> kind = entry.Find("shadow type");
  const std::optional<JsonAt> size = entry.Find("shadow map size");
  if (!kind) {
    if (size) size->FailAtKey("\"shadow map size\" goes with \"shadow type\": \"shadow map\"");
    return;
  }
  const std::string k = kind->String();
  ShadowType* type = nullptr;
  if (k == kRayTraced) {
    if (size) size->FailAtKey("ray-traced shadows have no map size");
    type = new RayTracedShadowType;
  } else if (k == kShadowMap) {
    type = new ShadowMapType(size ? size->Integer(1, MAX_SHADOW_MAP_SIZE) : kDefaultMapSize);
  } else {
    // Fails before any shadow type has been created, so there is nothing to release.
    kind->Fail("unknown shadow type '" + k + "'" + DidYouMean(k, {kRayTraced, kShadowMap}) +
               " (\"" + kRayTraced + "\" or \"" + kShadowMap + "\")");
  }
  std::string reason;
  // The light can refuse a type and give the reason. A refused type still belongs to this
  // function, and Fail throws, so it has to be deleted first.
  if (!light->SetShadowType(type, reason)) {
    type->DeleteThis();
    kind->Fail(reason);
  }
}

void ReadNodeList(LoadContext& cx, LightObject* light, const JsonAt& entry) {
  const std::optional<JsonAt> include = entry.Find("include"), exclude = entry.Find("exclude");
  if (include && exclude) exclude->FailAtKey("a light has either \"include\" or \"exclude\", not both");
  // Holds whichever key is present. With neither, this is the empty "exclude", and the light keeps
  // the list it has.
  const std::optional<JsonAt>& list = include ? include : exclude;
  if (!list) return;
  ExclList names;
  // Set even for an empty list, because "include": [] differs from no list: DescribeLightData
  // reports it as "includes nothing".
  names.SetInclude(include.has_value());
  // The names go into a local list, so an unknown node fails before the light's own list is
  // touched.
  for (const JsonAt& name : list->Elements("node names")) names.Add(cx.FindNode(name)->GetName());
  light->GetExclusionList() = names;
}

}  // namespace

std::vector<std::string> LightDataKeys(Object* obj) {
  if (!dynamic_cast<LightObject*>(obj)) return {};
  return {"shadow type", "shadow map size", "include", "exclude"};
}

void ReadLightData(LoadContext& cx, Object* obj, const JsonAt& entry) {
  auto* light = dynamic_cast<LightObject*>(obj);
  if (!light) return;
  ReadShadowType(light, entry);
  ReadNodeList(cx, light, entry);
}

std::string DescribeLightData(Object* obj) {
  auto* light = dynamic_cast<LightObject*>(obj);
  if (!light) return {};
  std::string s;
  // Only a shadow map is described; with another shadow type, or none, this part stays empty.
  if (auto* map = dynamic_cast<ShadowMapType*>(light->GetShadowType()))
    s = std::string(kShadowMap) + " " + std::to_string(map->MapSize());
  const ExclList& list = light->GetExclusionList();
  // An empty exclude list is the default and is left out, while an empty include list is reported.
  if (list.IsInclude() || !list.Names().empty()) {
    std::string names;
    for (const std::string& n : list.Names()) names += (names.empty() ? "" : ", ") + n;
    s += (s.empty() ? "" : "; ") + std::string(list.IsInclude() ? "includes " : "excludes ") +
         (names.empty() ? "nothing" : names);
  }
  return s;
}
