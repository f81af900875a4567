#include "host/renderer.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "finite_colour.h"
#include "frame_shader.h"
#include "host/atmospheric.h"
#include "host/camera.h"
#include "host/core.h"
#include "host/memory_budget.h"
#include "host/node.h"
#include "host/render_extras.h"
#include "host/scene.h"
#include "host/texmap.h"
#include "light_set.h"
#include "render_effects.h"
#include "sample_resolve.h"
#include "scene_geometry.h"
#include "volume_march.h"

struct Renderer::Impl {
  RTCDevice device = nullptr;
  Bitmap samples;  // the frame at n × n samples per pixel, when anti-aliased
  std::string nonFinite;  // the last frame's report
  std::vector<UnreachableSurface> unreachable;  // the last frame's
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

// Every material of a rendered node, once, with its maps, for the frame.
void UpdateMaterials(const SceneGeometry& geometry, TimeValue t) {
  std::unordered_set<Mtl*> done;
  for (INode* node : geometry.Nodes()) {
    Mtl* mtl = node->GetMtl();
    if (!mtl || !done.insert(mtl).second) continue;
    Interval valid = FOREVER;
    mtl->Update(t, valid);
  }
}

// What the frame's lights may ask of the renderer while it runs.
class FrameServices : public RenderServices {
 public:
  FrameServices(const SceneGeometry& geometry, RenderObserver* observer)
      : geometry_(geometry), observer_(observer) {}
  bool Occluded(const Point3& from, const Point3& to) const override {
    return geometry_.Occluded(from, to);
  }
  float HitDistance(const Point3& origin, const Point3& unitDir, float maxDist) const override {
    return geometry_.HitDistance(origin, unitDir, maxDist);
  }
  bool Cancelled() const override { return observer_ && observer_->Cancelled(); }

 private:
  const SceneGeometry& geometry_;
  RenderObserver* observer_;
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

uint64_t FrameMemoryEstimate(const RenderParams& settings, uint32_t channels, int atmospherics) {
  uint64_t perSample = sizeof(RGBA) + sizeof(uint16_t);  // colour, and the node id of the extras
  const uint32_t all = channels | GB_CHAN_RENDERED;
  for (uint32_t bit = 1; bit != 0 && bit <= all; bit <<= 1)
    if (all & bit) perSample += uint64_t(GBufferChannelSize(bit));
  const uint64_t pixels = SaturatingMul(uint64_t(std::max(settings.width, 0)), uint64_t(std::max(settings.height, 0)));
  const uint64_t n = uint64_t(std::max(settings.samples, 1));
  const uint64_t A = uint64_t(std::max(atmospherics, 0));
  // The extras: each sample's atmospheric opacities for the coverage, and
  // per pixel the node id, the ranked coverage and each atmospheric's layer.
  uint64_t extrasPerSample = 0, extrasPerPixel = sizeof(uint16_t);
  if (settings.extras & RENDER_EXTRA_COVERAGE) {
    extrasPerSample += SaturatingMul(A, sizeof(float));
    extrasPerPixel += CoverageMatte::RANKS * sizeof(CoverageEntry);
  }
  if (settings.extras & RENDER_EXTRA_ATMOS_LAYERS)
    extrasPerPixel = SaturatingAdd(extrasPerPixel, SaturatingMul(A, 2 * sizeof(Color)));
  const uint64_t samples = SaturatingMul(pixels, n * n);
  uint64_t bytes = SaturatingMul(samples, SaturatingAdd(perSample, extrasPerSample));
  if (n > 1) bytes = SaturatingAdd(bytes, SaturatingMul(pixels, perSample));
  return SaturatingAdd(bytes, SaturatingMul(pixels, extrasPerPixel));
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {
  impl_->device = rtcNewDevice(nullptr);
  if (!impl_->device) throw RenderError("the ray-tracing library could not start");
}

const std::string& Renderer::NonFiniteReport() const { return impl_->nonFinite; }
const std::vector<UnreachableSurface>& Renderer::UnreachableSurfaces() const { return impl_->unreachable; }

Renderer::~Renderer() {
  if (impl_->device) rtcReleaseDevice(impl_->device);
}

RenderStatus Renderer::Render(Scene& scene, TimeValue t, const RenderParams& settings, Bitmap& out,
                              RenderObserver* observer, RenderExtras* extras) {
  if (settings.width <= 0 || settings.height <= 0)
    throw RenderError("the image size " + std::to_string(settings.width) + "x" +
                      std::to_string(settings.height) + " is empty");
  const int n = settings.samples;
  if (n < 1 || n > RENDER_MAX_SAMPLES)
    throw RenderError("samples " + std::to_string(n) + " per pixel side is outside 1 to " +
                      std::to_string(RENDER_MAX_SAMPLES));
  // The shaded grid: n × n samples per pixel.
  const int64_t fineWidth = int64_t(settings.width) * n, fineHeight = int64_t(settings.height) * n;
  if (fineWidth > INT32_MAX || fineHeight > INT32_MAX)
    throw RenderError("the image size " + std::to_string(settings.width) + "x" + std::to_string(settings.height) +
                      " with " + std::to_string(n) + "x" + std::to_string(n) + " samples is too large");
  const uint32_t effectChannels = RenderEffectChannels(scene, t);
  int atmosCount = 0;
  for (int i = 0; i < scene.NumAtmospheric(); ++i)
    if (Atmospheric* a = scene.GetAtmospheric(i); a && a->Active(t)) ++atmosCount;
  RenderParams estimated = settings;
  if (!extras) estimated.extras = 0;
  if (!GetMemoryBudget()->Admit(FrameMemoryEstimate(estimated, effectChannels, atmosCount),
                                "the image of " + std::to_string(settings.width) + "x" +
                                    std::to_string(settings.height) + " pixels at " +
                                    std::to_string(n) + "x" + std::to_string(n) + " samples"))
    throw RenderError(GetMemoryBudget()->TakeRefusal().value_or("the image is too large"));
  impl_->nonFinite.clear();
  impl_->unreachable.clear();
  NonFiniteLog nonFinite;
  INode* camera = settings.camera ? settings.camera : FirstCamera(scene, t);
  if (!camera) throw RenderError("the scene has no camera");
  RenderGlobalContext gc = MakeRenderContext(camera, t, int(fineWidth), int(fineHeight));

  Bitmap& frame = n == 1 ? out : impl_->samples;
  frame.Resize(int(fineWidth), int(fineHeight));
  frame.CreateChannels(GB_CHAN_RENDERED | effectChannels);
  SampleRecord record;
  std::vector<std::string> nodeNames;
  std::vector<Atmospheric*> atmosList;

  int threads = settings.threads > 0 ? settings.threads : GetCOREInterface()->NumberOfProcessors();
  threads = std::clamp(threads, 1, int(fineHeight));
  {
    // The atmospherics first: a light may read their state (a fire light
    // takes the fire's flames) in its own update.
    ActiveAtmospherics atmospherics(scene, t);
    atmospherics.Update();
    // The surfaces before the lights: shadows are cast through them.
    SceneGeometry geometry(impl_->device, scene, t);
    impl_->unreachable = geometry.Unreachable();
    // After the atmospherics: a fire that reads a map at other times has done so.
    UpdateMaterials(geometry, t);
    FrameServices services(geometry, observer);
    gc.services = &services;
    LightSet lights(scene, t, gc);
    if (observer && observer->Cancelled()) return RenderStatus::Cancelled;
    FrameShader shader(gc, geometry, lights, atmospherics.List(), settings.background, frame);
    shader.LogNonFinite(&nonFinite);
    // Ends (and gives the effects their Shade back) before the effects end the frame.
    std::optional<VolumeMarch> march;
    if (settings.volumes == RenderVolumes::March) {
      march.emplace(atmospherics.List(), gc);
      shader.MarchVolumes(&*march);
    }
    if (extras) {
      record.node.assign(size_t(fineWidth) * size_t(fineHeight), 0);
      record.atmosCount = int(atmospherics.List().size());
      if (settings.extras & RENDER_EXTRA_COVERAGE) record.atmosOpacity.assign(record.node.size() * record.atmosCount, 0);
      shader.RecordSamples(&record);
      for (INode* node : geometry.Nodes()) nodeNames.push_back(node->GetName());
      atmosList = atmospherics.List();
    }
    if (!ShadeRows(shader, gc, threads, observer)) return RenderStatus::Cancelled;
  }
  gc.services = nullptr;  // the frame's surfaces are gone
  // The atmospherics have ended the frame; what they recorded per pixel
  // stays for the render effects.
  if (!ApplyRenderEffects(scene, t, frame, gc, observer, nonFinite)) return RenderStatus::Cancelled;
  if (n > 1) ResolveSamples(frame, n, out);
  // Whatever the shading left (an alpha from held transmittances, say).
  nonFinite.Note([] { return std::string("the frame's own arithmetic"); }, MakePixelsFinite(out));
  impl_->nonFinite = nonFinite.Report();
  if (extras)
    MakeRenderExtras(record, settings.width, settings.height, n, settings.extras, nodeNames, atmosList, *extras);
  return RenderStatus::Done;
}
