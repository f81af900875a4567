// Lists of effects that objects keep (a fire light's fires and its
// shadow-casting effects), filled by effect name once the environment is
// loaded. The first list is the object's main one: an entry that leaves it
// out gets every effect of the environment that the list accepts.
#include "host/atmospheric.h"
#include "host/effect_lists.h"
#include "scene/LoadContext.h"
#include "scene/Suggest.h"

namespace {

std::string EffectName(Atmospheric* a) {
  return a->GetInstanceName().empty() ? a->GetName() : a->GetInstanceName();
}

Atmospheric* FindEffect(LoadContext& cx, const JsonAt& name) {
  if (!name.json().is_string()) name.Expected("the name of an effect of \"environment\"");
  const std::string n = name.String();
  std::vector<std::string> names;
  for (Atmospheric* a : cx.out.environment) {
    if (EffectName(a) == n) return a;
    names.push_back(EffectName(a));
  }
  name.Fail("unknown effect '" + n + "'" +
            (names.empty() ? std::string(" (the scene's \"environment\" is empty)") : DidYouMean(n, names)));
}

void FillLists(LoadContext& cx, const PendingEffectLists& p) {
  const std::vector<std::string> lists = p.lists->EffectListNames();
  for (size_t k = 0; k < lists.size(); ++k) {
    const std::string& list = lists[k];
    std::string reason;
    if (auto v = p.entry.Find(list)) {
      for (const JsonAt& name : v->Elements("effect names")) {
        Atmospheric* a = FindEffect(cx, name);
        if (!p.lists->AddEffect(list, a, reason))
          name.Fail("'" + EffectName(a) + "' cannot be in \"" + list + "\" of " + p.label + ": " + reason);
      }
    } else if (k == 0) {
      for (Atmospheric* a : cx.out.environment)
        if (p.lists->AcceptsEffect(list, a, reason)) p.lists->AddEffect(list, a, reason);
    }
  }
  if (!lists.empty() && p.lists->Effects(lists[0]).empty())
    cx.out.warnings.push_back(p.label + " has nothing in \"" + lists[0] + "\" (no fire in the scene): " + p.whenEmpty);
}

}  // namespace

void LoadEffectLists(LoadContext& cx) {
  for (const PendingEffectLists& p : cx.pendingLists) FillLists(cx, p);
}
