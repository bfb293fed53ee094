// A dynamic-load procedural for the harness tests (not part of the product). Its argument text is
// "cube SIZE [SLEEP_MS]" (a cube of that size, made after sleeping that long) or "nest SIZE" (a
// procedural of this same library for a cube of that size).
#include <ri.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr unsigned kLive = 0x5eedf00d;

struct Request {
  unsigned magic = kLive;
  std::string kind;
  float size = 1;
  int sleepMs = 0;
};

std::string ownPath() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&ownPath), &info);
  return info.dli_fname ? info.dli_fname : "";
}

void freeStrings(RtPointer data) {
  RtString* block = static_cast<RtString*>(data);
  std::free(block[0]);
  std::free(block[1]);
  std::free(block);
}

}  // namespace

extern "C" RtPointer ConvertParameters(RtString text) {
  Request* r = new Request;
  std::istringstream in(text ? text : "");
  in >> r->kind >> r->size >> r->sleepMs;
  return r;
}

extern "C" RtVoid Subdivide(RtPointer data, RtFloat) {
  Request* r = static_cast<Request*>(data);
  if (r->magic != kLive) std::abort();
  if (r->sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r->sleepMs));
  RtBound bound = {0, r->size, 0, r->size, 0, r->size};
  if (r->kind == "nest") {
    RtString* block = static_cast<RtString*>(std::malloc(2 * sizeof(RtString)));
    block[0] = strdup(ownPath().c_str());
    block[1] = strdup(("cube " + std::to_string(r->size)).c_str());
    RiProcedural(block, bound, RiProcDynamicLoad, freeStrings);
    return;
  }
  std::string name = "cube " + std::to_string(r->size);
  RtString namePointer = name.data();
  RiAttribute(const_cast<char*>("identifier"), const_cast<char*>("name"), &namePointer, RI_NULL);
  RtInt counts[] = {4, 4, 4, 4, 4, 4};
  RtInt faces[] = {0, 1, 3, 2, 4, 6, 7, 5, 0, 4, 5, 1, 2, 3, 7, 6, 0, 2, 6, 4, 1, 5, 7, 3};
  RtFloat points[24];
  for (int i = 0; i < 8; ++i) {
    points[3 * i] = (i & 1) ? r->size : 0;
    points[3 * i + 1] = (i & 2) ? r->size : 0;
    points[3 * i + 2] = (i & 4) ? r->size : 0;
  }
  RiPointsPolygons(6, counts, faces, const_cast<char*>("P"), points, RI_NULL);
}

extern "C" RtVoid Free(RtPointer data) {
  Request* r = static_cast<Request*>(data);
  if (!r) return;
  if (r->magic != kLive) std::abort();
  r->magic = 0;
  delete r;
}
