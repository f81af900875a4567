/*
 * Turns one render request into image files: it loads the scene, settles frames, paths, size and
 * layers, then renders and writes the frames one after another. RunRender opens a session around
 * RenderFrames, which does the work. Where both give a value, the request wins over the scene. The
 * frames share one renderer, bitmap and extras, and the phase told to the signal handler moves
 * from preparing through shading rows to writing and back. Errors thrown by the helpers become a
 * message and status 1 at the end of RenderFrames.
 */
#include "RenderJob.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>

#include "DefaultScene.h"
#include "FrameList.h"
#include "ImageSize.h"
#include "RenderInterrupt.h"
#include "RenderProgress.h"
#include "Session.h"
#include "host/atmospheric.h"
#include "host/core.h"
#include "host/memory_budget.h"
#include "host/node_picking.h"
#include "host/render_extras.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "host/scene_file.h"
#include "output/ImageEncoder.h"
#include "output/ImageWriter.h"
#include "output/OutputPattern.h"
#include "scene/BinaryScene.h"
#include "scene/Keys.h"
#include "scene/SceneLoader.h"

namespace fs = std::filesystem;

namespace {

// The renderer's view of the command: progress, and Ctrl-C or work the
// memory budget refused as a stop between rows.
class FrameObserver : public RenderObserver {
 public:
  explicit FrameObserver(RenderProgress& progress) : progress_(progress) {}
  // The start of the rows ends the preparing phase, so a signal from here on no longer asks the
  // build to skip.
  void RowsBegin(int total) override {
    SetRenderPhase(RenderPhase::ShadingRows);
    progress_.RowsBegin(total);
  }
  void RowsDone(int done, int total) override { progress_.RowsDone(done, total); }
  // A refusal is only looked at here and stays in the budget, so that RenderFrames can take it
  // afterwards and report an error instead of an interruption.
  bool Cancelled() override { return RenderStopRequested() || GetMemoryBudget()->HasRefusal(); }

 private:
  RenderProgress& progress_;
};

// The scene's objects go while their modules are still open.
struct SceneCleanup {
  ~SceneCleanup() {
    // An exception out of WriteImage leaves the phase at Writing, in which a repeated signal would
    // only be recorded. Going back to Preparing lets a second one through while the scene is
    // emptied.
    SetRenderPhase(RenderPhase::Preparing);
    GetCOREInterface()->NewScene();
  }
};

std::string SceneName(const std::string& file) { return fs::path(file).stem().string(); }

// The range includes both ends: 5 to 8 gives 5, 6, 7, 8. A range that runs backwards, such as 10
// to 3, gives just its first frame, so the list is never empty and RenderFrames may use the first
// path without a check.
std::vector<int> SceneFrames(const LoadedScene& scene) {
  std::vector<int> frames;
  for (int f = scene.render.firstFrame; f <= scene.render.lastFrame; ++f) frames.push_back(f);
  if (frames.empty()) frames.push_back(scene.render.firstFrame);
  return frames;
}

// The frame and its file must fit the memory budget before anything renders.
void AdmitImage(const RenderParams& params, const std::string& path, const std::string& place,
                const AovOptions& aov, int atmospherics) {
  const ImageFormat format = ImageFormatOf(path);
  // The budget has to cover the frame in memory and the encoding of its file together. The sum
  // saturates because a wrapped one could look small enough to be admitted.
  const uint64_t bytes = SaturatingAdd(FrameMemoryEstimate(params, 0, atmospherics),
                                       ImageWriteEstimate(params.width, params.height, format,
                                                          ExrChannelsAtMost(aov, atmospherics)));
  std::string what = "the image of " + std::to_string(params.width) + "x" +
                     std::to_string(params.height) + " pixels";
  if (params.samples > 1)
    what +=
        " at " + std::to_string(params.samples) + "x" + std::to_string(params.samples) + " samples";
  what += " (" + place + ")";
  // A refused Admit leaves its reason in the budget; taking it here makes it the text of the error
  // that RenderFrames prints.
  if (!GetMemoryBudget()->Admit(bytes, what)) throw RenderError(*GetMemoryBudget()->TakeRefusal());
}

// The optional layers: the command line's words, else the scene's.
AovOptions ChosenLayers(const RenderRequest& request, const LoadedScene& scene) {
  AovOptions aov;
  // The two lists are not merged: a single word on the command line replaces the scene's whole
  // list. The same flag decides whether an unknown word is blamed on --aov or on the scene file.
  const bool own = !request.aov.empty();
  for (const std::string& word : own ? request.aov : scene.render.aov)
    if (!ParseAov(word, aov))
      throw OutputError((own ? "--aov: " : scene.file + ": ") + std::string("unknown layer '") +
                        word + "' (known: fire, crypto, all, none, list)");
  return aov;
}

}  // namespace

std::string DefaultOutputPattern(const std::string& sceneName) { return "out/" + sceneName + ".####.png"; }

// With frames 1 and 2, "out/a.####.png" becomes out/a.0001.png and out/a.0002.png. Both have the
// parent "out", so CheckOutputPath runs only for the first, while the format is looked up for each
// path. The result keeps the order of the frames, since RenderFrames pairs the two lists by index.
std::vector<std::string> OutputPaths(const std::string& pattern, const std::vector<int>& frames) {
  std::vector<std::string> paths;
  std::set<fs::path> checked;
  for (int f : frames) {
    std::string path = ExpandFramePattern(pattern, f, frames.size() > 1);
    ImageFormatOf(path);
    if (checked.insert(fs::path(path).parent_path()).second) CheckOutputPath(path);
    paths.push_back(path);
  }
  return paths;
}

int RunRender(const RenderRequest& request, std::FILE* log) {
  // The session has to outlive the call below, because RenderFrames empties the scene on its way
  // out and the objects need their modules for that.
  Session session;
  if (!request.quiet)
    for (const std::string& e : session.loadErrors()) std::fprintf(log, "ignirex render: warning: %s\n", e.c_str());
  return RenderFrames(request, log);
}

// Effects that take emitters but have none draw nothing: say so up front.
void WarnAboutIdleEffects(const LoadedScene& scene, std::FILE* log) {
  for (Atmospheric* a : scene.environment) {
    auto* picking = static_cast<INodePicking*>(a->GetInterface(NODE_PICKING_INTERFACE));
    if (!picking) continue;
    const auto roles = picking->PickRoles();
    // An effect without an "emitters" role cannot be idle for lack of them, so it is passed over
    // just like one that picks no nodes at all.
    if (std::find(roles.begin(), roles.end(), "emitters") == roles.end()) continue;
    if (picking->PickedNodes("emitters").empty()) {
      const std::string name = a->GetInstanceName().empty() ? a->GetName() : a->GetInstanceName();
      std::fprintf(log, "ignirex render: warning: %s has no emitters and draws nothing\n", name.c_str());
    }
  }
  for (const std::string& w : scene.warnings) std::fprintf(log, "ignirex render: warning: %s\n", w.c_str());
}

int RenderFrames(const RenderRequest& request, std::FILE* log) {
  // The bar redraws its line with carriage returns, which only works on a terminal; a log sent to
  // a file or pipe gets whole lines instead.
  RenderProgress::Mode mode = request.quiet                ? RenderProgress::Mode::Quiet
                              : isatty(fileno(log)) == 1 ? RenderProgress::Mode::Bar
                                                         : RenderProgress::Mode::Lines;
  RenderProgress progress(log, mode);
  // EndFrame wipes a half-drawn progress line first, so that the message starts on a clean one.
  // The returned 1 lets callers write "return fail(...)".
  auto fail = [&](const std::string& message) {
    progress.EndFrame();
    std::fprintf(log, "ignirex render: %s\n", message.c_str());
    return 1;
  };

  std::vector<int> frames;
  // These two stand outside the try block so that the handlers at its end can still name the frame
  // in which memory ran out.
  int frame = 0;
  bool rendering = false;  // `frame` is being rendered or written
  auto outOfMemory = [&] {
    return fail(std::string("out of memory") + (rendering ? " in frame " + std::to_string(frame) : std::string()) +
                ": an allocation failed that the memory budget did not foresee (--max-memory "
                "lowers the budget; smaller images or counts need less)");
  };
  // The list is parsed before the scene is loaded, so a typing error is reported at once. Whether
  // the frames fit the host's time range can only be checked after loading.
  try {
    if (!request.frames.empty()) frames = ParseFrameList(request.frames);
  } catch (const FrameListError& e) {
    return fail(std::string("--frames: ") + e.what());
  }

  Interface* core = GetCOREInterface();
  core->SetProcessorCount(request.threads);
  core->SetQuietMode(request.quiet ? 1 : 0);
  // Declared ahead of the try block, this empties the host's scene on each return below, after the
  // renderer and the loaded scene are gone.
  SceneCleanup cleanup;
  InstallRenderInterrupts();
  // A stop left over from an earlier render in the same process would otherwise cancel the first
  // frame.
  ClearRenderStop();
  GetMemoryBudget()->TakeRefusal();  // what came before is not this render's

  // The image library loads while the scene loads and the first frame renders.
  StartLoadingImageEncoder();
  try {
    LoadedScene scene = request.scene.empty()
                            ? LoadSceneText(DefaultSceneText(), "default.json", fs::current_path())
                            : LoadAnySceneFile(request.scene);
    if (frames.empty()) frames = SceneFrames(scene);
    // --frames meets the scene's frame rate only now: each frame's time must fit the host's ticks.
    for (int f : frames)
      if (!FrameFitsTime(f))
        return fail("--frames: frame " + std::to_string(f) + " is out of range (" + FrameRangeText() + ")");
    std::string pattern = !request.output.empty()        ? request.output
                          : !scene.render.output.empty() ? SceneOutputPattern(scene)
                                                         : DefaultOutputPattern(SceneName(scene.file));
    std::vector<std::string> paths = OutputPaths(pattern, frames);

    RenderParams params;
    const ImageSize size = ResolveImageSize(request.width, request.height, request.scale,
                                            scene.render.width, scene.render.height, scene.file);
    params.width = size.width;
    params.height = size.height;
    params.samples = request.samples > 0 ? request.samples : scene.render.samples;
    if (params.samples > RENDER_MAX_SAMPLES)
      return fail("--samples " + std::to_string(params.samples) + " is more than the " +
                  std::to_string(RENDER_MAX_SAMPLES) +
                  " samples per pixel side the renderer takes");
    const AovOptions aov = ChosenLayers(request, scene);
    // Only EXR files hold the layers: other formats need no extras.
    const bool layered = ImageFormatOf(paths.front()) == ImageFormat::Exr;
    if (layered)
      params.extras = (aov.crypto ? uint32_t(RENDER_EXTRA_COVERAGE) : 0u) |
                      (aov.fire ? uint32_t(RENDER_EXTRA_ATMOS_LAYERS) : 0u);
    // The count is read back from the host because the request may hold 0, which is no use for the
    // log line or the renderer's parameters.
    params.threads = core->NumberOfProcessors();
    params.background = scene.render.background;
    // Any word other than "march" means shade here; the command line's own check lets only the two
    // known words through.
    params.volumes = request.volumes.empty()       ? scene.render.volumes
                     : request.volumes == "march" ? RenderVolumes::March
                                                  : RenderVolumes::Shade;
    if (!scene.render.camera.empty()) {
      params.camera = core->GetINodeByName(scene.render.camera);
      if (!params.camera) return fail(scene.file + ": no node named '" + scene.render.camera + "' for the camera");
    }
    progress.Log("rendering " + scene.file + ": " + std::to_string(frames.size()) + " frame" +
                 (frames.size() == 1 ? "" : "s") + " at " + std::to_string(params.width) + "x" +
                 std::to_string(params.height) +
                 (params.samples > 1 ? " with " + std::to_string(params.samples) + "x" +
                                           std::to_string(params.samples) + " samples"
                                     : std::string()) +
                 " on " + std::to_string(params.threads) + " thread" +
                 (params.threads == 1 ? "" : "s"));

    // This comes after size, samples and extras are settled, because the estimate reads them. They
    // stay the same for the whole sequence, so one check before the loop is enough.
    AdmitImage(params, paths.front(), size.place, aov, int(scene.environment.size()));
    WarnAboutIdleEffects(scene, log);
    Renderer renderer;
    Bitmap image;
    RenderExtras extras;
    bool toldNonFinite = false;  // once per render is enough
    std::set<std::string> toldUnreachable;  // and once per node
    for (size_t i = 0; i < frames.size(); ++i) {
      SetRenderPhase(RenderPhase::Preparing);
      progress.BeginFrame(frames[i], int(i) + 1, int(frames.size()));
      FrameObserver observer(progress);
      frame = frames[i];
      rendering = true;
      // A stop asked for while loading or between frames ends before any work.
      RenderStatus status = RenderStopRequested()
                                ? RenderStatus::Cancelled
                                : renderer.Render(core->GetScene(), frames[i] * GetTicksPerFrame(), params,
                                                  image, &observer, layered ? &extras : nullptr);
      // Work the budget refused leaves the frame without it: nothing is written.
      if (std::optional<std::string> refusal = GetMemoryBudget()->TakeRefusal())
        return fail("frame " + std::to_string(frames[i]) + ": " + *refusal);
      // Only a real stop request arrives here. FrameObserver also cancels the rows when the budget
      // refuses work, but that case has already returned as an error above; testing in the other
      // order would report it as an interruption.
      if (status == RenderStatus::Cancelled) {
        progress.EndFrame();
        std::fprintf(log, "ignirex render: interrupted; frame %d was not written\n", frames[i]);
        return RenderStopStatus();
      }
      for (const UnreachableSurface& u : renderer.UnreachableSurfaces()) {
        if (!toldUnreachable.insert(u.node).second) continue;
        progress.EndFrame();
        std::fprintf(log, "ignirex render: warning: frame %d: %s\n", frames[i], u.Message().c_str());
      }
      if (!renderer.NonFiniteReport().empty() && !toldNonFinite) {
        toldNonFinite = true;
        progress.EndFrame();
        std::fprintf(log, "ignirex render: warning: frame %d: %s\n", frames[i], renderer.NonFiniteReport().c_str());
      }
      // From here until the file is complete a signal only sets the stop flag, which the test at
      // the end of the loop body picks up.
      SetRenderPhase(RenderPhase::Writing);
      WriteImage(image, paths[i], {request.half, layered ? &extras : nullptr, aov});
      SetRenderPhase(RenderPhase::Preparing);
      rendering = false;
      const double took = progress.EndFrame();
      // The frame is counted before the line below asks for the time left, so its own duration is
      // already part of the mean.
      progress.FrameFinished(took);
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.2f s", took);
      std::string line =
          "frame " + std::to_string(frames[i]) + ": wrote " + paths[i] + " (" + seconds;
      if (const size_t after = frames.size() - i - 1; after > 0)
        line += "; about " + FormatDuration(std::ceil(progress.SequenceLeftAfterFrame())) +
                " left for " + std::to_string(after) + " more frame" + (after == 1 ? "" : "s");
      progress.Log(line + ")");
      // A stop that arrives while the last frame is being written changes nothing: all the files
      // exist, so the render still ends with 0.
      if (RenderStopRequested() && i + 1 < frames.size()) {
        std::fprintf(log, "ignirex render: interrupted after frame %d\n", frames[i]);
        return RenderStopStatus();
      }
    }
    if (frames.size() > 1)
      progress.Log(FormatSequenceSummary(progress.FramesFinished(), progress.FinishedSeconds()));
  } catch (const SceneError& e) {
    return fail(e.what());
  } catch (const SceneFileError& e) {
    return fail(e.what());
  } catch (const OutputError& e) {
    return fail(e.what());
  } catch (const RenderError& e) {
    return fail(e.what());
  } catch (const ImageSizeError& e) {
    return fail(e.what());
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  } catch (const std::length_error&) {
    // A container asked to grow beyond its maximum size throws length_error rather than bad_alloc;
    // both are reported as the same shortage.
    return outOfMemory();
  }
  return 0;
}
