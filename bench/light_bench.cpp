// The fire light's cost in the embedded default scene on every core: the
// frame with the light against the frame with it switched off at 640 × 480,
// and the light's cached sublight colours against colours traced through
// the fire per shading point at 96 × 72. Each iteration renders the next frame, so the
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

// range(0): the light on (1) or off (0); range(1): "emittype", 1 cached, 0
// ray-traced; range(2): the image width (height 3/4 of it). Ray-traced
// colours trace one ray through the fire per sublight and shading point
// (some 700 per pixel here): they are measured on a smaller image, beside
// the cached colours on the same one.
void BM_DefaultFrame(benchmark::State& state) {
  DefaultScene& s = TheDefaultScene();
  if (!s.fireLight) {
    state.SkipWithError("the default scene has no fire light");
    return;
  }
  s.Set("On", int(state.range(0)));
  s.Set("emittype", int(state.range(1)));
  RenderParams params = s.params;
  params.width = int(state.range(2));
  params.height = params.width * 3 / 4;
  Renderer renderer;
  Bitmap image;
  int frame = 0;
  for (auto _ : state) {
    renderer.Render(GetCOREInterface()->GetScene(), frame * GetTicksPerFrame(), params, image);
    frame = (frame + 1) % 61;
    benchmark::DoNotOptimize(image.Pixels().data());
  }
  state.SetLabel(std::string(state.range(0) ? (state.range(1) ? "lit, cached colours" : "lit, ray-traced colours")
                                            : "unlit") +
                 ", " + std::to_string(params.width) + "x" + std::to_string(params.height));
}
BENCHMARK(BM_DefaultFrame)
    ->Args({0, 1, 640})
    ->Args({1, 1, 640})
    ->Args({1, 1, 96})
    ->Args({1, 0, 96})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
