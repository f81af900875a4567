#pragma once
/// \file Sublights: the point lights a fire light puts on the flames, each
/// with the short rays its colour is traced along.

#include <array>
#include <memory>
#include <vector>

#include "LightParams.h"
#include "host/math.h"
#include "host/shadow.h"

class Atmospheric;

/// One ray of a sublight: from the sublight to vector's end.
struct LightSample {
  Point3 vector;
  float length = 0;
  Color color{0.3f, 0.3f, 0.3f};
};

struct ShadowGeneratorDeleter {
  void operator()(ShadowGenerator* g) const { g->DeleteThis(); }
};
using ShadowGeneratorPtr = std::unique_ptr<ShadowGenerator, ShadowGeneratorDeleter>;

/// One sublight.
struct LightPoint {
  Point3 position;  ///< world space
  std::vector<LightSample> samples;
  Color color;      ///< the average of the samples' colours
  bool active = false;
  /// One generator for every direction in slot 0, or one per cube face.
  std::array<ShadowGeneratorPtr, 6> shadows;
};

/// Most sublight samples a light makes; more (from a scene file's values)
/// are refused and the light builds none.
constexpr long long MAX_SUBLIGHT_SAMPLES = 1LL << 22;

/// The result of placing sublights.
struct SublightBuild {
  std::vector<LightPoint> points;
  bool ring = false;          ///< the ring around the light was used
  bool refused = false;       ///< too many samples: nothing was built
  long long wantedSamples = 0;  ///< what the refused build would have made
};

/// Places the sublights for the fires of `atmospheres` (walked from the
/// last entry to the first; empty entries skipped) at t, or the ring of
/// "lights" sublights around `centre` when the list holds no fire or a
/// non-fire effect. Runs each fire's update first.
SublightBuild buildSublights(const LightParamCache& p, const std::vector<Atmospheric*>& atmospheres,
                             TimeValue t, const Point3& centre);

/// Whether an atmospheric effect is a fire (by its Class_ID, publishing its build).
bool isFire(Atmospheric* a);
