#pragma once
// Agents with hand-made skeletons in the loaded plug-in's physics world: each agent is an HrdAgent
// under a transform of its own, its bones given as a list (parent first), its physics tables sized
// as an agent built from a rig sizes them. Messages reach the agents through real pulls.

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "motion/tests/SkeletonFixtures.h"
#include "physics/ActorTag.h"
#include "physics/AgentRagdoll.h"
#include "physics/tests/PhysicsSceneFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace physicstest {

using throng::BoneNode;
using throng::HrdAgent;
using throng::testing::BoneSpec;

inline HrdAgent* agentNamed(const std::string& shape) {
  return static_cast<HrdAgent*>(MFnDependencyNode(named(shape)).userNode());
}

inline physx::PxRigidDynamic* asBody(void* body) {
  return static_cast<physx::PxRigidDynamic*>(body);
}

inline bool isKinematic(void* body) {
  return asBody(body)->getRigidDynamicFlags().isSet(physx::PxRigidDynamicFlag::eKINEMATIC);
}

inline std::string tagName(void* body) {
  const throng::ActorTag* tag = throng::firstShapeTag(asBody(body));
  return tag != nullptr ? tag->name.asChar() : "";
}

// A chain: the root and `count` bones, each one unit above its parent (the last a leaf).
inline std::vector<BoneSpec> chainSpecs(int count) {
  std::vector<BoneSpec> specs{{"root", -1, MVector(0, 1, 0), MVector()}};
  for (int i = 1; i <= count; ++i) specs.push_back({"b" + std::to_string(i), i - 1, MVector(0, 1, 0), MVector()});
  return specs;
}

class RagdollScene : public PhysicsScene {
 protected:
  void SetUp() override {
    PhysicsScene::SetUp();
    savedMaterial_ = throng::ragdollMaterial;
    throng::fullRagdollFlag = 0;
    throng::compoundBodySwitch = 0;
    throng::cacheScaleFlag = 0;
  }
  void TearDown() override {
    throng::ragdollMaterial = savedMaterial_;
    throng::fullRagdollFlag = 0;
    throng::compoundBodySwitch = 0;
    PhysicsScene::TearDown();
  }

  /// An agent `name` (its shape `name` + "Shape") at `at`, of type `type`, with the skeleton of
  /// `specs`: every bone's box of full size 1 on its bone, the root's with `collideFeel`.
  static HrdAgent* makeAgent(const std::string& name, const std::vector<BoneSpec>& specs,
                             const MVector& at = MVector(), int type = 0) {
    mel("createNode transform -n " + name + "; createNode HrdAgent -n " + name + "Shape -p " + name + ";");
    mel("setAttr " + name + ".translate " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
        std::to_string(at.z) + "; setAttr " + name + "Shape.tempTypeId " + std::to_string(type) + ";");
    HrdAgent* agent = agentNamed(name + "Shape");
    agent->skeleton() = throng::testing::buildSkeleton(specs, true);
    agent->skeleton().root->collideFeel = 1;
    // The resets put the agent back here.
    for (unsigned i = 0; i < 3; ++i) agent->origin().translate[i] = static_cast<float>(at[i]);
    throng::AgentPhysicsTables& tables = agent->physicsTables();
    const size_t bones = agent->skeleton().boneCount();
    tables.boneBodies.assign(bones, nullptr);
    tables.sharedBodyFlags.assign(bones, 0);
    tables.boneJoints.assign(bones, nullptr);
    return agent;
  }

  /// The bone called `name` of the agent (the root included).
  static BoneNode* bone(HrdAgent* agent, const std::string& name) {
    if (agent->skeleton().root->name == name) return agent->skeleton().root.get();
    return agent->skeleton().findBone(name);
  }

  /// Pulls a message on the agent with `request` in the dynamics mailbox. The agent may be gone
  /// afterwards only if the pull deleted it, which these messages never do.
  static void pull(HrdAgent* agent, const char* message, throng::DynamicsMessage* request = nullptr) {
    throng::DynamicsMessage none;
    throng::MailboxScope<throng::DynamicsMessage> scope(throng::dynamicsMailbox, request ? request : &none);
    throng::pullPlug(agent->thisMObject(), message);
  }
  static bool flag(HrdAgent* agent, const char* attribute) {
    bool value = false;
    MFnDependencyNode(agent->thisMObject()).findPlug(attribute, false).getValue(value);
    return value;
  }

  throng::RagdollMaterial savedMaterial_;
};

}  // namespace physicstest
