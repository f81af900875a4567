#pragma once
/// \file Viewport graphics: what objects draw with when a view shows them, and
/// how a view picks them.
///
/// A view maps world space to its screen as a camera does (a
/// RenderGlobalContext: camera space looks down -Z, screen rows grow
/// downwards). Its graphics window records what objects draw — polylines,
/// markers and text, each with its colour, in world space — and the
/// rasteriser (viewport_render.h) turns the record into an image. In picking
/// mode (GW_PICK) the window records nothing: every segment and marker is
/// tested against the hit region instead, and the nearest hit is kept.

#include <cstdint>
#include <string>
#include <vector>

#include "host/math.h"
#include "host/render.h"

class INode;

// Render limits: how a window draws. Picking draws nothing and tests instead.
constexpr uint32_t GW_WIREFRAME = 0x1;
constexpr uint32_t GW_ILLUM = 0x2;
constexpr uint32_t GW_PICK = 0x1000;

/// Marker kinds, drawn centred on their point.
enum MarkerKind : int {
  MARKER_POINT = 0,     ///< one pixel
  MARKER_PLUS = 1,      ///< a plus sign
  MARKER_CROSS = 2,     ///< an x
  MARKER_BOX = 3,       ///< a hollow square
  MARKER_DIAMOND = 4,   ///< a hollow diamond
  MARKER_ASTERISK = 5,  ///< plus and cross
  MARKER_CIRCLE = 6,    ///< a hollow circle: the pivot of helpers
};
constexpr int MARKER_KIND_COUNT = 7;

/// Interface colours: the colours the host shows things in, by number.
enum UIColor : int {
  UI_COLOR_SELECTION = 0,  ///< selected objects
  UI_COLOR_SUBSELECTION = 1,
  UI_COLOR_FREEZE = 2,  ///< frozen objects
  UI_COLOR_BACKGROUND = 3,  ///< the viewport background
  UI_COLOR_GRID = 4,        ///< the construction grid
  UI_COLOR_GRID_AXIS = 5,   ///< the grid's main lines
  UI_COLOR_TEXT = 6,        ///< captions of the viewport itself
  UI_COLOR_CAMERA = 7,      ///< cameras
  UI_COLOR_LIGHT = 8,       ///< lights
  UI_COLOR_SPACEWARP = 9,   ///< space warps
  UI_COLOR_GIZMO = 10,      ///< atmospheric gizmos
  UI_COLOR_HELPER = 20,     ///< helper objects that have no wire colour of their own
};
constexpr int UI_COLOR_COUNT = 32;
/// Interface colour `which` (0..UI_COLOR_COUNT-1, display values 0..1); black outside.
Color GetUIColor(int which);
/// Changes an interface colour (a preference of the user).
void SetUIColor(int which, const Color& c);
/// A 0x00BBGGRR word (wire colours) as a colour of 0..1 floats.
Color ColorFromBGR(uint32_t bgr);

/// The region a pick tests: a point with a tolerance in pixels.
struct HitRegion {
  IPoint2 pt;
  int epsilon = 4;
};
/// Hit-test flags: stop at the first hit.
constexpr int HIT_ABORTONHIT = 0x8;

/// One primitive a window recorded, in world space.
struct GWPrimitive {
  enum Kind { POLYLINE, MARKER, TEXT } kind = POLYLINE;
  std::vector<Point3> points;  ///< the polyline's points; one for markers and text
  bool closed = false;
  int marker = MARKER_POINT;
  std::string text;
  Color color;
};

/// Where a view's drawing goes: a transform, two colours and the record.
class GraphicsWindow {
 public:
  enum ColorKind { LINE_COLOR = 0, TEXT_COLOR = 1 };

  explicit GraphicsWindow(const RenderGlobalContext& mapping) : mapping_(mapping) {}

  const RenderGlobalContext& mapping() const { return mapping_; }
  /// The transform of the points drawn next (object to world).
  void setTransform(const Matrix3& tm) { tm_ = tm; }
  const Matrix3& getTransform() const { return tm_; }
  void setColor(ColorKind which, const Color& c) { colors_[which] = c; }
  void setColor(ColorKind which, float r, float g, float b) { colors_[which] = Color(r, g, b); }
  Color getColor(ColorKind which) const { return colors_[which]; }

  /// A polyline through `count` points (closed joins the last to the first).
  void polyline(int count, const Point3* pts, bool closed = false);
  /// One two-point segment.
  void segment(const Point3& a, const Point3& b);
  /// A marker in the line colour.
  void marker(const Point3& p, int kind);
  /// Text starting at the point, in the text colour.
  void text(const Point3& p, const std::string& s);

  uint32_t getRndLimits() const { return limits_; }
  void setRndLimits(uint32_t limits) { limits_ = limits; }
  bool picking() const { return (limits_ & GW_PICK) != 0; }

  // Picking.
  void setHitRegion(const HitRegion& region) { region_ = region; }
  const HitRegion& hitRegion() const { return region_; }
  void clearHitCode() { hit_ = false; hitDistance_ = 1e30f; }
  bool checkHitCode() const { return hit_; }
  /// Pixels from the region's point to the nearest hit since clearHitCode.
  float getHitDistance() const { return hitDistance_; }

  /// World point to screen; false when it lies behind the view's near plane.
  bool project(const Point3& world, Point2& screen) const;
  /// The screen segment of a world segment clipped to the near plane; false when none is left.
  bool projectSegment(const Point3& a, const Point3& b, Point2& sa, Point2& sb) const;

  const std::vector<GWPrimitive>& primitives() const { return record_; }
  void clearRecord() { record_.clear(); }

 private:
  void testSegment(const Point3& a, const Point3& b);
  void testPoint(const Point3& p);

  RenderGlobalContext mapping_;
  Matrix3 tm_;
  Color colors_[2] = {Color(1, 1, 1), Color(1, 1, 1)};
  uint32_t limits_ = GW_WIREFRAME;
  HitRegion region_;
  bool hit_ = false;
  float hitDistance_ = 1e30f;
  std::vector<GWPrimitive> record_;
};

/// One node a pick found, with its distance from the picked point in pixels.
struct HitRecord {
  INode* node = nullptr;
  float distance = 0;
  uint32_t info = 0;
};

/// A view: its screen mapping and graphics window, the construction plane
/// new objects are placed on, and the hit log of the last pick.
class ViewExp {
 public:
  explicit ViewExp(const RenderGlobalContext& mapping) : gw_(mapping) {}

  GraphicsWindow* getGW() { return &gw_; }
  const RenderGlobalContext& mapping() const { return gw_.mapping(); }

  // The hit log.
  void LogHit(INode* node, float distance, uint32_t info = 0);
  const std::vector<HitRecord>& GetHitLog() const { return hits_; }
  void ClearHitLog() { hits_.clear(); }
  /// The logged hit nearest to the picked point, null when none.
  const HitRecord* ClosestHit() const;

  // The construction plane: its XY plane in world space, and grid snapping.
  void SetConstructionTM(const Matrix3& tm) { cplane_ = tm; }
  const Matrix3& GetConstructionTM() const { return cplane_; }
  /// Snapping to grid points `spacing` apart (0 or less: no snapping).
  void SetSnap(float spacing) { snapSpacing_ = spacing; }
  float GetSnap() const { return snapSpacing_; }
  /// The construction-plane point under screen point m (plane coordinates,
  /// z = 0); a ray parallel to the plane gives the plane's origin.
  Point3 GetPointOnCP(const IPoint2& m) const;
  /// GetPointOnCP with x and y rounded to the nearest grid point when snapping.
  Point3 SnapPoint(const IPoint2& m) const;

 private:
  GraphicsWindow gw_;
  std::vector<HitRecord> hits_;
  Matrix3 cplane_;
  float snapSpacing_ = 0;
};
