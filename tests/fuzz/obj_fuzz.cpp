// Feeds arbitrary bytes to the OBJ import, from a file as a scene's "file"
// entry reads one. A file it refuses must throw std::runtime_error naming
// the file and leave the mesh as it was; a mesh it returns must have every
// index inside its arrays and render (a tiny frame of the mesh alone, so
// that every vertex reaches the ray library).
#include <stdexcept>
#include <string>

#include "FuzzSession.h"
#include "host/camera.h"
#include "host/core.h"
#include "host/mesh.h"
#include "host/node.h"
#include "host/obj_import.h"
#include "host/renderer.h"
#include "host/transform_control.h"

namespace {

void CheckMesh(const Mesh& mesh) {
  FUZZ_CHECK(mesh.getNumFaces() > 0);
  const uint32_t verts = uint32_t(mesh.getNumVerts()), tverts = uint32_t(mesh.getNumTVerts());
  for (const Face& f : mesh.faces)
    for (uint32_t v : f.v) FUZZ_CHECK(v < verts);
  FUZZ_CHECK(mesh.tvFace.empty() || mesh.HasTVFaces());
  for (const TVFace& f : mesh.tvFace)
    for (uint32_t t : f.t) FUZZ_CHECK(t < tverts);
}

// The mesh alone in front of a camera, 4 x 3 pixels on one thread.
void RenderMesh(Mesh&& mesh) {
  Interface* ip = GetCOREInterface();
  TriObject* tri = CreateNewTriObject();
  tri->mesh = std::move(mesh);
  INode* node = ip->CreateObjectNode(tri, "Imported");
  INode* cam = ip->CreateObjectNode(new PerspectiveCamera, "Cam");
  cam->GetTMController()->SetKey(TransformController::POSITION, 0, Point3(0, -100, 20));
  cam->SetLookAtTarget(node);
  RenderParams params;
  params.width = 4;
  params.height = 3;
  params.threads = 1;
  params.camera = cam;
  Bitmap image;
  FUZZ_CHECK(Renderer().Render(ip->GetScene(), 0, params, image) == RenderStatus::Done);
  FUZZ_CHECK(image.Width() == 4 && image.Height() == 3);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  OpenFuzzSession();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteFuzzFile("fuzz.obj", data, size);
  Mesh mesh;
  mesh.verts.emplace_back(1.0f, 2.0f, 3.0f);
  try {
    LoadOBJ(path, mesh);
  } catch (const std::runtime_error& e) {
    FUZZ_CHECK(std::string(e.what()).find(path) != std::string::npos);
    FUZZ_CHECK(mesh.getNumVerts() == 1 && mesh.getNumFaces() == 0);
    return 0;
  }
  CheckMesh(mesh);
  RenderMesh(std::move(mesh));
  GetCOREInterface()->NewScene();
  return 0;
}
