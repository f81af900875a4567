#pragma once
// The chunk layout of the binary scene file, shared by its writer and reader.
//
//   HEADER      magic, format version, writer name
//   CLASSES     count, then per class: super class, Class_ID (two words), name
//   SETTINGS    width, height, first and last frame, camera (object index),
//               output pattern, background, frames per second
//   OBJECTS     one OBJECT chunk per object, in object-index order:
//     OBJ_CLASS   class index
//     OBJ_REFS    count, then per reference an object index (REF_NONE, REF_ROOT)
//     OBJ_DATA    the object's own chunks (its Save)
//   STRUCTURE   NODES (scene order), HIERARCHY (child, parent pairs, parents
//               first, in children order), ATMOSPHERICS, EFFECTS, TIME

#include <cstdint>

namespace scene_file {

constexpr uint32_t MAGIC = 0x53524749;  // "IGRS" read as little-endian bytes

constexpr uint16_t HEADER = 0x5301;
constexpr uint16_t CLASSES = 0x5302;
constexpr uint16_t SETTINGS = 0x5303;
constexpr uint16_t OBJECTS = 0x5304;
constexpr uint16_t STRUCTURE = 0x5305;

constexpr uint16_t OBJECT = 0x5310;
constexpr uint16_t OBJ_CLASS = 0x5311;
constexpr uint16_t OBJ_REFS = 0x5312;
constexpr uint16_t OBJ_DATA = 0x5313;

constexpr uint16_t NODES = 0x5320;
constexpr uint16_t HIERARCHY = 0x5321;
constexpr uint16_t ATMOSPHERICS = 0x5322;
constexpr uint16_t EFFECTS = 0x5323;
constexpr uint16_t TIME = 0x5324;

/// A reference slot that holds nothing.
constexpr int32_t REF_NONE = -1;
/// A reference to the scene's root node, which every scene has of its own.
constexpr int32_t REF_ROOT = -2;
/// The parent of a node that hangs directly under the root.
constexpr int32_t PARENT_ROOT = -1;

/// Files above this size are refused before they are read.
constexpr uint64_t MAX_FILE_SIZE = uint64_t(1) << 30;

}  // namespace scene_file
