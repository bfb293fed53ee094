#pragma once
/// Everything of the physics SDK that the application uses, in one include.

#include <PxFiltering.h>
#include <PxPhysics.h>
#include <PxPhysicsVersion.h>
#include <PxScene.h>
#include <PxSceneDesc.h>
#include <common/PxTolerancesScale.h>
#include <extensions/PxExtensionsAPI.h>
#include <foundation/PxFoundation.h>
#include <foundation/PxMat33.h>
#include <foundation/PxMat44.h>
#include <foundation/PxQuat.h>
#include <foundation/PxTransform.h>
#include <foundation/PxVec3.h>
#include <foundation/PxVec4.h>
#include <task/PxCpuDispatcher.h>
#include <task/PxTask.h>
