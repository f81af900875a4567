// `ignirex flames scene.json --frame N`: the flame build of one frame as JSON,
// for every fire of the scene.
#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "FlameObj.h"
#include "Session.h"
#include "host/atmospheric.h"
#include "host/checked_file.h"
#include "host/core.h"
#include "host/memory_budget.h"
#include "host/node.h"
#include "host/scene_file.h"
#include "output/ImageWriter.h"
#include "scene/BinaryScene.h"
#include "scene/SceneLoader.h"
#include "shared/FireBuild.h"

namespace {
using nlohmann::json;

json point(const Point3& p) { return json::array({p.x, p.y, p.z}); }

// Reads the flame's record as the last Update left it, so runFlames calls this only after updating
// the fire. The four per-point arrays are filled in one loop and stay parallel: entry j of each
// belongs to point j.
json flameJson(const IFireBuild& build, int i) {
  const FlameRecord& r = *build.flame(i);
  INode* emitter = build.flameEmitterNode(i);
  json f;
  // A flame may have no emitter node; its name is then written as an empty string, so the key is
  // present for every flame.
  f["emitter"] = emitter ? emitter->GetName() : "";
  f["serial"] = r.serial;
  f["startWidth"] = r.startWidth;
  f["endWidth"] = r.endWidth;
  f["pointCount"] = r.pointCount;
  f["startPos"] = point(r.startPos);
  f["normal"] = point(r.normal);
  f["dead"] = r.dead != 0;
  json points = json::array(), alpha = json::array(), map = json::array(),
       surface = json::array();
  for (int j = 0; j < r.pointCount; ++j) {
    points.push_back(point(r.points[j]));
    alpha.push_back(r.alpha[j]);
    map.push_back(r.mapValue[j]);
    surface.push_back(r.surfaceFactor[j]);
  }
  f["points"] = points;
  f["alpha"] = alpha;
  f["mapValues"] = map;
  f["surfaceFactors"] = surface;
  json live = json::array();
  // The intervals form a linked list that ends at null; a flame without one gets an empty array.
  for (const LiveInterval* li = r.liveIntervals; li; li = li->next)
    live.push_back({{"start", li->tStart}, {"end", li->tEnd}});
  f["liveIntervals"] = live;
  return f;
}

// Loads the scene, builds its fires at one frame and writes the results, returning the exit
// status. Both outputs are gathered in memory and written only after the last fire is built, so a
// refused build leaves neither of them half done.
int runFlames(const std::string& scenePath, int frame, const std::string& outPath, const std::string& objPath,
              int threads) {
  Session session;
  for (const std::string& e : session.loadErrors()) fmt::print(stderr, "ignirex: {}\n", e);
  Interface* ip = GetCOREInterface();
  // 0 leaves the host's own processor count in place.
  if (threads > 0) ip->SetProcessorCount(threads);
  LoadedScene scene;
  try {
    scene = LoadAnySceneFile(scenePath);
    for (const std::string& w : scene.warnings) fmt::print(stderr, "ignirex flames: warning: {}\n", w);
  } catch (const SceneError& e) {
    fmt::print(stderr, "{}\n", e.what());
    return 1;
  } catch (const SceneFileError& e) {
    fmt::print(stderr, "ignirex flames: {}\n", e.what());
    return 1;
  }
  // The product is taken in 64 bits because a large frame number would overflow an int. Once both
  // bounds hold, the 32-bit product below is exact.
  if (int64_t(frame) * GetTicksPerFrame() > TIME_PosInfinity || int64_t(frame) * GetTicksPerFrame() < -TIME_PosInfinity) {
    fmt::print(stderr, "ignirex flames: frame {} is beyond the host's time at {} frames per second\n", frame,
               TIME_TICKSPERSEC / GetTicksPerFrame());
    return 1;
  }
  const TimeValue t = TimeValue(frame) * GetTicksPerFrame();
  ip->SetTime(t);
  json out;
  out["scene"] = scenePath;
  out["frame"] = frame;
  out["fires"] = json::array();
  std::string obj = "# flames of " + scenePath + " at frame " + std::to_string(frame) + "\n";
  int64_t objVertices = 0;
  // The environment can hold effects that are not fires; those lack the build interface and are
  // passed over.
  for (Atmospheric* a : scene.environment) {
    auto* build = static_cast<IFireBuild*>(a->GetInterface(FIRE_BUILD_INTERFACE));
    if (!build) continue;
    // Update takes an interval to narrow, but only this one time is built, so the result is not
    // used.
    Interval valid = FOREVER;
    a->Update(t, valid);
    // A build the budget refused is not written as if it had no flames.
    if (std::optional<std::string> refusal = GetMemoryBudget()->TakeRefusal()) {
      fmt::print(stderr, "ignirex flames: frame {}: {}\n", frame, *refusal);
      ip->NewScene();
      return 1;
    }
    json fire;
    fire["name"] = a->GetInstanceName();
    fire["flames"] = json::array();
    for (int i = 0; i < build->flameCount(); ++i) fire["flames"].push_back(flameJson(*build, i));
    out["fires"].push_back(fire);
    // The one counter runs through all the fires, since OBJ indices do not restart at a new
    // object.
    if (!objPath.empty()) AppendFlameObj(obj, a->GetInstanceName(), *build, objVertices);
  }
  if (!objPath.empty()) {
    const std::string error = WriteWholeFile(objPath, TemporaryPathFor(objPath), obj.data(), obj.size());
    if (!error.empty()) {
      fmt::print(stderr, "ignirex flames: cannot write {}: {}\n", objPath, error);
      ip->NewScene();
      return 1;
    }
  }
  const std::string text = out.dump(1) + "\n";
  // With --obj alone no JSON is written; with --obj and "-o -" the JSON still goes to standard
  // output. Without --obj, an empty path and "-" mean the same.
  if (!objPath.empty() && outPath.empty()) {
    // The lines were asked for; the JSON only when -o names a place for it.
  } else if (outPath.empty() || outPath == "-") {
    // The flush pushes the buffered text out here, so that a full disk or a closed pipe shows as a
    // failure instead of passing unnoticed at exit.
    if (!(std::cout << text << std::flush)) {
      fmt::print(stderr, "ignirex flames: cannot write the standard output\n");
      ip->NewScene();
      return 1;
    }
  } else {
    const std::string error = WriteWholeFile(outPath, TemporaryPathFor(outPath), text.data(), text.size());
    if (!error.empty()) {
      fmt::print(stderr, "ignirex flames: cannot write {}: {}\n", outPath, error);
      ip->NewScene();
      return 1;
    }
  }
  // The scene is emptied before `session` is destroyed on return, as on the error paths above.
  ip->NewScene();
  return 0;
}
}  // namespace

void addFlamesCommand(CLI::App& app) {
  auto* cmd = app.add_subcommand("flames", "Write the flame build of one frame as JSON, or its lines as OBJ");
  // CLI11 keeps references to these values and fills them while parsing, after this function has
  // returned. The callback's copies of the shared pointers keep them alive until then.
  auto scene = std::make_shared<std::string>();
  auto frame = std::make_shared<int>(0);
  auto out = std::make_shared<std::string>();
  auto threads = std::make_shared<int>(0);
  auto obj = std::make_shared<std::string>();
  cmd->add_option("scene", *scene, "The scene file (.json or .irs)")->required();
  cmd->add_option("--frame,-f", *frame, "The frame to build (default 0)");
  cmd->add_option("-o,--output", *out, "Where to write the JSON (default: standard output; with --obj, none)");
  cmd->add_option("--obj", *obj,
                  "Write the flames as OBJ polylines (one line per visible flame, in world space) to this file");
  cmd->add_option("-t,--threads", *threads, "Worker threads (0: all cores)")->check(CLI::Range(0, HOST_MAX_PROCESSORS));
  cmd->callback([=] { std::exit(runFlames(*scene, *frame, *out, *obj, *threads)); });
}
