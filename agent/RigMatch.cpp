#include "agent/RigMatch.h"

#include "agent/AgentNode.h"
#include "agent/AgentServices.h"
#include "core/ArraySearch.h"
#include "core/ClothBinding.h"
#include "core/HostMath.h"
#include "core/Mailboxes.h"
#include "core/Numeric.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatMatrix.h>
#include <maya/MFloatPoint.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace throng {
namespace {

constexpr MTransformationMatrix::RotationOrder kXyz = MTransformationMatrix::kXYZ;

void append(double value) {
  if (MDoubleArray* shared = sharedDoubleArray.get()) shared->append(value);
}

bool inDynamics(const HrdAgent& agent) {
  return agent.physicsTables().anyDynamic();
}

bool wearsCloth(const HrdAgent& agent) {
  const AgentClothBuffers& cloth = agent.clothBuffers();
  return !cloth.clothObjects.empty() || !cloth.meshPointCounts.empty();
}

MMatrix inclusiveMatrix(const MObject& node) {
  MDagPath path;
  return MDagPath::getAPathTo(node, path) ? path.inclusiveMatrix() : MMatrix();
}

// The first child of the group, in child order, whose name contains "OriginalAgent_".
MObject originalAgentOf(const MObject& group) {
  if (group.isNull() || !group.hasFn(MFn::kDagNode)) return MObject();
  MFnDagNode fn(group);
  for (unsigned i = 0; i < fn.childCount(); ++i) {
    const MObject child = fn.child(i);
    if (std::string(MFnDependencyNode(child).name().asChar()).find("OriginalAgent_") != std::string::npos)
      return child;
  }
  return MObject();
}

// Poses (or fetches) one joint from one bone at a time, the agent's values read once.
class RigPoser {
 public:
  RigPoser(HrdAgent& agent, const MObject& originalAgent)
      : agentScale_(agent.scale()),
        rigWorldInverse_(inclusiveMatrix(originalAgent).inverse()),
        matrixForm_(fetchNoHeaderFlag != 0) {
    const MObject transform = MFnDagNode(agent.thisMObject()).parent(0);
    if (!transform.isNull() && !transform.hasFn(MFn::kWorld)) agentWorld_ = inclusiveMatrix(transform);
  }

  /// Poses `joint` from `bone`; answers the bone's world matrix, which its children compose on.
  MMatrix pose(const BoneNode& bone, const MObject& joint, const MMatrix& parent, bool root) {
    MTransformationMatrix t;
    if (root) {
      t = MTransformationMatrix(agentWorld_);
      const double scale[3] = {agentScale_, agentScale_, agentScale_};
      t.addScale(scale, MSpace::kTransform);
    }
    const float* add = bone.additive;
    t.addTranslation(MVector(bone.translate[0], bone.translate[1], bone.translate[2]), MSpace::kPreTransform);
    // Additive channels are mostly zero; adding nothing would only cost a decomposition.
    if (add[0] != 0.0f || add[1] != 0.0f || add[2] != 0.0f)
      t.addTranslation(MVector(add[0], add[1], add[2]), MSpace::kPreTransform);
    const double rotate[3] = {bone.rotate[0] * kDegreesToRadians, bone.rotate[1] * kDegreesToRadians,
                              bone.rotate[2] * kDegreesToRadians};
    t.addRotation(rotate, kXyz, MSpace::kPreTransform);
    if (add[3] != 0.0f || add[4] != 0.0f || add[5] != 0.0f) {
      const double extra[3] = {add[3] * kDegreesToRadians, add[4] * kDegreesToRadians, add[5] * kDegreesToRadians};
      t.addRotation(extra, kXyz, MSpace::kPreTransform);
    }
    const double scale[3] = {bone.scale[0], bone.scale[1], bone.scale[2]};
    t.addScale(scale, MSpace::kPreTransform);
    const MMatrix composed = t.asMatrix();
    const MMatrix world = root ? composed : composed * parent;
    if (matrixForm_) {
      for (unsigned row = 0; row < 4; ++row) {
        for (unsigned column = 0; column < 3; ++column) append(world(row, column));
      }
      return world;
    }
    // The root joint lives under the original agent: it lands where the root bone is in the world.
    if (root) t = MTransformationMatrix(composed * rigWorldInverse_);
    writeJoint(bone, joint, t, root);
    return world;
  }

 private:
  void writeJoint(const BoneNode& bone, const MObject& joint, const MTransformationMatrix& t, bool root) {
    poseJointFromTransformation(bone, joint, t, root, agentScale_);
  }

  float agentScale_;
  MMatrix agentWorld_;
  MMatrix rigWorldInverse_;
  bool matrixForm_;
};

// The agent's bones onto the joints of the original agent; false when it holds no joint.
bool poseRigFromBones(HrdAgent& agent, const MObject& originalAgent) {
  MObject rootJoint;
  MObjectArray below;
  if (!rigJointsOf(originalAgent, &rootJoint, &below)) return false;
  AgentSkeleton& skeleton = agent.skeleton();
  if (!skeleton.root) return true;

  RigPoser poser(agent, originalAgent);
  unsigned pair = 0;  // 0 the root; p > 0 the joint below[p - 1]
  bool done = false;
  forEachBoneDepthFirst(skeleton.root.get(), MMatrix(), skeletonVisitBudget(skeleton),
                        [&](const BoneNode& bone, const MMatrix& parent, MMatrix* forChildren) {
                          if (done) return false;
                          *forChildren = poser.pose(bone, pair == 0 ? rootJoint : below[pair], parent, pair == 0);
                          // below[0] is the root joint itself.
                          done = ++pair >= below.length();
                          return !done;
                        });
  return true;
}

bool poseRigFromRagdoll(HrdAgent& agent, const MObject& originalAgent) {
  const auto pose = agentPhysicsServices().poseRigFromRagdoll;
  return pose != nullptr && pose(agent, originalAgent);
}

// The rig posed by the writer that the agent's state and the switches select. The ragdoll's writer
// answers joint blocks only, so in the matrix form an agent in dynamics first takes its ragdoll's
// pose into its bones, as it does for a fetch with the tail (`withTailRequest`), and is then posed
// from them.
bool poseRig(HrdAgent& agent, const MObject& originalAgent, bool withTailRequest) {
  if (!inDynamics(agent)) return poseRigFromBones(agent, originalAgent);
  if (fetchNoHeaderFlag != 0 || (withTailRequest && fetchModeFlag != 0)) {
    if (const auto dynamic = agentCacheServices().matchOriginalAgentDynamic) dynamic(agent);
    return poseRigFromBones(agent, originalAgent);
  }
  return poseRigFromRagdoll(agent, originalAgent);
}

// The agent type's cloth group: the first agent group whose type id is the agent's.
MObject clothGroupOf(const HrdAgent& agent) {
  const MObjectArray groups = collectOriginalAgents();
  const int position = indexOfInt(static_cast<std::uint16_t>(plugShort(agent.thisMObject(), "tempTypeId")),
                                  collectAgentGroupTypeIds());
  return position < 0 || static_cast<unsigned>(position) >= groups.length() ? MObject()
                                                                           : groups[static_cast<unsigned>(position)];
}

// The simulated cloth positions into the cloth meshes (object space), or appended while fetching.
void matchClothPoints(HrdAgent& agent) {
  const bool fetching = fetchActiveFlag != 0;
  MObjectArray clothNodes, meshes;
  collectAgentTypeCloth(clothGroupOf(agent), &clothNodes, &meshes);
  const AgentClothBuffers& buffers = agent.clothBuffers();
  const size_t count = buffers.meshPointCounts.size();
  if (meshes.length() != count) {
    if (fetching) append(0.0);
    return;
  }
  if (fetching) append(static_cast<double>(count));
  for (unsigned i = 0; i < count; ++i) {
    MDagPath path;
    MDagPath::getAPathTo(meshes[i], path);
    const MFloatMatrix inverse = matrixToFloatMatrix(path.inclusiveMatrix()).inverse();
    const std::vector<float>& positions = i < buffers.meshPoints.size() ? buffers.meshPoints[i] : std::vector<float>();
    const int counted = buffers.meshPointCounts[i];
    const size_t points = std::min(static_cast<size_t>(counted > 0 ? counted : 0), positions.size() / 3);
    if (fetching) append(static_cast<double>(points));
    MPointArray local;
    for (size_t p = 0; p < points; ++p) {
      const MFloatPoint moved = MFloatPoint(positions[3 * p], positions[3 * p + 1], positions[3 * p + 2]) * inverse;
      if (fetching) {
        append(moved.x);
        append(moved.y);
        append(moved.z);
      } else {
        local.append(MPoint(moved.x, moved.y, moved.z));
      }
    }
    MFnMesh mesh(path);
    if (!fetching && local.length() == static_cast<unsigned>(mesh.numVertices())) mesh.setPoints(local, MSpace::kObject);
  }
}

}  // namespace

bool rigJointsOf(const MObject& originalAgent, MObject* rootJoint, MObjectArray* joints) {
  MObjectArray all;
  collectJointsDepthFirst(originalAgent, &all);
  if (all.length() == 0) return false;
  *rootJoint = all[0];
  collectJointsDepthFirst(*rootJoint, joints);
  return true;
}

void poseJointFromTransformation(const BoneNode& bone, const MObject& joint, const MTransformationMatrix& t, bool root,
                                 float agentScale) {
  const MEulerRotation orient(plugFloat(joint, "jointOrientX"), plugFloat(joint, "jointOrientY"),
                              plugFloat(joint, "jointOrientZ"), MEulerRotation::kXYZ);
  const MEulerRotation rotation =
      MEulerRotation::decompose(t.asRotateMatrix() * orient.asMatrix().inverse(), MEulerRotation::kXYZ);
  const MVector translation = t.getTranslation(MSpace::kTransform);
  double scale[3];
  t.getScale(scale, MSpace::kTransform);
  if (!root) {
    for (double& s : scale) s *= agentScale;
  }
  if (fetchActiveFlag == 0) {
    const MPlug translate = namedPlug(joint, "translate");
    const MPlug rotate = namedPlug(joint, "rotate");
    const MPlug scales = namedPlug(joint, "scale");
    for (unsigned k = 0; k < 3; ++k) {
      if (!translate.isNull()) translate.child(k).setValue(translation[k]);
      if (!rotate.isNull()) rotate.child(k).setValue(rotation[k]);
      if (!scales.isNull()) scales.child(k).setValue(scale[k]);
    }
    return;
  }
  for (unsigned k = 0; k < 3; ++k) append(translation[k]);
  double angles[3] = {rotation.x, rotation.y, rotation.z};
  if (fetchAltFormatFlag != 0) reorderRotation(0, bone.rotateOrder, &angles[0], &angles[1], &angles[2]);
  for (double angle : angles) append(angle * kRadiansToDegrees);
  for (double s : scale) append(s);
  append(static_cast<double>(bone.customData.size()));
  for (float value : bone.customData) append(value);
}

void matchOriginalAgent(HrdAgent& agent, const MObject& group, bool useStoredSource) {
  if (useStoredSource) {
    const MObject source = agent.requests().meshDriveSource;
    if (!source.isNull() && !poseRig(agent, source, false)) return;
    if (wearsCloth(agent)) matchClothPoints(agent);
    return;
  }
  const MObject originalAgent = originalAgentOf(group);
  const bool posed = !originalAgent.isNull() && poseRig(agent, originalAgent, true);
  // A fetch that did not ask for the tail ends with the pose.
  if (posed && (fetchActiveFlag == 0 || fetchModeFlag != 0)) {
    if (wearsCloth(agent)) {
      matchClothPoints(agent);
    } else if (fetchModeFlag != 0) {
      append(0.0);
    }
  }
  // Cleared also when nothing was posed, so that the request does not pass to the next agent.
  fetchModeFlag = 0;
}

}  // namespace throng
