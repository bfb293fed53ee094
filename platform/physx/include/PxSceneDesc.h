#pragma once
/// What a scene is made from. Fill it in, check isValid(), then pass it to PxPhysics::createScene.

#include <PxFiltering.h>
#include <common/PxTolerancesScale.h>
#include <foundation/PxVec3.h>
#include <task/PxCpuDispatcher.h>

namespace physx {

class PxSceneDesc {
 public:
  /// Acceleration of every dynamic body, scene units per second squared. Default zero.
  PxVec3 gravity;
  /// Decides which pairs collide. Required.
  PxSimulationFilterShader filterShader;
  /// Handed to the shader on every call; copied by createScene. Null with size 0 when unused.
  const void* filterShaderData;
  PxU32 filterShaderDataSize;
  /// Runs the scene's simulation work; not owned, and must outlive the scene. Required.
  PxCpuDispatcher* cpuDispatcher;

  /// The defaults for `scale`: no gravity, no shader, no dispatcher.
  explicit PxSceneDesc(const PxTolerancesScale& scale) { setToDefault(scale); }

  void setToDefault(const PxTolerancesScale& scale) {
    scale_ = scale;
    gravity = PxVec3(0.0f);
    filterShader = nullptr;
    filterShaderData = nullptr;
    filterShaderDataSize = 0;
    cpuDispatcher = nullptr;
  }

  /// A shader and a dispatcher are set, gravity is finite, the shader data and its size agree, and
  /// the tolerance scale is valid.
  bool isValid() const {
    return filterShader != nullptr && cpuDispatcher != nullptr && gravity.isFinite() &&
           (filterShaderData == nullptr) == (filterShaderDataSize == 0) && scale_.isValid();
  }

  const PxTolerancesScale& getTolerancesScale() const { return scale_; }

 private:
  PxTolerancesScale scale_;
};

}  // namespace physx
