// A procedural for the Arnold harness tests (not part of the product). Its node parameters:
// G_id (INT) names the meshes "mesh<id>_<i>"; G_count (INT) meshes to make; G_size (FLOAT) the
// quad's size; G_motion (INT) 1 for two motion keys; G_sleep (INT) milliseconds to sleep in each
// GetNode. Each mesh records how many GetNode calls were running as it was made ("peak").
#include <ai.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#ifndef TEST_PROCEDURAL_VERSION
#define TEST_PROCEDURAL_VERSION AI_VERSION
#endif

namespace {

std::atomic<int> running{0};

struct Params {
  int id;
  int count;
  float size;
  int motion;
  int sleepMs;
};

int init(AtNode* node, void** user) {
  *user = new Params{AiNodeGetInt(node, "G_id"), AiNodeGetInt(node, "G_count"), AiNodeGetFlt(node, "G_size"),
                     AiNodeGetInt(node, "G_motion"), AiNodeGetInt(node, "G_sleep")};
  return 1;
}

int cleanup(void* user) {
  delete static_cast<Params*>(user);
  return 1;
}

int numNodes(void* user) { return static_cast<Params*>(user)->count; }

AtNode* getNode(void* user, int i) {
  const Params& p = *static_cast<Params*>(user);
  int now = ++running;
  if (p.sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(p.sleepMs));
  const AtByte keys = p.motion == 1 ? 2 : 1;
  AtNode* mesh = AiNode("polymesh");
  AiNodeSetStr(mesh, "name", ("mesh" + std::to_string(p.id) + "_" + std::to_string(i)).c_str());
  AtArray* nsides = AiArrayAllocate(1, 1, AI_TYPE_UINT);
  AiArraySetUInt(nsides, 0, 4);
  AtArray* vidxs = AiArrayAllocate(4, 1, AI_TYPE_UINT);
  AtArray* nidxs = AiArrayAllocate(4, 1, AI_TYPE_UINT);
  AtArray* vlist = AiArrayAllocate(4, keys, AI_TYPE_POINT);
  AtArray* nlist = AiArrayAllocate(1, keys, AI_TYPE_VECTOR);
  AtArray* uvlist = AiArrayAllocate(4, 1, AI_TYPE_POINT2);
  const float s = p.size;
  const AtPoint corners[4] = {{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}};
  for (AtUInt32 c = 0; c < 4; ++c) {
    AiArraySetUInt(vidxs, c, c);
    AiArraySetUInt(nidxs, c, 0);
    AiArraySetPnt2(uvlist, c, (AtPoint2{corners[c].x / s, corners[c].y / s}));
    // Key k is the quad lifted by k along z.
    for (AtUInt32 k = 0; k < keys; ++k)
      AiArraySetPnt(vlist, k * 4 + c, (AtPoint{corners[c].x, corners[c].y, static_cast<float>(k)}));
  }
  // The product writes normals with the point setter; the renderer takes them.
  for (AtUInt32 k = 0; k < keys; ++k) AiArraySetPnt(nlist, k, (AtPoint{0, 0, 1}));
  AiNodeSetArray(mesh, "nsides", nsides);
  AiNodeSetArray(mesh, "vidxs", vidxs);
  AiNodeSetArray(mesh, "nidxs", nidxs);
  AiNodeSetArray(mesh, "vlist", vlist);
  AiNodeSetArray(mesh, "nlist", nlist);
  AiNodeSetArray(mesh, "uvlist", uvlist);
  AiNodeSetBool(mesh, "smoothing", true);
  AiNodeDeclare(mesh, "peak", "constant INT");
  AiNodeSetInt(mesh, "peak", now);
  --running;
  return mesh;
}

}  // namespace

proc_loader {
  vtable->Init = init;
  vtable->Cleanup = cleanup;
  vtable->NumNodes = numNodes;
  vtable->GetNode = getNode;
  std::strcpy(vtable->version, TEST_PROCEDURAL_VERSION);
  return 1;
}
