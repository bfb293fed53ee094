// A test plug-in (not part of the product): cloth inside the host. Loading it builds a physics world
// and the drape of the physics tests (a 20 x 20 square dropped onto a bar, ClothScenes.h); every
// time change steps the world by one frame; at frame 100 it prints how many frames it stepped, the
// cloth's lowest point and its mean edge strain ("cloth drape after <n> frames: lowest <y> mean
// strain <s>"), and the nearest any particle came to the bar's axis.

#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MTime.h>

#include <PxPhysicsAPI.h>

#include "ClothScenes.h"
#include "ProbeWorld.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace physx;

constexpr int kReportFrame = 100;

struct World {
  probe::PhysicsScene core;
  PxCooking* cooking = nullptr;
  PxScene* scene = nullptr;
  physxtest::BarDrape drape;
  int frames = 0;
  bool reported = false;

  // As the plug-in builds its world, with the plug-in's cooking.
  bool build() {
    if (!core.build()) return false;
    scene = core.scene;
    PxCookingParams params;
    params.skinWidth = 0.1f;
    params.suppressTriangleMeshRemapTable = true;
    cooking = PxCreateCooking(PX_PHYSICS_VERSION, *core.foundation, params);
    return cooking != nullptr && drape.build(*cooking, *core.physics, *scene);
  }

  void report() {
    const std::vector<PxClothParticle> particles = physxtest::readParticles(*drape.cloth);
    PxReal nearest = 1e9f;
    for (const PxClothParticle& p : particles) {
      nearest = std::min(nearest, physxtest::distanceToSegment(p.pos, physxtest::BarDrape::barEnd(0),
                                                               physxtest::BarDrape::barEnd(1)));
    }
    char line[160];
    std::snprintf(line, sizeof line, "cloth drape after %d frames: lowest %.9g mean strain %.17g", frames,
                  static_cast<double>(physxtest::lowestPoint(particles)),
                  physxtest::meanEdgeStrain(drape.grid, particles));
    MGlobal::displayInfo(line);
    std::snprintf(line, sizeof line, "cloth nearest the bar's axis: %.9g", static_cast<double>(nearest));
    MGlobal::displayInfo(line);
  }

  void release() {
    drape.release();
    if (cooking != nullptr) cooking->release();
    core.release();
    cooking = nullptr;
    scene = nullptr;
    drape = physxtest::BarDrape();
    frames = 0;
    reported = false;
  }
};

World gWorld;
MCallbackId gTimeCallback = 0;

void onTimeChange(MTime& time, void*) {
  if (gWorld.scene == nullptr || gWorld.reported) return;
  physxtest::BarDrape::frame(*gWorld.scene);
  ++gWorld.frames;
  if (time.value() >= kReportFrame) {
    gWorld.reported = true;
    gWorld.report();
  }
}

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject object) {
  MFnPlugin plugin(object, "Throng tests", "1.0", "Any");
  return probe::loadProbe(gWorld, onTimeChange, "clothProbe: the cloth could not be built", &gTimeCallback);
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject object) {
  MFnPlugin plugin(object);
  probe::unloadProbe(gWorld, gTimeCallback);
  return MS::kSuccess;
}
