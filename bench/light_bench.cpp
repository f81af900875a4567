// The fire light's cost in the embedded default scene at 640 × 480, on every
// core: the frame with the light against the frame with it switched off,
// and the light's cached sublight colours against colours traced through
// the fire per shading point. Each iteration renders the next frame, so the
// light rebuilds and recolours its sublights as a sequence does.
// Run from the build's bin/ folder (the modules are found in bin/plugins).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "DefaultScene.h"
#include "Session.h"
#include "host/core.h"
#include "host/node.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "scene/Parameters.h"
#include "scene/SceneLoader.h"

namespace {

struct DefaultScene {
  DefaultScene() {
    scene = LoadSceneText(DefaultSceneText(), "default.json", std::filesystem::current_path());
    params.width = 640;
    params.height = 480;
    params.background = scene.render.background;
    params.camera = GetCOREInterface()->GetINodeByName(scene.render.camera);
    for (INode* n : scene.nodes) {
      std::string name;
      if (Object* o = n->GetObjectRef()) o->GetClassName(name);
      if (name == "Ignirex Light") fireLight = n->GetObjectRef();
    }
  }
  /// Sets a parameter of the fire light by name.
  void Set(const std::string& name, int value) {
    for (const ParamRef& p : ListParameters(fireLight))
      if (p.name == name) p.block->SetValue(p.index, 0, value);
  }
  Session session;
  LoadedScene scene;
  RenderParams params;
  Object* fireLight = nullptr;
};

DefaultScene& TheDefaultScene() {
  static DefaultScene* s = new DefaultScene;  // kept: the modules stay open to the end
  return *s;
}

// range(0): the light on (1) or off (0); range(1): "emittype", 1 cached, 0 ray-traced.
void BM_DefaultFrame(benchmark::State& state) {
  DefaultScene& s = TheDefaultScene();
  if (!s.fireLight) {
    state.SkipWithError("the default scene has no fire light");
    return;
  }
  s.Set("On", int(state.range(0)));
  s.Set("emittype", int(state.range(1)));
  Renderer renderer;
  Bitmap image;
  int frame = 0;
  for (auto _ : state) {
    renderer.Render(GetCOREInterface()->GetScene(), frame * GetTicksPerFrame(), s.params, image);
    frame = (frame + 1) % 61;
    benchmark::DoNotOptimize(image.Pixels().data());
  }
  state.SetLabel(state.range(0) ? (state.range(1) ? "lit, cached colours" : "lit, ray-traced colours") : "unlit");
}
BENCHMARK(BM_DefaultFrame)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
