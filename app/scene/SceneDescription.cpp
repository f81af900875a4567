/*
 * Turns a loaded scene into indented text: the render settings, then nodes, environment and render
 * effects in the scene's order. The helpers append to one output string or return a fragment for
 * it, and the indent shows what belongs to what. Nodes list their objects' parameters in full,
 * while effects and maps are compared with a freshly created object of the same class and list
 * only the differences. A parameter with a controller is shown by its keys.
 */
#include "scene/SceneDescription.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/atmospheric.h"
#include "host/class_directory.h"
#include "host/effect.h"
#include "host/node.h"
#include "host/texmap.h"
#include "host/node_picking.h"
#include "host/object.h"
#include "host/transform_control.h"
#include "scene/ClassLookup.h"
#include "scene/ColorFieldEntry.h"
#include "scene/ObjectData.h"
#include "scene/Parameters.h"
#include "shared/FireShapeNode.h"

namespace {

// "none" means an empty list, while "(missing)" stands for a null entry in a list that has others
// or is made of such entries.
std::string NodeList(const std::vector<INode*>& nodes) {
  if (nodes.empty()) return "none";
  std::string s;
  for (INode* n : nodes) s += (s.empty() ? "" : ", ") + (n ? n->GetName() : std::string("(missing)"));
  return s;
}

// The name the class directory knows the object's class by.
std::string RegisteredName(Animatable* a) {
  // Both IDs must match. ChangedParams hands the name found here to CreateDefault, so it also
  // decides which class an object is compared with.
  for (const ClassEntry& e : TheClassDirectory().Entries())
    if (e.desc->SuperClassID() == a->SuperClassID() && e.desc->ClassID() == a->ClassID())
      return e.name;
  // A class the directory does not list falls back on the name it gives itself.
  std::string name;
  a->GetClassName(name);
  return name;
}

// Divides as double so that a time between two frames keeps its fraction: at 160 ticks per frame,
// 240 ticks read "1.5".
std::string FrameText(TimeValue t) { return fmt::format("{:g}", double(t) / GetTicksPerFrame()); }

const char* InterpName(KeyInterp k) {
  return k == KeyInterp::Linear ? "linear" : k == KeyInterp::Step ? "step" : "smooth";
}

// Writes each key as frame then value, for example "keys (linear): 0 1, 10 2.5". A control whose
// dimension is not 1 is written as three numbers in brackets.
std::string KeysText(const Control* c) {
  std::string s = fmt::format("keys ({}):", InterpName(c->Interpolation()));
  for (int k = 0; k < c->NumKeys(); ++k) {
    const Control::Key& key = c->GetKey(k);
    s += " " + FrameText(key.time) + " ";
    s += c->Dimension() == 1
             ? fmt::format("{:g}", key.value[0])
             : fmt::format("[{:g}, {:g}, {:g}]", key.value[0], key.value[1], key.value[2]);
    if (k + 1 < c->NumKeys()) s += ",";
  }
  return s;
}

std::string ParamText(const ParamRef& p) {
  if (Control* c = p.block->GetController(p.index)) return KeysText(c);
  return ParamValueText(p.block, p.index, 0);
}

// "name value, name value" for every parameter.
std::string InlineParams(Animatable* a) {
  std::string s;
  for (const ParamRef& p : ListParameters(a))
    s += (s.empty() ? "" : ", ") + p.name + " " + ParamText(p);
  return s;
}

// Joins object data and parameters as "Class (data; name value, name value)". The semicolon
// appears only when both parts exist, and the brackets only when at least one does.
std::string ClassWithParams(Animatable* a) {
  // A binary file may leave a reference empty; the description says so.
  if (!a) return "(missing)";
  std::string params = InlineParams(a);
  if (auto* obj = dynamic_cast<Object*>(a)) {
    const std::string data = DescribeObjectData(obj);
    if (!data.empty()) params = data + (params.empty() ? "" : "; " + params);
  }
  return RegisteredName(a) + (params.empty() ? "" : " (" + params + ")");
}

void DescribeTransform(std::string& out, INode* node) {
  TransformController* tm = node->GetTMController();
  if (!tm) {
    out += "    no transform controller\n";
    return;
  }
  static const char* const names[3] = {"position", "rotate", "scale"};
  std::string s;
  for (int i = 0; i < 3; ++i) {
    const Control* c = tm->GetTrack(TransformController::Track(i));
    if (!c || c->NumKeys() == 0) continue;
    // The value that leaves a node unchanged: 1 for scale, 0 for position and rotation. A single
    // key at rest is left out, so scale [1, 1, 1] is silent and [1, 1, 2] is shown. Two or more
    // keys are shown even if they all hold the rest value.
    const float rest = i == 2 ? 1.f : 0.f;
    const float* v = c->GetKey(0).value;
    if (c->NumKeys() == 1 && v[0] == rest && v[1] == rest && v[2] == rest) continue;
    s += (s.empty() ? "" : "; ") + std::string(names[i]) + " ";
    s += c->NumKeys() == 1 ? fmt::format("[{:g}, {:g}, {:g}]", v[0], v[1], v[2]) : KeysText(c);
  }
  if (INode* target = tm->GetLookAtTarget())
    s += (s.empty() ? "" : "; ") + ("target " + target->GetName());
  // A node with its tracks at rest and no look-at target gets no transform line at all.
  if (!s.empty()) out += "    " + s + "\n";
}

// Declared ahead because DescribeNode calls it before its definition.
void DescribeMapSlots(std::string& out, ReferenceTarget* holder, const std::string& indent);

void DescribeNode(std::string& out, INode* node) {
  Object* obj = node->GetObjectRef();
  out += "  " + node->GetName() + ": " + (obj ? ClassWithParams(obj->FindBaseObject()) : "no object") +
         "\n";
  // A node directly under the scene's root counts as having no parent.
  if (INode* parent = node->GetParentNode(); parent && !parent->IsRootNode())
    out += "    parent " + parent->GetName() + "\n";
  DescribeTransform(out, node);
  if (Mtl* mtl = node->GetMtl()) {
    out += "    material " + ClassWithParams(mtl) + "\n";
    DescribeMapSlots(out, mtl, "      ");
  }
  // Picking is asked of the base object, not of the modifier stack that may be wrapped around it.
  Object* base = obj ? obj->FindBaseObject() : nullptr;
  if (auto* picking = base ? static_cast<INodePicking*>(base->GetInterface(NODE_PICKING_INTERFACE)) : nullptr)
    for (const std::string& role : picking->PickRoles())
      out += "    " + role + ": " + NodeList(picking->PickedNodes(role)) + "\n";
  if (auto* derived = dynamic_cast<IDerivedObject*>(obj)) {
    // Bottom of the stack first: the order they apply in.
    for (int i = derived->NumModifiers() - 1; i >= 0; --i)
      out += "    modifier " + ClassWithParams(derived->GetModifier(i)) + "\n";
  }
  // Walks from the last binding to the first, like the modifiers above. A binding that is null or
  // has lost its node still gets a line, so the number of lines matches the number of bindings.
  for (int i = node->NumWSMBindings() - 1; i >= 0; --i) {
    SimpleWSMMod* binding = node->GetWSMBinding(i);
    INode* warp = binding ? binding->GetWSMNode() : nullptr;
    out += "    space warp " + (warp ? warp->GetName() : std::string("(gone)")) + "\n";
  }
}


// The parameters of `a` whose values differ from a fresh object's of its
// class, as (name, value text); `fresh` receives that object.
std::vector<std::pair<std::string, std::string>> ChangedParams(Animatable* a, ClassKind kind, Animatable*& fresh) {
  // The caller owns the object put in `fresh` and must pass it to DisposeObject once done
  // comparing.
  fresh = CreateDefault(RegisteredName(a), kind);
  const std::vector<ParamRef> now = ListParameters(a);
  const std::vector<ParamRef> defaults = fresh ? ListParameters(fresh) : std::vector<ParamRef>();
  std::vector<std::pair<std::string, std::string>> changed;
  // Parameters are paired by index, and the names must agree too. One with no partner at its index
  // counts as changed, so if no fresh object could be made, every parameter is listed.
  for (size_t i = 0; i < now.size(); ++i) {
    const bool same =
        i < defaults.size() && defaults[i].name == now[i].name &&
        SameParamValue(now[i].block, now[i].index, defaults[i].block, defaults[i].index);
    if (!same) changed.emplace_back(now[i].name, ParamText(now[i]));
  }
  return changed;
}

void DescribeChangedParams(std::string& out, Animatable* a, ClassKind kind) {
  Animatable* fresh = nullptr;
  std::string lines;
  for (const auto& [name, value] : ChangedParams(a, kind, fresh)) lines += fmt::format("      \"{}\" {}\n", name, value);
  out += lines.empty() ? "    all parameters at their defaults\n"
                       : "    parameters that differ from the defaults:\n" + lines;
  // Palettes are compared apart from the parameters and need the same fresh object.
  if (auto* target = dynamic_cast<ReferenceTarget*>(a); target && TakesColorField(target)) {
    const std::string palettes = DescribeChangedPalettes(target, dynamic_cast<ReferenceTarget*>(fresh));
    out += palettes.empty() ? "    all palettes at their defaults\n"
                            : "    palettes that differ from the defaults:\n" + palettes;
  }
  // Disposed of last, because the palette comparison above still reads it.
  DisposeObject(fresh);
}

// A holder's maps, one line each with the parameters that differ from the
// map's defaults, nested under it.
void DescribeMapSlots(std::string& out, ReferenceTarget* holder, const std::string& indent) {
  auto* slots = holder ? static_cast<ISubMap*>(holder->GetInterface(SUBMAP_INTERFACE)) : nullptr;
  // A holder without the sub-map interface adds nothing; this, or having no filled slots, is what
  // ends the recursion.
  if (!slots) return;
  for (int i = 0; i < slots->NumSubTexmaps(); ++i) {
    Texmap* map = slots->GetSubTexmap(i);
    if (!map) continue;
    Animatable* fresh = nullptr;
    std::string params;
    for (const auto& [name, value] : ChangedParams(map, ClassKind::Texmap, fresh))
      params += (params.empty() ? "" : ", ") + name + " " + value;
    // The differences are already held as text, so the fresh map can go before the line is
    // written.
    DisposeObject(fresh);
    out += indent + slots->GetSubTexmapSlotName(i) + ": " + RegisteredName(map) +
           (params.empty() ? "" : " (" + params + ")") + "\n";
    // Coordinates are listed in full, not only where they differ from the defaults.
    if (XYZGen* gen = map->GetTheXYZGen()) out += indent + "  coordinates: " + InlineParams(gen) + "\n";
    // Each level of nested maps moves two spaces further in.
    DescribeMapSlots(out, map, indent + "  ");
  }
}

// One template serves both Atmospheric and Effect; the parts that depend on an interface are
// written only when the effect returns it.
template <class EffectBase>
void DescribeEffect(std::string& out, EffectBase* e, ClassKind kind) {
  out += "  " + (e->GetInstanceName().empty() ? std::string() : "'" + e->GetInstanceName() + "' ") +
         "(" + RegisteredName(e) + ")" + (e->IsDisabled() ? ", disabled" : "") + "\n";
  std::vector<std::string> roles;
  auto* picking = static_cast<INodePicking*>(e->GetInterface(NODE_PICKING_INTERFACE));
  if (picking) {
    for (const std::string& role : picking->PickRoles())
      out += "    " + role + ": " + NodeList(picking->PickedNodes(role)) + "\n";
  }
  if (auto* fire = static_cast<IFireShapeNode*>(e->GetInterface(FIRE_SHAPE_NODE_INTERFACE))) {
    INode* shape = fire->currentShapeNode();
    out += "    flame shape node: " + (shape ? shape->GetName() : std::string("none"));
    std::vector<INode*> warps;
    // Without a shape node the loop starts at -1 and does not run. Null bindings are skipped, but
    // a binding whose node is gone is kept and reads "(missing)" in the list.
    for (int i = shape ? shape->NumWSMBindings() - 1 : -1; i >= 0; --i)
      if (SimpleWSMMod* binding = shape->GetWSMBinding(i)) warps.push_back(binding->GetWSMNode());
    out += warps.empty() ? "\n" : " (space warps: " + NodeList(warps) + ")\n";
  }
  // The branch is compiled for Atmospheric alone, so Effect needs no gizmo methods.
  if constexpr (std::is_same_v<EffectBase, Atmospheric>) {
    const std::vector<std::string> pr = picking ? picking->PickRoles() : std::vector<std::string>();
    // An atmospheric that offers "gizmos" as a picking role has had them listed above; this check
    // keeps them from appearing twice.
    if (std::find(pr.begin(), pr.end(), "gizmos") == pr.end() && e->NumGizmos() > 0) {
      std::vector<INode*> gizmos;
      for (int i = 0; i < e->NumGizmos(); ++i) gizmos.push_back(e->GetGizmo(i));
      out += "    gizmos: " + NodeList(gizmos) + "\n";
    }
  }
  DescribeChangedParams(out, e, kind);
  DescribeMapSlots(out, e, "    ");
}

}  // namespace

// Each section heading carries its count and is written even when the section is empty, so the
// layout stays the same for any scene.
std::string DescribeScene(const LoadedScene& scene) {
  std::string out = fmt::format("{}: {} frames per second\n", scene.file, scene.framesPerSecond);
  const RenderSettings& r = scene.render;
  out += fmt::format(
      "render {} x {}, frames {}-{}, camera {}, output {}, background [{:g}, {:g}, {:g}]\n",
      r.width, r.height, r.firstFrame, r.lastFrame, r.camera.empty() ? "none" : r.camera,
      r.output.empty() ? "none" : r.output, r.background.r, r.background.g, r.background.b);
  out += fmt::format("\nnodes ({}):\n", scene.nodes.size());
  for (INode* n : scene.nodes) DescribeNode(out, n);
  out += fmt::format("\nenvironment ({}):\n", scene.environment.size());
  for (Atmospheric* a : scene.environment) DescribeEffect(out, a, ClassKind::Atmospheric);
  out += fmt::format("\nrender effects ({}):\n", scene.effects.size());
  for (Effect* e : scene.effects) DescribeEffect(out, e, ClassKind::RenderEffect);
  return out;
}
