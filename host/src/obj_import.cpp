#include "host/obj_import.h"

#include <tiny_obj_loader.h>

#include <filesystem>
#include <stdexcept>

#include "host/diag.h"
#include "host/memory_budget.h"

namespace {

[[noreturn]] void Fail(const std::string& path, std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  throw std::runtime_error("cannot import OBJ file '" + path + "': " + message);
}

struct Parsed {
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
};

// Only regular files are read (a device or a pipe has no end), and only
// when what the parse holds fits the memory budget.
void CheckFile(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) Fail(path, "the file does not exist");
  if (!std::filesystem::is_regular_file(status)) Fail(path, "it is not a regular file");
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) Fail(path, error.message());
  // Every byte of the text can become about this much of the parse's arrays
  // (a face corner "1 " is two bytes and twelve in memory), twice over while
  // polygons are cut into triangles.
  constexpr uint64_t kBytesPerByte = 16;
  if (!GetMemoryBudget()->Admit(SaturatingMul(size, kBytesPerByte),
                                "its " + FormatByteSize(size) + " of text"))
    Fail(path, GetMemoryBudget()->TakeRefusal().value_or("it is too large"));
}

Parsed Parse(const std::string& path, bool triangulate) {
  Parsed p;
  std::string warn, err;
  const std::string dir = std::filesystem::path(path).parent_path().string();
  const bool ok = tinyobj::LoadObj(&p.attrib, &p.shapes, &p.materials, &warn, &err, path.c_str(),
                                   dir.empty() ? nullptr : (dir + "/").c_str(), triangulate);
  if (!ok || !err.empty()) Fail(path, err.empty() ? "the loader gave up" : err);
  if (!warn.empty()) DebugPrint("%s: %s", path.c_str(), warn.c_str());
  return p;
}

// The loader only warns about indices outside their arrays, and reads past
// them while triangulating: every index is checked before anything uses it.
void CheckIndices(const std::string& path, const Parsed& p) {
  const int nv = int(p.attrib.vertices.size() / 3), nt = int(p.attrib.texcoords.size() / 2);
  for (const tinyobj::shape_t& s : p.shapes) {
    size_t at = 0;
    for (size_t f = 0; f < s.mesh.num_face_vertices.size(); ++f) {
      const int count = s.mesh.num_face_vertices[f];
      if (count < 3)
        Fail(path,
             "face " + std::to_string(f + 1) + " of '" + s.name + "' has fewer than 3 vertices");
      for (int k = 0; k < count; ++k, ++at) {
        const tinyobj::index_t& i = s.mesh.indices[at];
        if (i.vertex_index < 0 || i.vertex_index >= nv)
          Fail(path, "face " + std::to_string(f + 1) + " of '" + s.name + "' uses vertex " +
                         std::to_string(i.vertex_index + 1) + " of " + std::to_string(nv));
        if (i.texcoord_index >= nt)
          Fail(path, "face " + std::to_string(f + 1) + " of '" + s.name + "' uses texture vertex " +
                         std::to_string(i.texcoord_index + 1) + " of " + std::to_string(nt));
      }
    }
  }
}

}  // namespace

void LoadOBJ(const std::string& path, Mesh& mesh) {
  CheckFile(path);
  Parsed p = Parse(path, false);
  CheckIndices(path, p);
  bool polygons = false, mapped = false;
  for (const tinyobj::shape_t& s : p.shapes) {
    for (unsigned char n : s.mesh.num_face_vertices) polygons |= n != 3;
    for (const tinyobj::index_t& i : s.mesh.indices) mapped |= i.texcoord_index >= 0;
  }
  if (polygons) p = Parse(path, true);  // now known to be safe to triangulate

  Mesh m;
  const auto& v = p.attrib.vertices;
  for (size_t i = 0; i + 2 < v.size(); i += 3) m.verts.emplace_back(v[i], v[i + 1], v[i + 2]);
  uint32_t noUV = 0;
  if (mapped) {
    const auto& tc = p.attrib.texcoords;
    for (size_t i = 0; i + 1 < tc.size(); i += 2) m.tVerts.emplace_back(tc[i], tc[i + 1], 0.0f);
    noUV = uint32_t(m.tVerts.size());
    m.tVerts.emplace_back();  // for corners the file gives no texture vertex
  }
  for (const tinyobj::shape_t& s : p.shapes) {
    const size_t faces = s.mesh.num_face_vertices.size();
    for (size_t f = 0; f < faces; ++f) {
      Face face;
      TVFace tf;
      for (int k = 0; k < 3; ++k) {
        const tinyobj::index_t& i = s.mesh.indices[3 * f + k];
        face.v[k] = uint32_t(i.vertex_index);
        tf.t[k] = i.texcoord_index >= 0 ? uint32_t(i.texcoord_index) : noUV;
      }
      if (f < s.mesh.material_ids.size() && s.mesh.material_ids[f] > 0)
        face.setMatID(MtlID(s.mesh.material_ids[f]));
      if (f < s.mesh.smoothing_group_ids.size()) face.setSmGroup(s.mesh.smoothing_group_ids[f]);
      m.faces.push_back(face);
      if (mapped) m.tvFace.push_back(tf);
    }
  }
  if (m.faces.empty()) Fail(path, "the file has no faces");
  mesh = std::move(m);
}

TriObject* ImportOBJ(const std::string& path) {
  Mesh mesh;
  LoadOBJ(path, mesh);
  TriObject* tri = CreateNewTriObject();
  tri->mesh = std::move(mesh);
  return tri;
}
