/*
 * Loads a scene and writes one wireframe image for each requested frame. RunViewport brings up the
 * plug-ins and hands over to ViewportFrames, which creates no session and so needs the classes
 * registered beforehand. Frames, paths, memory and view are settled first; the loop then sets the
 * time, refills the flame shapes, draws, rasterizes and writes. The host's scene and memory budget
 * are global state shared by these steps. The expected errors end in one logged line and a result
 * of 1.
 */
#include "ViewportJob.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <new>
#include <optional>

#include "FrameList.h"
#include "RenderJob.h"
#include "Session.h"
#include "ViewportViews.h"
#include "host/atmospheric.h"
#include "host/bitmap.h"
#include "host/core.h"
#include "host/memory_budget.h"
#include "host/node.h"
#include "host/node_picking.h"
#include "host/renderer.h"
#include "host/scene.h"
#include "host/scene_file.h"
#include "host/viewport.h"
#include "host/viewport_render.h"
#include "host/viewport_scene.h"
#include "output/ImageWriter.h"
#include "scene/BinaryScene.h"
#include "scene/Keys.h"
#include "scene/SceneLoader.h"
#include "shared/FireShapeNode.h"

namespace fs = std::filesystem;

namespace {

struct SceneCleanup {
  // As a destructor it empties the host's scene on early returns and exceptions as well.
  ~SceneCleanup() { GetCOREInterface()->NewScene(); }
};

/// What a failed frame of the viewport says.
struct ViewportError {
  std::string message;
};

bool HoldsCamera(INode* node, TimeValue t) {
  // The object is evaluated at `t`; a null node or a node without an object holds no camera.
  Object* o = node ? node->EvalWorldState(t).obj : nullptr;
  return o && o->SuperClassID() == CAMERA_CLASS_ID;
}

INode* SceneCamera(const LoadedScene& scene, TimeValue t) {
  Interface* ip = GetCOREInterface();
  // A camera named by the scene takes precedence. Otherwise the first node holding a camera at `t`
  // is used, and null means there is none.
  if (!scene.render.camera.empty()) return ip->GetINodeByName(scene.render.camera);
  Scene& s = ip->GetScene();
  for (int i = 0; i < s.NumNodes(); ++i)
    if (HoldsCamera(s.GetNode(i), t)) return s.GetNode(i);
  return nullptr;
}

// The fires' flame shapes for the frame (a fire without emitters has nothing to show).
void RefillShapes(const LoadedScene& scene, TimeValue t) {
  for (Atmospheric* a : scene.environment) {
    auto* fire = static_cast<IFireShapeNode*>(a->GetInterface(FIRE_SHAPE_NODE_INTERFACE));
    auto* picking = static_cast<INodePicking*>(a->GetInterface(NODE_PICKING_INTERFACE));
    if (!fire || !picking || picking->PickedNodes("emitters").empty()) continue;
    // The shape node is made once and then refilled for each frame.
    if (!fire->currentShapeNode()) fire->makeShapeNode();
    fire->refillShapeNode(t);
    // Asked after each fire, so the run stops at the first one that was refused memory.
    if (std::optional<std::string> refusal = GetMemoryBudget()->TakeRefusal()) throw ViewportError{*refusal};
  }
}

// What the named views frame: the fires' emitters and flames, else every node but the cameras.
Box3 FramedBox(const LoadedScene& scene, TimeValue t) {
  // Call this after RefillShapes for the same time, so that the flames it creates and fills are
  // part of the box.
  std::vector<INode*> nodes;
  for (Atmospheric* a : scene.environment) {
    auto* picking = static_cast<INodePicking*>(a->GetInterface(NODE_PICKING_INTERFACE));
    if (picking)
      for (INode* n : picking->PickedNodes("emitters")) nodes.push_back(n);
    if (auto* fire = static_cast<IFireShapeNode*>(a->GetInterface(FIRE_SHAPE_NODE_INTERFACE)))
      if (INode* shape = fire->currentShapeNode()) nodes.push_back(shape);
  }
  if (nodes.empty()) {
    Scene& s = GetCOREInterface()->GetScene();
    for (int i = 0; i < s.NumNodes(); ++i)
      if (!HoldsCamera(s.GetNode(i), t)) nodes.push_back(s.GetNode(i));
  }
  return NodesBox(nodes, t);
}

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for negative values, which a plain char can hold.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int RunViewport(const ViewportRequest& request, std::FILE* log) {
  // Must outlive the call below, whose cleanup empties the scene while the plug-in modules are
  // still loaded.
  Session session;
  if (!request.quiet)
    for (const std::string& e : session.loadErrors()) std::fprintf(log, "ignirex viewport: warning: %s\n", e.c_str());
  return ViewportFrames(request, log);
}

int ViewportFrames(const ViewportRequest& request, std::FILE* log) {
  // Errors are written in quiet mode too; the returned 1 lets callers write `return fail(...)`.
  auto fail = [&](const std::string& message) {
    std::fprintf(log, "ignirex viewport: %s\n", message.c_str());
    return 1;
  };
  std::vector<int> frames;
  try {
    // Parsed before the scene is loaded, so a mistyped list is reported without that wait.
    if (!request.frames.empty()) frames = ParseFrameList(request.frames);
  } catch (const FrameListError& e) {
    return fail(std::string("--frames: ") + e.what());
  }
  Interface* ip = GetCOREInterface();
  // Lives outside the try block, so `scene` is destroyed before the host's scene is emptied.
  SceneCleanup cleanup;
  // Discards a refusal left from earlier work, which would otherwise be reported as this run's.
  GetMemoryBudget()->TakeRefusal();
  try {
    const LoadedScene scene = LoadAnySceneFile(request.scene);
    if (!request.quiet)
      for (const std::string& w : scene.warnings) std::fprintf(log, "ignirex viewport: warning: %s\n", w.c_str());
    if (frames.empty()) frames.push_back(scene.render.firstFrame);
    // The whole list is checked before any frame is turned into ticks or drawn, so one bad frame
    // means no file is written.
    for (int f : frames)
      if (!FrameFitsTime(double(f)))
        return fail("frame " + std::to_string(f) + " is out of range (" + FrameRangeText() + ")");
    // For fire.json, frame 12 goes to out/fire.view.0012.png.
    const std::string pattern = !request.output.empty()
                                    ? request.output
                                    : "out/" + fs::path(scene.file).stem().string() + ".view.####.png";
    const std::vector<std::string> paths = OutputPaths(pattern, frames);
    const int width = request.width > 0 ? request.width : scene.render.width;
    const int height = request.height > 0 ? request.height : scene.render.height;
    // The factors are widened before multiplying: 50000 by 50000 pixels is 2.5 billion, more than
    // a 32-bit int holds. One image is counted, since the same bitmap serves all frames.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * (sizeof(RGBA) + sizeof(Color)) +
                           ImageWriteEstimate(width, height, ImageFormatOf(paths.front()));
    if (!GetMemoryBudget()->Admit(bytes, "the view of " + std::to_string(width) + "x" + std::to_string(height) +
                                             " pixels"))
      return fail(*GetMemoryBudget()->TakeRefusal());

    // Which view: a named one, a camera node, or the scene's camera.
    const TimeValue t0 = TimeValue(frames.front()) * GetTicksPerFrame();
    // Decided once, at the first frame's time, and kept for the run. Afterwards a non-null
    // `camera` is the view, and a null one means `viewName` is a named view.
    std::string viewName = request.view;
    INode* camera = nullptr;
    if (viewName.empty() || viewName == "camera") {
      camera = SceneCamera(scene, t0);
      // Asking for the camera by name is an error when there is none, while leaving out --view
      // falls back to perspective.
      if (!camera && viewName == "camera")
        return fail(scene.file + " has no camera; --view takes front, top, left or perspective");
      if (!camera) viewName = "perspective";
    } else if (!IsNamedView(viewName)) {
      camera = ip->GetINodeByName(viewName);
      // The name may belong to a node of another kind, so finding it is not enough.
      if (!camera || !HoldsCamera(camera, t0))
        return fail("--view '" + viewName + "' is neither a view (camera, front, top, left, perspective) nor a camera of " +
                    scene.file);
    }
    std::optional<Box3> framed;

    Bitmap image;
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < frames.size(); ++i) {
      const TimeValue t = TimeValue(frames[i]) * GetTicksPerFrame();
      ip->SetTime(t);
      // Comes before framing and drawing, since both use the shapes.
      RefillShapes(scene, t);
      // Named views keep the framing of the first frame: steps through time do not jump.
      if (!camera && !framed) framed = FramedBox(scene, t);
      // `*framed` is read only without a camera, and in that case the line above has filled it.
      const RenderGlobalContext mapping =
          camera ? MakeRenderContext(camera, t, width, height) : NamedViewMapping(viewName, *framed, width, height);
      ViewExp view(mapping);
      if (request.grid) {
        // With a camera `framed` stays empty, so the box is measured anew and the grid may change
        // from frame to frame.
        const Box3 box = framed ? *framed : FramedBox(scene, t);
        // Twice the larger side, but at least 100: a box of 30 by 80 gives 160.
        const float extent = box.IsEmpty() ? 100.0f : 2.0f * std::max({box.Width().x, box.Width().y, 50.0f});
        // The largest power of ten not above a tenth of the extent: 160 gives 16 and so a spacing
        // of 10; 2500 gives 250 and so 100.
        const float spacing = std::pow(10.0f, std::floor(std::log10(extent / 10.0f)));
        DrawGrid(view, spacing, extent);
      }
      DrawSceneNodes(ip->GetScene(), t, view);
      // Asked before writing, so a frame that was refused memory leaves no image. Files of earlier
      // frames stay.
      if (std::optional<std::string> refusal = GetMemoryBudget()->TakeRefusal())
        return fail("frame " + std::to_string(frames[i]) + ": " + *refusal);
      const std::string caption = Upper(camera ? camera->GetName() : viewName) + "  FRAME " + std::to_string(frames[i]);
      RasterizeView(*view.getGW(), GetUIColor(UI_COLOR_BACKGROUND), image, caption);
      WriteImage(image, paths[i]);
      if (!request.quiet) std::fprintf(log, "ignirex viewport: frame %d: wrote %s\n", frames[i], paths[i].c_str());
    }
    // Covers drawing and writing only; loading the scene is not counted.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!request.quiet && frames.size() > 1)
      std::fprintf(log, "ignirex viewport: %zu frames in %.2f s (%.0f ms a frame)\n", frames.size(), seconds,
                   1000.0 * seconds / double(frames.size()));
  } catch (const ViewportError& e) {
    return fail(e.message);
  } catch (const SceneError& e) {
    return fail(e.what());
  } catch (const SceneFileError& e) {
    return fail(e.what());
  } catch (const OutputError& e) {
    return fail(e.what());
  } catch (const RenderError& e) {
    return fail(e.what());
  } catch (const std::bad_alloc&) {
    return fail("out of memory: an allocation failed that the memory budget did not foresee (--max-memory lowers it)");
  }
  return 0;
}
