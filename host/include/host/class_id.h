/*
 * Gives classes a two-word identity that can be compared, ordered and hashed, and numbers the
 * super classes they are grouped under. Everything usable in constant expressions is constexpr, so
 * other headers can define their ids as constants. A Class_ID identifies a class only together
 * with its super class id.
 */
#pragma once
/// \file Class identities: the two-word Class_ID and the super class ids.

#include <cstdint>
#include <functional>

using SClass_ID = uint32_t;

/// Identifies one class inside its super class.
class Class_ID {
 public:
  // The default has all bits set in both words, so it differs from Class_ID(0, 0).
  constexpr Class_ID() : a_(0xFFFFFFFF), b_(0xFFFFFFFF) {}
  constexpr Class_ID(uint32_t a, uint32_t b) : a_(a), b_(b) {}
  constexpr uint32_t PartA() const { return a_; }
  constexpr uint32_t PartB() const { return b_; }
  constexpr bool operator==(const Class_ID&) const = default;
  // The first word decides and the second breaks ties: (1, 9) comes before (2, 0), and (2, 0)
  // before (2, 1).
  constexpr bool operator<(const Class_ID& o) const { return a_ < o.a_ || (a_ == o.a_ && b_ < o.b_); }

 private:
  uint32_t a_, b_;
};

// Super class ids.
constexpr SClass_ID REF_MAKER_CLASS_ID = 0x00000100;
// Equal to GEOMOBJECT_CLASS_ID below, so comparing super class ids cannot tell the two apart, and
// a switch cannot have a case for each.
constexpr SClass_ID REF_TARGET_CLASS_ID = 0x00000010;
constexpr SClass_ID BASENODE_CLASS_ID = 0x00000001;
/// Geometric objects share the reference-target id in the host numbering.
constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x00000010;
constexpr SClass_ID CAMERA_CLASS_ID = 0x00000020;
constexpr SClass_ID LIGHT_CLASS_ID = 0x00000030;
constexpr SClass_ID SHAPE_CLASS_ID = 0x00000040;
constexpr SClass_ID HELPER_CLASS_ID = 0x00000050;
constexpr SClass_ID WSM_OBJECT_CLASS_ID = 0x00000060;
constexpr SClass_ID OSM_CLASS_ID = 0x00000810;
constexpr SClass_ID WSM_CLASS_ID = 0x00000820;
constexpr SClass_ID GEN_DERIVOB_CLASS_ID = 0x00000002;
constexpr SClass_ID WSM_DERIVOB_CLASS_ID = 0x00000003;
constexpr SClass_ID MATERIAL_CLASS_ID = 0x00000C00;
constexpr SClass_ID TEXMAP_CLASS_ID = 0x00000C10;
constexpr SClass_ID XYZGEN_CLASS_ID = 0x00000C30;
constexpr SClass_ID PARAMETER_BLOCK_CLASS_ID = 0x00000008;
constexpr SClass_ID PARAMETER_BLOCK2_CLASS_ID = 0x00000082;
constexpr SClass_ID CTRL_FLOAT_CLASS_ID = 0x00009003;
constexpr SClass_ID CTRL_POINT3_CLASS_ID = 0x0000900B;
constexpr SClass_ID CTRL_MATRIX3_CLASS_ID = 0x00009008;
constexpr SClass_ID CTRL_POSITION_CLASS_ID = 0x0000900C;
constexpr SClass_ID CTRL_ROTATION_CLASS_ID = 0x0000900D;
constexpr SClass_ID CTRL_SCALE_CLASS_ID = 0x0000900E;
constexpr SClass_ID ATMOSPHERIC_CLASS_ID = 0x00001010;
constexpr SClass_ID RENDER_EFFECT_CLASS_ID = 0x00001090;

template <>
struct std::hash<Class_ID> {
  size_t operator()(const Class_ID& c) const noexcept {
    // The first word is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. Both words fit without overlap, so equal ids hash alike and different ids give
    // different 64-bit keys.
    return std::hash<uint64_t>()((uint64_t(c.PartA()) << 32) | c.PartB());
  }
};
