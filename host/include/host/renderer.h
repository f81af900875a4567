#pragma once
/// \file The host renderer: a CPU ray caster for one frame at a time.
///
/// One ray per pixel through the pixel's centre, or with anti-aliasing
/// n × n rays on a regular grid inside the pixel: the frame is then shaded
/// (atmospherics included) and post-processed by the render effects at
/// n times the size, and brought down to its pixels with a box filter. A ray that hits a mesh is
/// shaded with Lambert from every light (the host's and plug-in lights,
/// through ObjLightDesc) with the node's wire colour as the surface colour;
/// a ray that hits nothing gets the background colour. Every active
/// atmospheric effect then shades the ray's segment from the camera to the
/// hit (or, for the background, to a point far along the ray), in the
/// environment's order. The render effects run last, over the finished
/// bitmap and its G-buffer.
///
/// Render threads take whole rows from a shared counter and shade each row
/// from left to right. Nothing is accumulated across threads, so a scene
/// renders to the same bits whatever the thread count.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/bitmap.h"
#include "host/math.h"
#include "host/render.h"
#include "host/time.h"

class INode;
class Scene;
struct RenderExtras;

/// How the atmospheric effects meet a ray.
enum class RenderVolumes {
  /// Each effect shades the whole segment in the environment's order.
  Shade,
  /// The renderer marches: the steps of every effect that shades step by
  /// step (host/step_shading.h) are composited in depth order with the
  /// host's volume fog between them; the other effects shade the segment
  /// after that, in order.
  March,
};

/// How to render a frame.
struct RenderParams {
  int width = 640;
  int height = 480;
  /// Render threads; 0 or less: the host's processor count.
  int threads = 0;
  Color background;
  /// The camera node; null: the first node (in scene order) holding a camera.
  INode* camera = nullptr;
  /// Samples per pixel along each axis (1 to RENDER_MAX_SAMPLES).
  int samples = 1;
  /// The RenderExtra bits of what to make beside the image.
  uint32_t extras = 0;
  RenderVolumes volumes = RenderVolumes::Shade;
};

/// The most samples per pixel along an axis.
constexpr int RENDER_MAX_SAMPLES = 16;

/// About how many bytes Render holds for a frame of `settings` with the
/// G-buffer `channels` (the GB_CHAN_* bits beside GB_CHAN_RENDERED) and
/// `atmospherics` active atmospheric effects: the shaded sample grid, the
/// image brought down from it, and the extras settings.extras asks for.
/// Saturates instead of wrapping.
uint64_t FrameMemoryEstimate(const RenderParams& settings, uint32_t channels = 0,
                             int atmospherics = 0);

/// Watches a frame; RowsBegin and RowsDone come on the thread that called Render.
class RenderObserver {
 public:
  virtual ~RenderObserver() = default;
  /// The frame is prepared (lights, surfaces, atmospheric updates) and its
  /// `total` rows are about to be shaded.
  virtual void RowsBegin(int total) {}
  /// `done` of `total` rows are finished; called every 100 ms or so while
  /// the rows are shaded, and once when the last row is done.
  virtual void RowsDone(int done, int total) {}
  /// Polled by every render thread before it takes a row, and between the
  /// render effects; true stops the frame. Must be safe to call from
  /// several threads at once.
  virtual bool Cancelled() { return false; }
};

/// A scene that cannot be rendered (no camera, an empty image).
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class RenderStatus { Done, Cancelled };

/// Distance along the ray (camera units) of the far end of a background
/// ray's segment: far beyond any scene, yet small enough that ray
/// parameters along it keep float precision.
constexpr float RENDER_BACKGROUND_DISTANCE = 1e6f;

/// A node whose surface the ray library takes only in part: its triangles
/// with a corner past the library's reach (about 1.8e18 from the origin) or
/// not a number do not render.
struct UnreachableSurface {
  std::string node;    ///< the node's name
  float value = 0;     ///< the first coordinate out of reach
  int64_t left = 0;    ///< triangles that do not render
  int64_t total = 0;   ///< the node's rendered triangles
  /// "node 'Log': 96 of its 192 triangles have a corner at 1e+21, ..."
  std::string Message() const;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Renders `scene` at t into `out` (resized to the settings' image;
  /// channels GB_CHAN_RENDERED plus those the active render effects ask
  /// for). Per frame, on the calling thread: RenderBegin then Update of
  /// every active atmospheric effect before the lights' updates and any
  /// ray, RenderEnd after the last ray and before the render effects. A
  /// cancelled frame still ends its effects, skips the render
  /// effects and leaves `out` unfinished. Throws RenderError when the scene
  /// cannot be rendered.
  /// `extras`, when given, receives the node ids and names and what
  /// settings.extras asks for (host/render_extras.h).
  RenderStatus Render(Scene& scene, TimeValue t, const RenderParams& settings, Bitmap& out,
                      RenderObserver* observer = nullptr, RenderExtras* extras = nullptr);

  /// What the last finished frame had to make finite, in one sentence
  /// ("12 colours were not a finite number (the first from atmospheric
  /// effect 'Torch'): ..."); empty when every colour was. No NaN or
  /// infinity is left in a finished frame's pixels either way.
  const std::string& NonFiniteReport() const;
  /// The nodes of the last frame (finished or not) whose triangles the ray
  /// library could not all take, in scene order.
  const std::vector<UnreachableSurface>& UnreachableSurfaces() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// The render context of `camera` (a node holding a CameraObject) at t for
/// a width × height image: its camera transforms and screen mapping. Screen
/// pixels have unit size; pixel (x, y) covers [x, x + 1) × [y, y + 1) and
/// its ray goes through the centre. Throws RenderError when the node holds
/// no camera.
RenderGlobalContext MakeRenderContext(INode* camera, TimeValue t, int width, int height);

/// The camera-space ray through screen point (sx, sy): its origin (the
/// camera for perspective, a point of the z = 0 plane for parallel
/// projection) and its unit direction.
void CameraRay(const RenderGlobalContext& gc, float sx, float sy, Point3& origin, Point3& dir);
