// A test plug-in (not part of the product): a physics world inside the host. Loading it builds a
// ground plane and drops 100 boxes from different heights, turned every which way; every time
// change steps the world by one frame (1/24 s, in two substeps); at frame 100 it prints where each
// box came to rest ("box <n> rests at <height>") and a last line with their lowest and highest.

#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MTime.h>

#include <PxPhysicsAPI.h>

#include "ProbeWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace physx;

constexpr int kBoxCount = 100;
constexpr int kReportFrame = 100;

struct World {
  probe::PhysicsScene core;
  PxScene* scene = nullptr;
  std::vector<PxRigidDynamic*> boxes;
  bool reported = false;

  bool build() {
    if (!core.build()) return false;
    scene = core.scene;
    PxPhysics* physics = core.physics;
    PxMaterial* material = physics->createMaterial(0.5f, 0.5f, 0.1f);
    // The SDK's plane is x = 0 facing +x; a quarter turn about z lays it down as y = 0 facing up.
    const PxReal s = std::sqrt(0.5f);
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0.0f), PxQuat(0.0f, 0.0f, s, s)));
    ground->createShape(PxPlaneGeometry(), *material);
    scene->addActor(*ground);
    for (int i = 0; i < kBoxCount; ++i) {
      const PxVec3 where(2.0f * (i % 10) - 9.0f, 1.5f + 0.35f * (i % 7), 2.0f * (i / 10) - 9.0f);
      const PxVec3 axis = PxVec3(1.0f + i % 3, 0.5f * (i % 5), 1.0f - 0.3f * (i % 4)).getNormalized();
      PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(where, PxQuat(0.37f * i, axis)));
      box->createShape(PxBoxGeometry(0.5f, 0.5f, 0.5f), *material);
      PxRigidBodyExt::updateMassAndInertia(*box, 1.0f);
      scene->addActor(*box);
      boxes.push_back(box);
    }
    material->release();
    return true;
  }

  void step() {
    for (int i = 0; i < 2; ++i) {
      scene->simulate(1.0f / 48.0f);
      scene->fetchResults(true);
    }
  }

  void report() {
    float lowest = 1e9f, highest = -1e9f;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const float height = boxes[i]->getGlobalPose().p.y;
      lowest = std::min(lowest, height);
      highest = std::max(highest, height);
      char line[64];
      std::snprintf(line, sizeof line, "box %zu rests at %.4f", i, height);
      MGlobal::displayInfo(line);
    }
    char line[96];
    std::snprintf(line, sizeof line, "%zu boxes rest between %.4f and %.4f", boxes.size(), lowest, highest);
    MGlobal::displayInfo(line);
  }

  void release() {
    core.release();
    scene = nullptr;
    boxes.clear();
    reported = false;
  }
};

World gWorld;
MCallbackId gTimeCallback = 0;

void onTimeChange(MTime& time, void*) {
  if (gWorld.scene == nullptr) return;
  gWorld.step();
  if (!gWorld.reported && time.value() >= kReportFrame) {
    gWorld.reported = true;
    gWorld.report();
  }
}

}  // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject object) {
  MFnPlugin plugin(object, "Throng tests", "1.0", "Any");
  return probe::loadProbe(gWorld, onTimeChange, "physicsProbe: the physics world could not be built",
                          &gTimeCallback);
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject object) {
  MFnPlugin plugin(object);
  probe::unloadProbe(gWorld, gTimeCallback);
  return MS::kSuccess;
}
