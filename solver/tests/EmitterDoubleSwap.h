#pragma once
// The solver's tests put doubles of the rigid-body emitter in place of the plug-in's node, which
// they set aside while the double is registered and register again afterwards.

#include "core/NodeTypeIds.h"
#include "physics/RigidBodyEmitter.h"

#include <maya/MFnPlugin.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace solvertest {

inline bool setAsideRigidBodyEmitter(MObject& plugin) {
  return MFnPlugin(plugin).deregisterNode(MTypeId(throng::kHrdRBDEmitterTypeId));
}

inline void restoreRigidBodyEmitter(MObject& plugin) {
  MFnPlugin(plugin).registerNode("HrdRBDEmitter", MTypeId(throng::kHrdRBDEmitterTypeId), throng::HrdRBDEmitter::creator,
                                 throng::HrdRBDEmitter::initialize, MPxNode::kLocatorNode);
}

}  // namespace solvertest
