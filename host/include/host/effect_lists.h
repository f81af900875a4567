#pragma once
/// \file Objects that keep named lists of atmospheric effects (a light's
/// fires and shadow-casting effects) answer this interface, so a scene
/// loader can fill the lists by effect without knowing the class.

#include <string>
#include <vector>

class Atmospheric;

/// Interface number of IEffectLists (Animatable::GetInterface).
constexpr uint32_t EFFECT_LISTS_INTERFACE = 0x45464C31;

class IEffectLists {
 public:
  virtual ~IEffectLists() = default;
  /// The names of the lists, as scene files spell them.
  virtual std::vector<std::string> EffectListNames() = 0;
  /// Whether `effect` may go into list `list`, and why not.
  virtual bool AcceptsEffect(const std::string& list, Atmospheric* effect, std::string& reason) = 0;
  /// Appends `effect` to list `list`; false (with the reason) when refused.
  virtual bool AddEffect(const std::string& list, Atmospheric* effect, std::string& reason) = 0;
  /// The effects of a list in order (empty entries left out).
  virtual std::vector<Atmospheric*> Effects(const std::string& list) = 0;
};
