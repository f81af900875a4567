#include "host/renderer.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "frame_shader.h"
#include "host/atmospheric.h"
#include "host/camera.h"
#include "host/core.h"
#include "host/node.h"
#include "host/scene.h"
#include "light_set.h"
#include "render_effects.h"
#include "scene_geometry.h"

struct Renderer::Impl {
  RTCDevice device = nullptr;
};

namespace {

INode* FirstCamera(Scene& scene, TimeValue t) {
  for (int i = 0; i < scene.NumNodes(); ++i) {
    INode* node = scene.GetNode(i);
    Object* obj = node ? node->EvalWorldState(t).obj : nullptr;
    if (obj && obj->SuperClassID() == CAMERA_CLASS_ID) return node;
  }
  return nullptr;
}

// The scene's atmospheric effects that take part at t, in order; each one is
// told of the render's start and end.
class ActiveAtmospherics {
 public:
  ActiveAtmospherics(Scene& scene, TimeValue t) : t_(t) {
    for (int i = 0; i < scene.NumAtmospheric(); ++i)
      if (Atmospheric* a = scene.GetAtmospheric(i); a && a->Active(t)) list_.push_back(a);
    for (Atmospheric* a : list_) a->RenderBegin(t);
  }
  ~ActiveAtmospherics() {
    for (Atmospheric* a : list_) a->RenderEnd(t_);
  }
  ActiveAtmospherics(const ActiveAtmospherics&) = delete;
  ActiveAtmospherics& operator=(const ActiveAtmospherics&) = delete;
  void Update() {
    for (Atmospheric* a : list_) {
      Interval valid = FOREVER;
      a->Update(t_, valid);
    }
  }
  const std::vector<Atmospheric*>& List() const { return list_; }

 private:
  TimeValue t_;
  std::vector<Atmospheric*> list_;
};

// Render threads take whole rows from a counter and stop taking them on a
// cancel request; the calling thread reports progress meanwhile.
bool ShadeRows(const FrameShader& shader, RenderGlobalContext& gc, int threads, RenderObserver* observer) {
  const int height = gc.devHeight;
  std::atomic<int> nextRow{0}, rowsDone{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  int running = threads;
  std::exception_ptr failure;

  auto work = [&] {
    try {
      ShadeContext sc;
      sc.globContext = &gc;
      auto stopped = [&] { return stop.load() || (observer && observer->Cancelled()); };
      for (int y; !stopped() && (y = nextRow.fetch_add(1)) < height;) {
        shader.ShadeRow(y, sc);
        rowsDone.fetch_add(1);
      }
    } catch (...) {
      std::lock_guard lock(mutex);
      if (!failure) failure = std::current_exception();
      stop = true;
    }
    std::lock_guard lock(mutex);
    if (--running == 0) finished.notify_all();
  };
  if (observer) observer->RowsBegin(height);
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (int i = 0; i < threads; ++i) pool.emplace_back(work);

  {
    std::unique_lock lock(mutex);
    while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
      lock.unlock();
      if (observer) observer->RowsDone(rowsDone.load(), height);
      lock.lock();
    }
  }
  for (std::thread& th : pool) th.join();
  if (failure) std::rethrow_exception(failure);
  bool complete = rowsDone.load() == height;
  if (observer && complete) observer->RowsDone(height, height);
  return complete;
}

}  // namespace

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {
  impl_->device = rtcNewDevice(nullptr);
  if (!impl_->device) throw RenderError("the ray-tracing library could not start");
}

Renderer::~Renderer() {
  if (impl_->device) rtcReleaseDevice(impl_->device);
}

RenderStatus Renderer::Render(Scene& scene, TimeValue t, const RenderParams& settings, Bitmap& out,
                              RenderObserver* observer) {
  if (settings.width <= 0 || settings.height <= 0)
    throw RenderError("the image size " + std::to_string(settings.width) + "x" +
                      std::to_string(settings.height) + " is empty");
  INode* camera = settings.camera ? settings.camera : FirstCamera(scene, t);
  if (!camera) throw RenderError("the scene has no camera");
  RenderGlobalContext gc = MakeRenderContext(camera, t, settings.width, settings.height);

  out.Resize(settings.width, settings.height);
  out.CreateChannels(GB_CHAN_RENDERED | RenderEffectChannels(scene, t));

  int threads = settings.threads > 0 ? settings.threads : GetCOREInterface()->NumberOfProcessors();
  threads = std::clamp(threads, 1, settings.height);
  {
    // The atmospherics first: a light may read their state (a fire light
    // takes the fire's flames) in its own update.
    ActiveAtmospherics atmospherics(scene, t);
    atmospherics.Update();
    LightSet lights(scene, t, gc);
    SceneGeometry geometry(impl_->device, scene, t);
    if (observer && observer->Cancelled()) return RenderStatus::Cancelled;
    FrameShader shader(gc, geometry, lights, atmospherics.List(), settings.background, out);
    if (!ShadeRows(shader, gc, threads, observer)) return RenderStatus::Cancelled;
  }
  // The atmospherics have ended the frame; what they recorded per pixel
  // stays for the render effects.
  return ApplyRenderEffects(scene, t, out, gc, observer) ? RenderStatus::Done : RenderStatus::Cancelled;
}
