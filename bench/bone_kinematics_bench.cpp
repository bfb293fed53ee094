// Bone kinematics on a 31-bone biped: the world transform of one bone (the deepest, and one
// found early), the inverse kinematics of both legs of a sampled frame, and a head-and-spine aim.

#include "motion/BoneAim.h"
#include "motion/BoneTransforms.h"
#include "motion/InverseKinematics.h"

#include <maya/MEulerRotation.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace throng;

struct BoneLayout {
  const char* name;
  int parent;
  MVector translate;
  MVector rotate;
};

// Pelvis root; spine of four, neck, head; per side a clavicle, arm of three and two fingers of
// two; per side a leg hip, knee, ankle, toe.
std::vector<BoneLayout> bipedLayout() {
  std::vector<BoneLayout> s = {{"pelvis", -1, MVector(0, 10, 0), MVector(0, 0, 0)}};
  int parent = 0;
  for (const char* name : {"spine1", "spine2", "spine3", "spine4", "neck", "head"}) {
    s.push_back({name, parent, MVector(0, 0.8, 0), MVector(3, 0, 0)});
    parent = static_cast<int>(s.size()) - 1;
  }
  for (int side : {1, -1}) {
    const bool left = side > 0;
    s.push_back(
        {left ? "clavicleL" : "clavicleR", 4, MVector(side * 0.4, 0.3, 0), MVector(0, 0, side * -10.0)});
    int arm = static_cast<int>(s.size()) - 1;
    for (const char* name : {"upperArm", "foreArm", "hand"}) {
      s.push_back({name, arm, MVector(side * 1.5, 0, 0), MVector(0, side * 10.0, 0)});
      arm = static_cast<int>(s.size()) - 1;
    }
    for (int finger = 0; finger < 2; ++finger) {
      int p = arm;
      for (int joint = 0; joint < 2; ++joint) {
        s.push_back({"finger", p, MVector(side * 0.3, 0, 0.1 * finger), MVector(0, 0, -10)});
        p = static_cast<int>(s.size()) - 1;
      }
    }
    int leg = 0;
    const char* legNames[4] = {left ? "hipL" : "hipR", left ? "kneeL" : "kneeR", left ? "ankleL" : "ankleR",
                               left ? "toeL" : "toeR"};
    const MVector offsets[4] = {MVector(side * 1.0, 0, 0), MVector(0, -4, 0), MVector(0, -4, 0),
                                MVector(0, -0.5, 1)};
    for (int j = 0; j < 4; ++j) {
      s.push_back({legNames[j], leg, offsets[j], MVector(j == 1 ? -30 : 0, 0, 0)});
      leg = static_cast<int>(s.size()) - 1;
    }
  }
  return s;
}

AgentSkeleton buildBiped(const std::vector<BoneLayout>& layouts) {
  AgentSkeleton skeleton;
  std::vector<BoneNode*> made;
  for (const BoneLayout& layout : layouts) {
    auto bone = std::make_unique<BoneNode>();
    bone->name = layout.name;
    for (unsigned a = 0; a < 3; ++a) {
      bone->translate[a] = bone->restTranslate[a] = static_cast<float>(layout.translate[a]);
      bone->rotate[a] = bone->restRotate[a] = static_cast<float>(layout.rotate[a]);
    }
    BoneNode* raw = bone.get();
    if (layout.parent < 0) {
      skeleton.root = std::move(bone);
    } else {
      BoneNode** slot = &made[static_cast<size_t>(layout.parent)]->firstChild;
      while (*slot != nullptr) slot = &(*slot)->nextSibling;
      *slot = raw;
      skeleton.bones.push_back(std::move(bone));
    }
    made.push_back(raw);
  }
  linkBoneParents(&skeleton);
  return skeleton;
}

AgentMotionContext movedAgent() {
  AgentMotionContext agent;
  agent.worldMatrix = MEulerRotation(0, 0.4, 0).asMatrix();
  agent.worldMatrix(3, 0) = 12;
  agent.worldMatrix(3, 2) = -4;
  agent.agentScale = 1.1f;
  return agent;
}

// The biped under a moved, turned and scaled agent.
struct Biped {
  std::vector<BoneLayout> layouts = bipedLayout();
  AgentSkeleton skeleton = buildBiped(layouts);
  AgentMotionContext agent = movedAgent();
};

void worldTransformOf(benchmark::State& state, const char* bone) {
  const Biped biped;
  const BoneNode* target = biped.skeleton.findBone(bone);
  for (auto _ : state) {
    MTransformationMatrix out;
    benchmark::DoNotOptimize(boneWorldTransform(biped.skeleton, biped.agent, *target, &out, false, false));
    benchmark::DoNotOptimize(out);
  }
}

void BM_BoneWorldTransformLastBone(benchmark::State& state) {
  worldTransformOf(state, "toeR");
}
BENCHMARK(BM_BoneWorldTransformLastBone);

void BM_BoneWorldTransformSecondBone(benchmark::State& state) {
  worldTransformOf(state, "spine1");
}
BENCHMARK(BM_BoneWorldTransformSecondBone);

// Both ankles (level 3: hip, knee, ankle) with goals about a fifth of a unit from the pose.
void BM_SolveAgentIKTwoLegs(benchmark::State& state) {
  Biped biped;
  const std::vector<BoneLayout>& layouts = biped.layouts;
  ActionIkData ik;
  std::vector<float> sampled;
  for (size_t id = 0; id < layouts.size(); ++id) {
    ik.parentIds.push_back(layouts[id].parent);
    ik.boneNames.push_back(layouts[id].name);
    for (unsigned a = 0; a < 3; ++a) sampled.push_back(static_cast<float>(layouts[id].translate[a]));
    for (unsigned a = 0; a < 3; ++a) sampled.push_back(static_cast<float>(layouts[id].rotate[a]));
  }
  MMatrix base;
  base(3, 1) = 10;
  ik.goals.emplace_back();
  ik.baseMatrices.emplace_back();
  for (const char* foot : {"ankleL", "ankleR"}) {
    IkChainData chain;
    chain.name = foot;
    for (size_t id = 0; id < layouts.size(); ++id) {
      if (chain.name == layouts[id].name) chain.endBoneId = static_cast<int>(id);
    }
    chain.level = 3;
    ik.chains.push_back(chain);
    const float side = chain.name == "ankleL" ? 1.0f : -1.0f;
    ik.goals[0].insert(ik.goals[0].end(), {side, 2.5f, 1.8f, 0.1f, 0.0f, 0.0f});
    ik.baseMatrices[0].push_back(MMatrix());
    ik.baseMatrices[0].push_back(base);
  }
  std::vector<float> values;
  for (auto _ : state) {
    values = sampled;
    solveAgentIK(&biped.skeleton, biped.agent, ik, &values, 0);
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_SolveAgentIKTwoLegs);

void BM_AimHeadAndSpine(benchmark::State& state) {
  Biped biped;
  MMatrix target;
  target(3, 0) = 20;
  target(3, 1) = 14;
  target(3, 2) = 5;
  for (auto _ : state) {
    ChannelData request;
    for (const char* name : {"spine3", "head"}) {
      request.nameList.append(name);
      request.matrixList.append(target);
      request.floatListA.append(1.0f);
      request.floatListB.append(1.0f);
      request.intListB.append(2);
      request.intListC.append(1);
      request.intListD.append(0);
      request.intList.append(0);
    }
    request.intA = 2;
    applyAimRequest(&biped.skeleton, biped.agent, &request);
    benchmark::DoNotOptimize(biped.skeleton.findBone("head")->additive);
  }
}
BENCHMARK(BM_AimHeadAndSpine);

}  // namespace

BENCHMARK_MAIN();
