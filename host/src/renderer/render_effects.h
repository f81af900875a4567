#pragma once
// The render-effect pass: the scene's active render effects over the
// finished frame, in list order.

#include <cstdint>

#include "host/time.h"

class Bitmap;
class NonFiniteLog;
class RenderGlobalContext;
class RenderObserver;
class Scene;

/// The G-buffer channels the scene's active render effects need at t.
uint32_t RenderEffectChannels(Scene& scene, TimeValue t);
/// Updates and applies every active render effect; false when the observer
/// cancelled (the effects after that point do not run). What an effect
/// leaves that is not a finite number is made finite and noted in `log`.
bool ApplyRenderEffects(Scene& scene, TimeValue t, Bitmap& bm, RenderGlobalContext& gc, RenderObserver* observer,
                        NonFiniteLog& log);
