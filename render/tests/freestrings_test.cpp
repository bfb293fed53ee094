// Every host plug-in deliverable exports the C function `freestrings`, the free routine of the
// agent procedurals that the renderer calls with a data block; it frees the block and both its
// strings (the leak checker of the test build sees any left), and the deliverable keeps its other
// symbols inside.

#include "render/ProceduralRequest.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

TEST(Freestrings, EachDeliverableExportsItAndItFreesTheWholeBlock) {
  for (int year = 2010; year <= 2014; ++year) {
    const std::string path =
        std::string(THRONG_BUILD_DIR) + "/plug-ins/ThrongBriskForMaya" + std::to_string(year) + ".so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto freestrings = reinterpret_cast<void (*)(void*)>(dlsym(library, "freestrings"));
    ASSERT_NE(freestrings, nullptr) << path;
    for (int i = 0; i < 3; ++i) {
      freestrings(throng::newProceduralBlock("/opt/throng/bin/HrdRunProgram",
                                             "ThrongSession: /out/ProcPrimAssets/ 3 0 0 0.000 0.500 * "));
    }
    EXPECT_EQ(dlsym(library, "_ZN6throng22releaseProceduralBlockEPv"), nullptr) << path;
    dlclose(library);
  }
}

}  // namespace
