// Bone kinematics on a 31-bone biped: the world transform of one bone (the deepest, and one
// found early), the inverse kinematics of both legs of a sampled frame, and a head-and-spine aim.
// Beside them, bone compositions through the host's MTransformationMatrix run next to the same
// products in plain double-precision loops: a joint's matrix from its components (scale, rotate
// axis, rotation in its order, joint orient, translation) onto its parent's world matrix, and the
// motion code's composition of a bone onto its parent's transform.

#include "agent/BoneTransforms.h"
#include "core/Numeric.h"
#include "motion/BoneAim.h"
#include "motion/InverseKinematics.h"

#include <maya/MEulerRotation.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BaselineRatio.h"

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

// ---- one bone composition, through the host and in plain doubles ----

// Row-vector 3x3 products, as the host composes.
struct Plain3 {
  double m[3][3];
};

Plain3 times(const Plain3& a, const Plain3& b) {
  Plain3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

Plain3 axisTurn(int axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  if (axis == 0) return Plain3{{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
  if (axis == 1) return Plain3{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
  return Plain3{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// Three angles (radians) in a 0-based order xyz, yzx, zxy, xzy, yxz, zyx; the first axis turns first.
Plain3 eulerTurn(const double angles[3], int order) {
  static constexpr int kAxes[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
  const int* axes = kAxes[order];
  return times(times(axisTurn(axes[0], angles[axes[0]]), axisTurn(axes[1], angles[axes[1]])),
               axisTurn(axes[2], angles[axes[2]]));
}

struct PlainAffine {
  Plain3 linear;
  double t[3];
};

// A joint's components, with its parent in the chain (parents come first).
struct JointParts {
  double scale[3];
  double rotateAxis[3];
  double rotate[3];
  int order;  ///< 0-based
  double jointOrient[3];
  double translate[3];
  int parent;
};

// The biped's tree with every component set: turns up to a radian in every order, small rotate
// axes, scales near 1.
std::vector<JointParts> bipedJoints() {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> turn(-1.0, 1.0), small(-0.2, 0.2), scale(0.9, 1.1);
  std::vector<JointParts> joints;
  int index = 0;
  for (const BoneLayout& layout : bipedLayout()) {
    JointParts j{};
    for (int a = 0; a < 3; ++a) {
      j.scale[a] = scale(random);
      j.rotateAxis[a] = small(random);
      j.rotate[a] = turn(random);
      j.jointOrient[a] = turn(random);
      j.translate[a] = layout.translate[static_cast<unsigned>(a)];
    }
    j.order = index++ % 6;
    j.parent = layout.parent;
    joints.push_back(j);
  }
  return joints;
}

// S x RA x R x JO, then the translation, onto the parent: what a joint's world matrix is.
MMatrix hostJointWorld(const JointParts& j, const MMatrix& parentWorld) {
  MTransformationMatrix tm;
  tm.setScale(j.scale, MSpace::kTransform);
  tm.setRotationOrientation(MEulerRotation(j.rotateAxis[0], j.rotateAxis[1], j.rotateAxis[2]).asQuaternion(), false);
  tm.setRotation(j.rotate, static_cast<MTransformationMatrix::RotationOrder>(j.order + 1));
  tm.addRotation(j.jointOrient, MTransformationMatrix::kXYZ, MSpace::kTransform);
  tm.setTranslation(MVector(j.translate[0], j.translate[1], j.translate[2]), MSpace::kTransform);
  return tm.asMatrix() * parentWorld;
}

PlainAffine plainJointWorld(const JointParts& j, const PlainAffine& parent) {
  const Plain3 s{{{j.scale[0], 0, 0}, {0, j.scale[1], 0}, {0, 0, j.scale[2]}}};
  const Plain3 local = times(times(times(s, eulerTurn(j.rotateAxis, 0)), eulerTurn(j.rotate, j.order)),
                             eulerTurn(j.jointOrient, 0));
  PlainAffine world;
  world.linear = times(local, parent.linear);
  for (int c = 0; c < 3; ++c)
    world.t[c] = j.translate[0] * parent.linear.m[0][c] + j.translate[1] * parent.linear.m[1][c] +
                 j.translate[2] * parent.linear.m[2][c] + parent.t[c];
  return world;
}

PlainAffine plainOf(const MMatrix& m) {
  PlainAffine a;
  for (unsigned r = 0; r < 3; ++r) {
    for (unsigned c = 0; c < 3; ++c) a.linear.m[r][c] = m(r, c);
    a.t[r] = m(3, r);
  }
  return a;
}

bool sameAffine(const PlainAffine& a, const PlainAffine& b) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c)
      if (std::fabs(a.linear.m[r][c] - b.linear.m[r][c]) > 1e-9) return false;
    if (std::fabs(a.t[r] - b.t[r]) > 1e-9) return false;
  }
  return true;
}

MMatrix agentWorld() {
  return movedAgent().worldMatrix;
}

void composeHostJoints(const std::vector<JointParts>& joints, std::vector<MMatrix>* worlds) {
  for (size_t i = 0; i < joints.size(); ++i) {
    const int p = joints[i].parent;
    (*worlds)[i] = hostJointWorld(joints[i], p < 0 ? agentWorld() : (*worlds)[static_cast<size_t>(p)]);
  }
}

void composePlainJoints(const std::vector<JointParts>& joints, const PlainAffine& base,
                        std::vector<PlainAffine>* worlds) {
  for (size_t i = 0; i < joints.size(); ++i) {
    const int p = joints[i].parent;
    (*worlds)[i] = plainJointWorld(joints[i], p < 0 ? base : (*worlds)[static_cast<size_t>(p)]);
  }
}

// Both ways must give the same matrices before either is timed.
void checkJointsAgree() {
  const std::vector<JointParts> joints = bipedJoints();
  std::vector<MMatrix> host(joints.size());
  std::vector<PlainAffine> plain(joints.size());
  composeHostJoints(joints, &host);
  composePlainJoints(joints, plainOf(agentWorld()), &plain);
  for (size_t i = 0; i < joints.size(); ++i) {
    if (!sameAffine(plainOf(host[i]), plain[i])) {
      std::fprintf(stderr, "joint %zu: the host's composition and the plain one disagree\n", i);
      std::exit(1);
    }
  }
}

// One joint composition per item (31 a round, each onto its parent's world matrix).
void BM_ComposeJointHost(benchmark::State& state) {
  checkJointsAgree();
  const std::vector<JointParts> joints = bipedJoints();
  std::vector<MMatrix> worlds(joints.size());
  for (auto _ : state) {
    composeHostJoints(joints, &worlds);
    benchmark::DoNotOptimize(worlds.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(joints.size()));
}
BENCHMARK(BM_ComposeJointHost);

void BM_ComposeJointPlain(benchmark::State& state) {
  const std::vector<JointParts> joints = bipedJoints();
  const PlainAffine base = plainOf(agentWorld());
  std::vector<PlainAffine> worlds(joints.size());
  for (auto _ : state) {
    composePlainJoints(joints, base, &worlds);
    benchmark::DoNotOptimize(worlds.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(joints.size()));
}
BENCHMARK(BM_ComposeJointPlain);

// The motion code's composition (composeBone): translation along the parent's axes, inverse scale,
// rotation and additive rotation turned about the bone's own axes, scale. In plain doubles the
// transform is kept as scale, rotation matrix and translation.
struct PlainBoneTransform {
  double scale[3];
  Plain3 rotation;
  double t[3];
};

PlainBoneTransform plainComposeBone(const BoneNode& bone, const PlainBoneTransform& parent) {
  PlainBoneTransform out = parent;
  const float* add = bone.additive;
  const double v[3] = {bone.translate[0] + add[0], bone.translate[1] + add[1], bone.translate[2] + add[2]};
  for (int c = 0; c < 3; ++c) {
    double sum = 0.0;
    for (int r = 0; r < 3; ++r) sum += v[r] * parent.scale[r] * parent.rotation.m[r][c];
    out.t[c] += sum;
  }
  const double degrees = kDegreesToRadians;
  const double turn[3] = {bone.rotate[0] * degrees, bone.rotate[1] * degrees, bone.rotate[2] * degrees};
  const double extra[3] = {add[3] * degrees, add[4] * degrees, add[5] * degrees};
  out.rotation = times(eulerTurn(extra, 0), times(eulerTurn(turn, 0), parent.rotation));
  for (int a = 0; a < 3; ++a) out.scale[a] = parent.scale[a] * bone.inverseScale[a] * bone.scale[a];
  return out;
}

// The biped's bones in parent-first order, with additive turns on some so that both rotations
// of a composition are at work.
std::vector<const BoneNode*> orderedBones(Biped* biped) {
  std::vector<const BoneNode*> bones;
  bones.push_back(biped->skeleton.root.get());
  for (const auto& bone : biped->skeleton.bones) bones.push_back(bone.get());
  int i = 0;
  for (const auto& bone : biped->skeleton.bones) {
    if (i++ % 3 == 0) {
      bone->additive[3] = 5.0f;
      bone->additive[5] = -8.0f;
    }
  }
  return bones;
}

void BM_ComposeBoneHost(benchmark::State& state) {
  Biped biped;
  const std::vector<const BoneNode*> bones = orderedBones(&biped);
  std::vector<MTransformationMatrix> out(bones.size());
  for (auto _ : state) {
    for (size_t i = 0; i < bones.size(); ++i) {
      const int p = biped.layouts[i].parent;
      composeBone(*bones[i], p < 0 ? MTransformationMatrix() : out[static_cast<size_t>(p)], nullptr, &out[i]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(bones.size()));
}
BENCHMARK(BM_ComposeBoneHost);

void BM_ComposeBonePlain(benchmark::State& state) {
  Biped biped;
  const std::vector<const BoneNode*> bones = orderedBones(&biped);
  const PlainBoneTransform identity{{1, 1, 1}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};
  std::vector<PlainBoneTransform> out(bones.size());
  // The same products as the host's, checked once.
  std::vector<MTransformationMatrix> host(bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    const int p = biped.layouts[i].parent;
    composeBone(*bones[i], p < 0 ? MTransformationMatrix() : host[static_cast<size_t>(p)], nullptr, &host[i]);
    out[i] = plainComposeBone(*bones[i], p < 0 ? identity : out[static_cast<size_t>(p)]);
    PlainAffine plain;
    plain.linear = out[i].rotation;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) plain.linear.m[r][c] *= out[i].scale[r];
      plain.t[r] = out[i].t[r];
    }
    if (!sameAffine(plainOf(host[i].asMatrix()), plain)) {
      std::fprintf(stderr, "bone %zu: the host's composition and the plain one disagree\n", i);
      std::exit(1);
    }
  }
  for (auto _ : state) {
    for (size_t i = 0; i < bones.size(); ++i) {
      const int p = biped.layouts[i].parent;
      out[i] = plainComposeBone(*bones[i], p < 0 ? identity : out[static_cast<size_t>(p)]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(bones.size()));
}
BENCHMARK(BM_ComposeBonePlain);

}  // namespace

int main(int argc, char** argv) {
  return benchratio::runWithRatios(argc, argv,
                                   {{"BM_ComposeJointHost", "BM_ComposeJointPlain"},
                                    {"BM_ComposeBoneHost", "BM_ComposeBonePlain"}});
}
