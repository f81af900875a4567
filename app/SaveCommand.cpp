// `ignirex save`: a scene written as the host's binary scene file.
#include <fmt/format.h>

#include <memory>

#include "Commands.h"
#include "Session.h"
#include "host/core.h"
#include "host/scene.h"
#include "host/scene_file.h"
#include "scene/BinaryScene.h"

namespace {

// The exit code is 0 once the file is written and 1 when the output is refused or when loading or
// saving throws. The output is checked before the session is built, so a refused one costs no
// module loading.
int runSave(const std::string& scenePath, const std::string& output) {
  if (!IsBinarySceneFile(output)) {
    fmt::print(stderr, "ignirex save: the output must be a binary scene file (.irs), not '{}'\n", output);
    return 1;
  }
  Session session;
  // Module problems are only reported. The save goes on with the classes that did load.
  for (const std::string& e : session.loadErrors()) fmt::print(stderr, "ignirex: {}\n", e);
  int status = 0;
  try {
    const LoadedScene scene = LoadAnySceneFile(scenePath);
    for (const std::string& w : scene.warnings) fmt::print(stderr, "ignirex save: warning: {}\n", w);
    SaveBinaryScene(scene, output);
    fmt::print("wrote {}: {} nodes, {} atmospheric effects, {} render effects\n", output, scene.nodes.size(),
               scene.environment.size(), scene.effects.size());
  } catch (const SceneError& e) {
    fmt::print(stderr, "{}\n", e.what());
    status = 1;
  } catch (const SceneFileError& e) {
    fmt::print(stderr, "ignirex save: {}\n", e.what());
    status = 1;
  }
  // The scene's objects go while their modules are still open.
  GetCOREInterface()->NewScene();
  // The catch blocks set `status` instead of returning, so a failed save empties the scene too,
  // before `session` and its module loader are destroyed on return.
  return status;
}

}  // namespace

void addSaveCommand(CLI::App& app) {
  auto* cmd = app.add_subcommand("save", "Write a scene (.json or .irs) as a binary scene file (.irs)");
  auto scene = std::make_shared<std::string>();
  auto output = std::make_shared<std::string>();
  cmd->add_option("scene", *scene, "The scene file to read (.json or .irs)")->required();
  cmd->add_option("-o,--output", *output, "The binary scene file to write (.irs)")->required();
  // The shared pointers are captured by value because the parser fills the strings after this
  // function has returned. By the time std::exit runs, runSave has returned and its session is
  // gone.
  cmd->callback([scene, output] { std::exit(runSave(*scene, *output)); });
}
