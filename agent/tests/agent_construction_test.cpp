// Agent construction from the creation template: the skeleton built from an original agent's
// joints, the vitals and places taken from the template, the values published process-wide, and
// agents made while the template is disarmed.

#include "agent/AgentNode.h"
#include "agent/BoneTransforms.h"
#include "agent/SkeletonBuild.h"
#include "core/AgentCreationTemplate.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"

#include <maya/MBoundingBox.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MTransformationMatrix.h>
#include <mayahost/Host.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using throng::AgentCreationArming;
using throng::agentCreationTemplate;
using throng::AgentSkeleton;
using throng::BoneNode;
using throng::HrdAgent;

// Degrees per radian, rounded. Angle plugs such as `rotateX` read and take radians through
// asDouble and setValue, while `orgRotate` is a plain number triple without a unit, so the
// conversion is done by hand: 0.5 rad becomes 28.6479.
constexpr double kDegrees = 57.2958;

MPlug plugOf(const MObject& node, const char* name) {
  return MFnDependencyNode(node).findPlug(name, false);
}

// Adds a dynamic number attribute to a node and sets it.
template <typename Value>
void addNumber(const MObject& node, const char* name, MFnNumericData::Type type, Value value) {
  MFnNumericAttribute fn;
  const MObject attribute = fn.create(name, name, type, 0.0);
  // A fatal assertion returns from this helper only, and the calling test carries on after it.
  // GoogleTest also requires the enclosing function to return void, so the helper cannot hand back
  // the plug it made.
  ASSERT_TRUE(MFnDependencyNode(node).addAttribute(attribute)) << name;
  plugOf(node, name).setValue(value);
}
void addFloat(const MObject& node, const char* name, float value) {
  addNumber(node, name, MFnNumericData::kFloat, value);
}
// The parameter type matters as much as the numeric type: an int literal such as 30 is narrowed to
// short here, so setValue picks the overload that matches a kShort attribute.
void addShort(const MObject& node, const char* name, short value) {
  addNumber(node, name, MFnNumericData::kShort, value);
}
void addBool(const MObject& node, const char* name, bool value) {
  addNumber(node, name, MFnNumericData::kBoolean, value);
}

// Writes the three children by the suffixes X, Y and Z, which fits built-in compounds such as
// `translate` as well as those made by addTriple. Values for `rotate`, `rotateAxis` and
// `jointOrient` are radians.
void setTriple(const MObject& node, const char* name, double x, double y, double z) {
  const std::string base(name);
  plugOf(node, (base + "X").c_str()).setValue(x);
  plugOf(node, (base + "Y").c_str()).setValue(y);
  plugOf(node, (base + "Z").c_str()).setValue(z);
}

void addTriple(const MObject& node, const char* name, double x, double y, double z) {
  MFnNumericAttribute fn;
  // createPoint makes a compound of three float children with X, Y and Z added to the name, which
  // is what lets setTriple fill it. The doubles passed in are stored in float precision.
  const MObject attribute = fn.createPoint(name, name);
  ASSERT_TRUE(MFnDependencyNode(node).addAttribute(attribute)) << name;
  setTriple(node, name, x, y, z);
}

// The joint's combined rotation (rotate axis, rotate in the joint's own order, joint orient), as
// the original-agent set-up records it in `orgRotate`: xyz angles in degrees.
MEulerRotation combinedRotation(const MObject& joint) {
  auto triple = [&joint](const char* name) {
    const std::string base(name);
    return MEulerRotation(plugOf(joint, (base + "X").c_str()).asDouble(),
                          plugOf(joint, (base + "Y").c_str()).asDouble(),
                          plugOf(joint, (base + "Z").c_str()).asDouble());
  };
  // The joint's enum and MEulerRotation::RotationOrder both count from 0 for xyz, so the value can
  // be cast as it is. MTransformationMatrix::RotationOrder would be off by one, since it starts
  // with kInvalid.
  const short order = plugOf(joint, "rotateOrder").asShort();
  MTransformationMatrix combined;
  MEulerRotation axis = triple("rotateAxis");
  MEulerRotation rotate = triple("rotate");
  rotate.order = static_cast<MEulerRotation::RotationOrder>(order);
  MEulerRotation orient = triple("jointOrient");
  // The order follows Maya's joint matrix, where a point meets the rotate axis first, then the
  // rotation, then the joint orient. Rotations do not commute, so swapping these calls would
  // record a rest rotation that no longer matches the joint's world matrix.
  combined.rotateBy(axis, MSpace::kTransform);
  combined.rotateBy(rotate, MSpace::kTransform);
  combined.rotateBy(orient, MSpace::kTransform);
  // The result is stored as three bare angles, so it has to be brought to one agreed order.
  // reorder changes the numbers but not the rotation they describe.
  return combined.eulerRotation().reorder(MEulerRotation::kXYZ);
}

// A rig joint of an original agent, with the bone attributes the set-up gives it.
MObject makeBoneJoint(const char* name, const MObject& parent, double tx, double ty, double tz) {
  // A null parent puts the joint directly under the world, which the tests with their own small
  // rigs use. The name may carry a namespace and a marker, both of which the bone name loses.
  const MObject joint = MFnDagNode().create("joint", name, parent);
  setTriple(joint, "translate", tx, ty, tz);
  addTriple(joint, "orgTranslate", tx, ty, tz);
  // Zero is right only while the joint is unrotated. A joint that gets a rotation, rotate axis or
  // joint orient afterwards needs recordRestRotation as well.
  addTriple(joint, "orgRotate", 0, 0, 0);
  addTriple(joint, "orgScale", 1, 1, 1);
  addShort(joint, "orgRotateOrder", 0);
  // Equal bounds pin the random bone scale to 1, so the agent has the rig's own size and can be
  // compared with it directly. Tests about scaling widen the range to 0.8 to 1.2.
  addFloat(joint, "boneScaleMin", 1.0f);
  addFloat(joint, "boneScaleMax", 1.0f);
  return joint;
}

// Writes the joint's combined rotation into `orgRotate`, as the set-up does.
void recordRestRotation(const MObject& joint) {
  // This takes a snapshot, so it must run after the joint's rotations and rotate order are set.
  // For kneeL, whose joint orient is 1.1 rad about x, `orgRotateX` becomes about 63.025 degrees.
  const MEulerRotation r = combinedRotation(joint);
  setTriple(joint, "orgRotate", r.x * kDegrees, r.y * kDegrees, r.z * kDegrees);
  plugOf(joint, "orgRotateOrder").setValue(plugOf(joint, "rotateOrder").asShort());
}

// Gives each test a new scene, a registered agent node type and the walker rig. The creation
// template and the physics switches are process-wide, so they are reset around the tests;
// otherwise a flag set by one test, such as hookCustomDataFlag, would change the agents of the
// next.
class AgentConstruction : public ::testing::Test {
 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    plugin_ = mhost::makeInProcessPlugin("agentConstructionTest");
    MFnPlugin fn(plugin_);
    // No agent node can be created before its type is registered. A fatal failure in SetUp makes
    // GoogleTest skip the test body, but TearDown still runs.
    ASSERT_TRUE(fn.registerNode(HrdAgent::kTypeName, HrdAgent::kTypeId, HrdAgent::creator,
                                HrdAgent::initialize, MPxNode::kLocatorNode));
    throng::resetAgentCreationTemplate();
    throng::compoundBodySwitch = 0;
    throng::cacheScaleFlag = 0;
    throng::ragdollMaterial = throng::RagdollMaterial();
    buildRig();
  }
  void TearDown() override {
    // The scene is cleared while the plugin object still exists, so no agent node outlives the
    // registration of its type. The template follows, because it can still hold handles to nodes
    // of this scene.
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    throng::resetAgentCreationTemplate();
  }

  // hips (root) -> spine -> chest; hips -> legL -> kneeL; hips -> legR; hips -> a group holding a
  // stray joint; every joint with its bone attributes, a few with joint orients, rotate axes and
  // rotate orders (their `orgRotate` is the combined rotation).
  void buildRig() {
    // The order in which the children of hips are created (spine, legL, legR, props) is their
    // child order, and the tests on numbering and sibling links depend on it. Moving a line here
    // changes the expected tables.
    original_ = MFnDagNode().create("transform", "OriginalAgent_walker");
    hips_ = makeBoneJoint("ns:hips_ogb_walker", original_, 0, 10, 0);
    spine_ = makeBoneJoint("spine_ogb_walker", hips_, 0, 2, 0);
    legL_ = makeBoneJoint("legL_ogb_walker", hips_, 1, -1, 0);
    legR_ = makeBoneJoint("legR_ogb_walker", hips_, -1, -1, 0);
    // A plain transform between hips and a joint: the joint below it takes a slot in the bone
    // table, but the slot stays empty.
    stray_ = MFnDagNode().create("transform", "props", hips_);
    strayJoint_ = makeBoneJoint("strayJoint", stray_, 0, 0, 1);
    chest_ = makeBoneJoint("chest_ogb_walker", spine_, 0, 3, 0);
    kneeL_ = makeBoneJoint("kneeL_ogb_walker", legL_, 0, -4, 0.5);

    setTriple(hips_, "jointOrient", 0.1, 0.4, -0.2);
    setTriple(spine_, "rotateAxis", 0.3, 0, 0.2);
    setTriple(spine_, "rotate", 0.2, -0.5, 0.7);
    // The braces make the literal a short, so that the short overload of setValue is chosen for
    // the enum plug.
    plugOf(spine_, "rotateOrder").setValue(short{4});  // yxz
    setTriple(legL_, "jointOrient", 0, 0, 0.6);
    plugOf(legL_, "rotateOrder").setValue(short{2});  // zxy
    setTriple(legL_, "rotate", 0.4, 0.1, 0);
    setTriple(kneeL_, "jointOrient", 1.1, 0, 0);
    // Runs only after all rotations above are in place. The stray joint is left out because it
    // keeps its zero rotation and never turns into a bone.
    for (const MObject& joint : {hips_, spine_, legL_, legR_, chest_, kneeL_}) recordRestRotation(joint);

    // The root's proxy shape.
    const MObject shape = MFnDagNode().create("transform", "hips_dummyShape_walker", hips_);
    // These values come back on the root bone: y translation 1, y scale 2 and, after conversion
    // from 0.5 rad, a y rotation of about 28.648 degrees. Being a transform and not a joint, the
    // shape takes no slot in the bone table.
    setTriple(shape, "translate", 0, 1, 0);
    setTriple(shape, "scale", 0.5, 2, 0.5);
    setTriple(shape, "rotate", 0, 0.5, 0);
  }

  // Arms the template for the rig and makes one agent node; answers the agent object.
  HrdAgent* placeAgent(unsigned agentNumber) {
    // Only the root joint and the number are written. Everything else in the template stays as the
    // test left it, so ranges, flags and limits are set before this call.
    agentCreationTemplate.rootJoint = hips_;
    agentCreationTemplate.agentNumber = agentNumber;
    // The return value is computed before this object is destroyed, so the node is constructed
    // while the template is still armed, and the arming is over when the caller gets the agent.
    AgentCreationArming arming;
    return makeAgent();
  }

  // Makes the node without arming the template, so the caller decides whether the construction
  // sees it: inside an arming scope it gives a full agent, outside one an empty agent.
  HrdAgent* makeAgent() {
    const MObject transform = MFnDagNode().create(HrdAgent::kTypeName);
    // For a locator type, create answers the new transform. The agent object belongs to the shape
    // below it, its first child.
    const MObject shape = MFnDagNode(transform).child(0);
    shapes_.push_back(shape);
    // The scene owns the object, and the pointer is good only until the node is deleted. The cast
    // holds because the shape was created from the type registered for HrdAgent.
    return static_cast<HrdAgent*>(MFnDependencyNode(shape).userNode());
  }

  MObject plugin_, original_, hips_, spine_, legL_, legR_, stray_, strayJoint_, chest_, kneeL_;
  // One entry for each makeAgent call in creation order, so back() is the shape of the newest
  // agent.
  std::vector<MObject> shapes_;
};

// A bone's frame composed on its parent's, as the motion code composes it.
MMatrix boneFrame(const BoneNode& bone, const MMatrix& parentFrame) {
  MTransformationMatrix frame;
  throng::composeBone(bone, MTransformationMatrix(parentFrame), nullptr, &frame);
  return frame.asMatrix();
}

// Copies the Maya array into a vector, which EXPECT_EQ can compare and print element by element.
std::vector<int> values(const MIntArray& array) {
  std::vector<int> out;
  for (unsigned i = 0; i < array.length(); ++i) out.push_back(array[i]);
  return out;
}

std::vector<std::string> tableNames(const AgentSkeleton& skeleton) {
  std::vector<std::string> names;
  for (const auto& bone : skeleton.bones) names.push_back(bone ? bone->name : "<none>");
  return names;
}

// Siblings get neighbouring numbers before any of their own children do: spine, legL and legR take
// 0 to 2, then chest and kneeL take 3 and 4. The joint below props takes slot 5, which holds no
// bone, yet boneCount includes it.
TEST_F(AgentConstruction, BonesAreNumberedChildrenFirstAndLinkedInChildOrder) {
  HrdAgent* agent = placeAgent(7);
  const AgentSkeleton& skeleton = agent->skeleton();
  ASSERT_NE(skeleton.root, nullptr);
  EXPECT_EQ(skeleton.root->name, "hips");
  // Seven joints below the root, the stray one under a group included; it never becomes a bone.
  EXPECT_EQ(skeleton.boneCount(), 6);
  EXPECT_EQ(tableNames(skeleton),
            (std::vector<std::string>{"spine", "legL", "legR", "chest", "kneeL", "<none>"}));

  const BoneNode* root = skeleton.root.get();
  EXPECT_EQ(root->firstChild, skeleton.bone(0));
  EXPECT_EQ(skeleton.bone(0)->nextSibling, skeleton.bone(1));
  EXPECT_EQ(skeleton.bone(1)->nextSibling, skeleton.bone(2));
  // legR ends the chain although props follows it under hips: neither the group nor the joint
  // inside it is linked in.
  EXPECT_EQ(skeleton.bone(2)->nextSibling, nullptr);
  EXPECT_EQ(skeleton.bone(0)->firstChild, skeleton.bone(3));
  EXPECT_EQ(skeleton.bone(1)->firstChild, skeleton.bone(4));
  EXPECT_EQ(skeleton.bone(2)->firstChild, nullptr);
  EXPECT_EQ(skeleton.bone(3)->parent, skeleton.bone(0));
  EXPECT_EQ(skeleton.bone(0)->parent, root);
  // The root always feels collisions.
  EXPECT_EQ(root->collideFeel, 1);
  EXPECT_EQ(skeleton.bone(0)->collideFeel, 0);
  // Every bone's pose values are one cache line, and the bone's names for them are those values.
  for (const BoneNode* bone :
       std::vector<const BoneNode*>{root, skeleton.bone(0), skeleton.bone(1), skeleton.bone(4)}) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bone->pose.get()) % 64, 0u);
    // Both sides are arrays or pointers, so this compares addresses. Equal numbers held in two
    // separate copies would fail.
    EXPECT_EQ(bone->translate, bone->pose->translate);
    EXPECT_EQ(&bone->customData, &bone->pose->customData);
  }
}

TEST_F(AgentConstruction, RestFramesOfTheBonesRebuildTheRigJointsInWorldSpace) {
  HrdAgent* agent = placeAgent(3);
  const AgentSkeleton& skeleton = agent->skeleton();
  ASSERT_NE(skeleton.root, nullptr);
  // The bones sit where the rig's joints sit, relative to the original agent's group. Bone frames
  // turn degrees into radians with 0.01745, a little short of pi / 180, hence the tolerance.
  std::map<const BoneNode*, MMatrix> frames;
  // The original agent's transform is left at identity, so composing the root on an identity
  // matrix gives frames that can be compared with the joints' world matrices.
  frames[skeleton.root.get()] = boneFrame(*skeleton.root, MMatrix());
  const std::map<std::string, MObject> joints = {{"hips", hips_}, {"spine", spine_}, {"legL", legL_},
                                                 {"legR", legR_}, {"chest", chest_}, {"kneeL", kneeL_}};
  // One pass is enough because a parent has a lower number than its children, so its frame is
  // already in the map. If the numbering broke that rule, at() would throw instead of composing on
  // a wrong frame.
  for (const auto& owned : skeleton.bones) {
    if (!owned) continue;
    frames[owned.get()] = boneFrame(*owned, frames.at(owned->parent));
  }
  for (const auto& [bone, frame] : frames) {
    MDagPath path;
    MFnDagNode(joints.at(bone->name)).getPath(path);
    const MMatrix expected = path.inclusiveMatrix();
    // All sixteen entries are compared, so the last row checks the positions too. The shortened
    // factor loses about 0.02 percent: kneeL's 1.1 rad comes out about 0.0002 short, which fits
    // the tolerance.
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(frame(r, c), expected(r, c), 1e-3) << bone->name << " " << r << c;
    }
  }
  // The rest values are the recorded ones.
  const BoneNode* spine = skeleton.bone(0);
  EXPECT_FLOAT_EQ(spine->restTranslate[1], 2.0f);
  EXPECT_FLOAT_EQ(spine->restRotate[0], plugOf(spine_, "orgRotateX").asFloat());
  EXPECT_EQ(spine->rotateOrder, 4);
}

TEST_F(AgentConstruction, BoneAttributesReadAsTheJointSaysWithTheirFallbacks) {
  // Three cases of the axis code: 5 becomes -2, a negative axis; 9 is out of range and falls back
  // to 0; 3 stays 3. The extra attributes must be on the joints before the agent is placed, since
  // the skeleton is built during construction.
  addShort(legL_, "ikAxis", 5);
  addShort(legR_, "ikAxis", 9);
  addShort(kneeL_, "ikAxis", 3);
  addFloat(spine_, "density", 2.5f);
  addBool(chest_, "compoundRBD", true);
  addBool(chest_, "fieldFeel", true);
  addShort(kneeL_, "autoIKLv", 2);
  addShort(kneeL_, "autoIkUp", 1);
  addShort(spine_, "customDataNum", 3);
  addShort(spine_, "phyJointType", 2);
  {
    MFnMatrixAttribute fn;
    const MObject attribute = fn.create("jointLocalMatrix", "jlm");
    ASSERT_TRUE(MFnDependencyNode(spine_).addAttribute(attribute));
    // The attribute holds a whole matrix, from which the build takes xyz angles. They stay in
    // radians, so 0.3, -0.2 and 0.1 come back within 1e-9, without the loss a conversion to
    // degrees would bring.
    MTransformationMatrix local;
    const double rotation[3] = {0.3, -0.2, 0.1};
    local.setRotation(rotation, MTransformationMatrix::kXYZ);
    MFnMatrixData data;
    plugOf(spine_, "jointLocalMatrix").setMObject(data.create(local.asMatrix()));
  }

  HrdAgent* agent = placeAgent(11);
  const AgentSkeleton& skeleton = agent->skeleton();
  const BoneNode* spine = skeleton.findBone("spine");
  const BoneNode* legL = skeleton.findBone("legL");
  ASSERT_NE(spine, nullptr);
  ASSERT_NE(legL, nullptr);
  EXPECT_EQ(legL->bendAxis, -2);
  EXPECT_EQ(skeleton.findBone("legR")->bendAxis, 0);
  EXPECT_EQ(skeleton.findBone("kneeL")->bendAxis, 3);
  EXPECT_FLOAT_EQ(spine->density, 2.5f);
  // legL has no `density` attribute, so this is the fallback value.
  EXPECT_FLOAT_EQ(legL->density, 1.0f);
  EXPECT_EQ(skeleton.findBone("chest")->compoundRigidBody, 1);
  EXPECT_EQ(skeleton.findBone("chest")->fieldFeel, 1);
  // A single bone with the attribute is enough to turn the process-wide switch on. SetUp put it at
  // 0 beforehand.
  EXPECT_EQ(throng::compoundBodySwitch, 1);
  // The three auto IK lists run in parallel: entry 0 of each belongs to kneeL, the only joint
  // given a level.
  EXPECT_EQ(skeleton.autoIkNames, std::vector<std::string>{"kneeL"});
  EXPECT_EQ(skeleton.autoIkLevels, std::vector<int>{2});
  EXPECT_EQ(skeleton.autoIkUp, std::vector<int>{1});
  EXPECT_EQ(spine->physicsJointType, 2);
  EXPECT_NEAR(spine->jointLocalRotation[0], 0.3, 1e-9);
  EXPECT_NEAR(spine->jointLocalRotation[1], -0.2, 1e-9);
  EXPECT_NEAR(spine->jointLocalRotation[2], 0.1, 1e-9);
  // Custom data only with the settings' custom-data switch on.
  EXPECT_TRUE(spine->customData.empty());

  // The proxy shape of the root.
  const BoneNode* root = skeleton.root.get();
  EXPECT_FLOAT_EQ(root->shapeTranslate[1], 1.0f);
  EXPECT_FLOAT_EQ(root->shapeScale[1], 2.0f);
  EXPECT_NEAR(root->shapeRotate[1], 0.5 * kDegrees, 1e-4);

  // The flag is read while an agent is constructed, so the first agent keeps its empty list. The
  // new one gets as many zeros as `customDataNum` says, here three.
  agentCreationTemplate.hookCustomDataFlag = 1;
  const HrdAgent* hooked = placeAgent(11);
  EXPECT_EQ(hooked->skeleton().findBone("spine")->customData, std::vector<float>(3, 0.0f));
}

TEST_F(AgentConstruction, LimitTablesHoldTheSwitchedOnLimitsWhenTheTypeUsesLimits) {
  // Only vertical limits: the type still uses limits.
  addBool(spine_, "verticalU", true);
  addShort(spine_, "vuValue", 30);
  // The limit has a value but is switched off, so its 20 must not show up in the table.
  addBool(spine_, "verticalD", false);
  addShort(spine_, "vdValue", 20);
  addBool(chest_, "verticalD", true);
  addShort(chest_, "vdValue", -15);
  EXPECT_TRUE(throng::jointTreeUsesLimits(hips_));
  // Only the given joint and those below it are searched; legL and kneeL have no limits, while the
  // spine branch of the same rig does.
  EXPECT_FALSE(throng::jointTreeUsesLimits(legL_));

  throng::fillTemplateAgentType(MObject(), hips_, MObject(), 0, &agentCreationTemplate);
  EXPECT_EQ(agentCreationTemplate.usesLimits, 1);
  HrdAgent* agent = placeAgent(1);
  // The table is a flat list of pairs, a limit's number followed by its value. The spine's
  // verticalU of 30 gives 2, 30, and the chest's verticalD of -15 gives 3, -15.
  EXPECT_EQ(agent->skeleton().findBone("spine")->aimLimits, (std::vector<float>{2.0f, 30.0f}));
  EXPECT_EQ(agent->skeleton().findBone("chest")->aimLimits, (std::vector<float>{3.0f, -15.0f}));
  EXPECT_TRUE(agent->skeleton().findBone("legL")->aimLimits.empty());

  // placeAgent does not fill the type again, so this overrides the value worked out from the
  // joints. With 0 the same joints give no table at all.
  agentCreationTemplate.usesLimits = 0;
  EXPECT_TRUE(placeAgent(1)->skeleton().findBone("spine")->aimLimits.empty());
}

// Every value the build gives a bone, compared bit for bit.
void agentConstructionSameBone(const BoneNode& a, const BoneNode& b) {
  SCOPED_TRACE(a.name);
  EXPECT_EQ(a.name, b.name);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(a.translate[c], b.translate[c]);
    EXPECT_EQ(a.rotate[c], b.rotate[c]);
    EXPECT_EQ(a.scale[c], b.scale[c]);
    EXPECT_EQ(a.inverseScale[c], b.inverseScale[c]);
    EXPECT_EQ(a.restScale[c], b.restScale[c]);
    EXPECT_EQ(a.shapeTranslate[c], b.shapeTranslate[c]);
    EXPECT_EQ(a.shapeScale[c], b.shapeScale[c]);
    EXPECT_EQ(a.shapeRotate[c], b.shapeRotate[c]);
    EXPECT_EQ(a.jointLocalRotation[c], b.jointLocalRotation[c]);
  }
  EXPECT_EQ(a.rotateOrder, b.rotateOrder);
  EXPECT_EQ(a.density, b.density);
  EXPECT_EQ(a.bendAxis, b.bendAxis);
  EXPECT_EQ(a.physicsJointType, b.physicsJointType);
  EXPECT_EQ(a.swingUp, b.swingUp);
  EXPECT_EQ(a.twistDown, b.twistDown);
  EXPECT_EQ(a.aimLimits, b.aimLimits);
  EXPECT_EQ(a.customData, b.customData);
  EXPECT_EQ(a.fieldFeel, b.fieldFeel);
  EXPECT_EQ(a.collideFeel, b.collideFeel);
  EXPECT_EQ(a.compoundRigidBody, b.compoundRigidBody);
  // The two bones belong to different skeletons, so their parent pointers can never be equal.
  // First both must have a parent or neither, then the parents' names must match.
  EXPECT_EQ(a.parent == nullptr, b.parent == nullptr);
  if (a.parent != nullptr && b.parent != nullptr) EXPECT_EQ(a.parent->name, b.parent->name);
}

TEST_F(AgentConstruction, APlacementRunReadsItsRigOnceAndBuildsTheSkeletonsTheJointsGive) {
  for (const MObject& joint : {hips_, spine_, legL_, legR_, chest_, kneeL_}) {
    // With a real range the scale depends on the agent number, so the comparison below would also
    // notice a skeleton built with another agent's number.
    plugOf(joint, "boneScaleMin").setValue(0.8f);
    plugOf(joint, "boneScaleMax").setValue(1.2f);
  }
  addBool(spine_, "verticalU", true);
  addShort(spine_, "vuValue", 30);
  addShort(kneeL_, "autoIKLv", 2);
  addShort(kneeL_, "autoIkUp", 1);
  addShort(spine_, "customDataNum", 3);
  addFloat(chest_, "density", 2.5f);
  addShort(legL_, "ikAxis", 5);
  agentCreationTemplate.hookCustomDataFlag = 1;

  std::vector<HrdAgent*> fromRig;
  {
    // One arming around the whole loop makes the three placements a single run. With an arming for
    // each agent, the rig would not be carried from one to the next.
    AgentCreationArming arming;
    for (unsigned id = 1; id <= 3; ++id) {
      throng::fillTemplateAgentType(MObject(), hips_, MObject(), static_cast<int>(id), &agentCreationTemplate);
      ASSERT_NE(agentCreationTemplate.rig, nullptr);
      // Filling the type again for the same root finds the rig already read, so the list stays at
      // one entry for all three agents.
      EXPECT_EQ(agentCreationTemplate.runRigs.size(), 1u);
      agentCreationTemplate.agentNumber = id;
      fromRig.push_back(makeAgent());
    }
  }
  // The run's rigs go with it: no host object of the run is kept.
  EXPECT_EQ(agentCreationTemplate.rig, nullptr);
  EXPECT_TRUE(agentCreationTemplate.runRigs.empty());

  for (unsigned id = 1; id <= 3; ++id) {
    // The settings have to repeat what the template held during the run, including the limits that
    // the spine's verticalU switches on. The skeleton built from them directly off the joints is
    // the reference.
    throng::SkeletonBuildSettings settings;
    settings.agentId = id;
    settings.hookCustomData = true;
    settings.usesLimits = true;
    AgentSkeleton fromJoints;
    ASSERT_TRUE(throng::buildAgentSkeleton(hips_, settings, &fromJoints));
    const AgentSkeleton& built = fromRig[id - 1]->skeleton();
    ASSERT_EQ(built.boneCount(), fromJoints.boneCount());
    agentConstructionSameBone(*built.root, *fromJoints.root);
    for (size_t b = 0; b < built.bones.size(); ++b) {
      // Checked before either bone is dereferenced, because the stray joint's slot is empty in
      // both tables.
      ASSERT_EQ(built.bones[b] == nullptr, fromJoints.bones[b] == nullptr);
      if (built.bones[b] != nullptr) agentConstructionSameBone(*built.bones[b], *fromJoints.bones[b]);
    }
    EXPECT_EQ(built.autoIkNames, fromJoints.autoIkNames);
    EXPECT_EQ(built.autoIkUp, fromJoints.autoIkUp);
  }

  // The next run reads the joints again.
  plugOf(chest_, "density").setValue(4.0f);
  agentCreationTemplate.agentNumber = 4;
  // The arming comes before the fill, as in the first run, so that the rig read by the fill
  // belongs to this run.
  AgentCreationArming arming;
  throng::fillTemplateAgentType(MObject(), hips_, MObject(), 4, &agentCreationTemplate);
  EXPECT_FLOAT_EQ(makeAgent()->skeleton().findBone("chest")->density, 4.0f);
}

TEST_F(AgentConstruction, BoneScalesAndVitalsRepeatForTheSameAgentId) {
  for (const MObject& joint : {hips_, spine_, legL_, legR_, chest_, kneeL_}) {
    plugOf(joint, "boneScaleMin").setValue(0.8f);
    plugOf(joint, "boneScaleMax").setValue(1.2f);
  }
  agentCreationTemplate.hitPointRange[0] = 30.0f;  // the wrong way round
  agentCreationTemplate.hitPointRange[1] = 10.0f;
  agentCreationTemplate.magicPointRange[0] = 5.0f;
  agentCreationTemplate.magicPointRange[1] = 50.0f;

  const HrdAgent* first = placeAgent(42);
  const HrdAgent* again = placeAgent(42);
  const HrdAgent* other = placeAgent(43);
  // Ids are not cut to 16 bits; the seeds use the low 16 bits.
  const HrdAgent* wide = placeAgent(42 + 65536);

  // The bounds are put in order in the template itself, so later placements see 10 to 30 too. The
  // value is drawn from the lower bound up to, but not including, the upper one.
  EXPECT_FLOAT_EQ(agentCreationTemplate.hitPointRange[0], 10.0f);
  EXPECT_FLOAT_EQ(agentCreationTemplate.hitPointRange[1], 30.0f);
  EXPECT_GE(first->vitals().placedHitPoints, 10.0f);
  EXPECT_LT(first->vitals().placedHitPoints, 30.0f);
  EXPECT_EQ(first->vitals().hitPoints, first->vitals().placedHitPoints);
  EXPECT_EQ(again->vitals().placedHitPoints, first->vitals().placedHitPoints);
  EXPECT_EQ(again->vitals().placedMagicPoints, first->vitals().placedMagicPoints);
  EXPECT_NE(other->vitals().placedHitPoints, first->vitals().placedHitPoints);
  EXPECT_EQ(wide->agentId(), 42u + 65536u);
  EXPECT_EQ(wide->vitals().placedHitPoints, first->vitals().placedHitPoints);

  // Every bone of one agent shares the factor when its joints share the range.
  const float factor = first->skeleton().root->scale[0];
  EXPECT_GE(factor, 0.8f);
  EXPECT_LT(factor, 1.2f);
  for (const auto& bone : first->skeleton().bones) {
    if (bone) {
      // Exact equality is right here: the same seed and the same range give the same draw, not
      // just a similar one.
      EXPECT_EQ(bone->scale[0], factor) << bone->name;
    }
  }
  EXPECT_EQ(again->skeleton().root->scale[0], factor);
  EXPECT_NE(other->skeleton().root->scale[0], factor);
  // Children undo their parent's factor: 1 / inverseScale of the joint (1) times 1 / factor.
  EXPECT_FLOAT_EQ(first->skeleton().bone(0)->inverseScale[0], 1.0f / factor);
  // The chest is two levels below the root, yet it undoes only the spine's factor, not the product
  // along the chain. With a factor of 0.8 both bones get 1.25, not 1.5625 for the deeper one.
  EXPECT_FLOAT_EQ(first->skeleton().bone(3)->inverseScale[0], 1.0f / factor);
}

TEST_F(AgentConstruction, AnArmedConstructionCopiesTheTemplateAndPublishesItsPhysicsValues) {
  MObject group = MFnDagNode().create("transform", "Agent_walker");
  MObject settings = MFnDagNode().create("transform", "settings");
  addFloat(settings, "friction", 0.7f);
  addFloat(settings, "sfriction", 0.6f);
  addFloat(settings, "arestitution", 0.3f);
  addFloat(settings, "inertiaF", 0.9f);
  addBool(settings, "selfCollide", true);
  addBool(settings, "enableScale", true);
  throng::fillTemplateSettings(settings, &agentCreationTemplate);

  addFloat(group, "hpMin", 50.0f);
  addFloat(group, "hpMax", 60.0f);
  const MObject box = MFnDagNode().create("transform", "bound", original_);
  // The box node stands for a unit cube about its own origin. Scaled by 4 and moved up by 2 it
  // spans y from 0 to 4; scaled by 2 without a move it spans x from -1 to 1.
  setTriple(box, "scale", 2, 4, 2);
  setTriple(box, "translate", 0, 2, 0);
  throng::fillTemplateAgentType(group, hips_, box, 5, &agentCreationTemplate);
  // Written after the fill calls, so they cannot overwrite these values.
  agentCreationTemplate.position[0] = 3.0f;
  agentCreationTemplate.rotation[1] = 1.5f;
  // Names and values are matched by position, so each name needs its value appended with it.
  agentCreationTemplate.variableNames.append("mood");
  agentCreationTemplate.variableValues.push_back(0.25f);

  const HrdAgent* agent = placeAgent(9);
  EXPECT_EQ(agent->agentId(), 9u);
  EXPECT_EQ(agent->selfCollide(), 1);
  EXPECT_EQ(throng::cacheScaleFlag, 1);
  EXPECT_EQ(throng::fetchModeFlag, 0);
  EXPECT_FLOAT_EQ(throng::ragdollMaterial.friction, 0.7f);
  EXPECT_FLOAT_EQ(throng::ragdollMaterial.sfriction, 0.6f);
  EXPECT_FLOAT_EQ(throng::ragdollMaterial.arestitution, 0.3f);
  EXPECT_FLOAT_EQ(throng::ragdollMaterial.inertiaF, 0.9f);
  EXPECT_GE(agent->vitals().placedHitPoints, 50.0f);
  EXPECT_FLOAT_EQ(agent->origin().translate[0], 3.0f);
  EXPECT_FLOAT_EQ(agent->origin().rotate[1], 1.5f);
  // No formation or particle source.
  EXPECT_EQ(agent->origin().formationPointIndex, -1);
  EXPECT_EQ(agent->origin().particleIndex, -1);
  // The bound box node's corners.
  const MBoundingBox bounds = agent->boundingBox();
  EXPECT_NEAR(bounds.min().y, 0.0, 1e-6);
  EXPECT_NEAR(bounds.max().y, 4.0, 1e-6);
  EXPECT_NEAR(bounds.max().x, 1.0, 1e-6);
  ASSERT_EQ(agent->variables().names.length(), 1u);
  EXPECT_EQ(agent->variables().placedValues[0], 0.25f);
  // One entry for each slot of the bone table, the empty one included, so a bone's number can
  // index both tables. That makes six for this rig.
  EXPECT_EQ(agent->physicsTables().boneBodies.size(), agent->skeleton().boneCount());
}

TEST_F(AgentConstruction, WithoutASettingsNodeThePhysicsValuesTakeTheirDefaults) {
  // A null object means that the scene has no settings node. The template must still end up with
  // usable numbers, because an armed construction publishes them for the whole process.
  throng::fillTemplateSettings(MObject(), &agentCreationTemplate);
  EXPECT_FLOAT_EQ(agentCreationTemplate.frictionValue, 0.5f);
  EXPECT_FLOAT_EQ(agentCreationTemplate.staticFrictionValue, 0.5f);
  EXPECT_FLOAT_EQ(agentCreationTemplate.restitutionValue, 0.1f);
  EXPECT_FLOAT_EQ(agentCreationTemplate.inertiaFactor, 1.0f);
}

TEST_F(AgentConstruction, AgentVariablesComeFromTheActiveEntriesSeededByThePointIndex) {
  const MObject group = MFnDagNode().create("transform", "Agent_walker");
  // Hand-made arrays of the agent group's variable attributes.
  for (const char* name : {"avActive", "avMin", "avMax"}) {
    MFnNumericAttribute fn;
    const MObject attribute = fn.create(
        name, name, strcmp(name, "avActive") == 0 ? MFnNumericData::kBoolean : MFnNumericData::kFloat);
    // The array flag is part of the attribute's definition and has to be set before the attribute
    // is added to the node.
    fn.setArray(true);
    ASSERT_TRUE(MFnDependencyNode(group).addAttribute(attribute));
  }
  {
    MFnTypedAttribute fn;
    const MObject attribute = fn.create("avNames", "avNames", MFnData::kString);
    fn.setArray(true);
    ASSERT_TRUE(MFnDependencyNode(group).addAttribute(attribute));
  }
  const char* names[] = {"mood", "speed", "late"};
  const bool active[] = {true, true, false};
  for (unsigned i = 0; i < 3; ++i) {
    // Asking for an element by logical index creates it, so the arrays need no sizing first. The
    // same index in all four arrays describes one variable.
    plugOf(group, "avActive").elementByLogicalIndex(i).setValue(active[i]);
    plugOf(group, "avNames").elementByLogicalIndex(i).setValue(names[i]);
    plugOf(group, "avMin").elementByLogicalIndex(i).setValue(1.0f);
    plugOf(group, "avMax").elementByLogicalIndex(i).setValue(2.0f);
  }
  throng::fillTemplateAgentType(group, hips_, MObject(), 4, &agentCreationTemplate);
  // A copy and not a reference, because the second fill below writes to the same vector in the
  // template.
  const std::vector<float> pointFour = agentCreationTemplate.variableValues;
  // The third entry is inactive and leaves no gap; the active ones move up, so "speed" is at 1.
  ASSERT_EQ(agentCreationTemplate.variableNames.length(), 2u);
  EXPECT_EQ(agentCreationTemplate.variableNames[1], MString("speed"));
  ASSERT_EQ(pointFour.size(), 2u);
  EXPECT_GE(pointFour[0], 1.0f);
  EXPECT_LT(pointFour[0], 2.0f);
  // The same point index of another placement gives the same values.
  throng::fillTemplateAgentType(group, hips_, MObject(), 4, &agentCreationTemplate);
  // Equality also shows that a new fill replaces the old entries. Appending would leave four
  // values.
  EXPECT_EQ(agentCreationTemplate.variableValues, pointFour);
}

// No message is sent and nothing is played between placing the agent and reading it, so these are
// the values construction itself leaves behind.
TEST_F(AgentConstruction, PlaybackStorySensesAndMovementStartFromTheirConstructionValues) {
  HrdAgent* agent = placeAgent(5);
  const throng::AgentPlayback& p = agent->playback();
  EXPECT_TRUE(p.currentActionNode.isNull());
  EXPECT_TRUE(p.nextActionNode.isNull());
  EXPECT_EQ(p.inTransition, 0);
  EXPECT_EQ(p.actionFrame, 0.0f);
  EXPECT_EQ(p.entryFrame, 0.0f);
  EXPECT_EQ(p.frameBlendActions.length(), 0u);
  // Story state: play-list position 0, story -1, story position 0, last position 0; then 1, 0, 0.
  EXPECT_EQ(p.actionPlayCount, 0);
  EXPECT_EQ(agent->story().storyIndex, -1);
  EXPECT_EQ(p.storyStepCount, 0);
  EXPECT_EQ(agent->story().lastStepIndex, 0);
  EXPECT_EQ(agent->story().interruptible, 1);
  EXPECT_EQ(agent->story().storyMode, 0);
  EXPECT_EQ(agent->story().sequenceMode, 0);
  // Heard action: no actions, values 0, -1 and the request flag 0.
  EXPECT_TRUE(agent->tell().tellAction.isNull());
  EXPECT_TRUE(agent->tell().tellTarget.isNull());
  EXPECT_EQ(agent->tell().tellTime, 0.0f);
  EXPECT_EQ(agent->tell().tellId, -1);
  EXPECT_EQ(agent->tell().hearer, 0);
  // No world translation yet; vision half angles 120 and 0; sound radius 1.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(agent->motionTrack().lastWorldTranslation[i], -9999.0f);
    EXPECT_EQ(agent->motionTrack().motionChange[i], 0.0f);
  }
  EXPECT_EQ(agent->drawValues().visionHalfAngles[0], 120.0f);
  EXPECT_EQ(agent->drawValues().visionHalfAngles[1], 0.0f);
  EXPECT_EQ(agent->drawValues().soundRadius, 1.0f);
  EXPECT_EQ(agent->drawValues().soundFrequency, 0);
}

// Works on a bare track without an agent. The first translation only replaces the marker;
// measuring against it would report a jump of about 10000 units. From the second one on, the
// change is new minus last: 1.5 - 1 = 0.5 in x and 2 - 3 = -1 in z.
TEST_F(AgentConstruction, AMovementIsMeasuredFromTheSecondRecordedTranslationOn) {
  throng::AgentMotionTrack track;
  const float first[3] = {1.0f, 2.0f, 3.0f};
  const float second[3] = {1.5f, 2.0f, 2.0f};
  track.recordWorldTranslation(first);
  EXPECT_FALSE(track.measured);
  EXPECT_EQ(track.motionChange[0], 0.0f) << "no change from the -9999 marker";
  track.recordWorldTranslation(second);
  EXPECT_TRUE(track.measured);
  EXPECT_EQ(track.motionChange[0], 0.5f);
  EXPECT_EQ(track.motionChange[2], -1.0f);
  EXPECT_EQ(track.lastWorldTranslation[1], 2.0f);
}

TEST_F(AgentConstruction, ADisarmedTemplateGivesAnEmptyHarmlessAgent) {
  // A filled template from an earlier placement, but nobody is placing now (a scene being opened,
  // a script's createNode).
  agentCreationTemplate.rootJoint = hips_;
  agentCreationTemplate.agentNumber = 12;
  agentCreationTemplate.enableScaleFlag = 1;
  // Made outside any arming scope, so none of the three values set above reaches the agent: its
  // number stays 0, not 12, and the scale flag is not published.
  HrdAgent* agent = makeAgent();
  EXPECT_EQ(agent->skeleton().root, nullptr);
  EXPECT_EQ(agent->skeleton().boneCount(), 0);
  EXPECT_EQ(agent->agentId(), 0u);
  EXPECT_EQ(throng::cacheScaleFlag, 0);
  EXPECT_TRUE(agent->physicsTables().boneBodies.empty());
  EXPECT_EQ(agent->origin().formationPointIndex, -1);
  // Its messages and box work; deleting it frees what little it has.
  throng::pullPlug(shapes_.back(), "_ResetMsg");
  throng::pullPlug(shapes_.back(), "_InitPMsg");
  EXPECT_EQ(agent->boundingBox().max().x, 0.0);
  throng::FeedbackBoneList feedback;
  throng::collectFeedbackBoneInfo(agent->skeleton(), &feedback);
  EXPECT_EQ(feedback.boneText, MString(""));
}

TEST_F(AgentConstruction, AnArmedTemplateWhoseRigIsGoneBuildsNoSkeleton) {
  agentCreationTemplate.rootJoint = hips_;
  MDGModifier modifier;
  // Deleting the top transform takes the joints below it along, so the template's root joint now
  // refers to a node that is gone.
  modifier.deleteNode(original_);
  ASSERT_TRUE(modifier.doIt());
  // Armed on purpose, so that the empty result comes from the missing rig and not from a disarmed
  // template.
  AgentCreationArming arming;
  HrdAgent* agent = makeAgent();
  EXPECT_EQ(agent->skeleton().root, nullptr);
  EXPECT_TRUE(agent->physicsTables().boneBodies.empty());
}

TEST_F(AgentConstruction, DeletingAgentsFreesTheirSkeletons) {
  agentCreationTemplate.hookCustomDataFlag = 1;
  // Gives each agent a custom-data buffer besides its bones, so the deletion has that to free as
  // well.
  addShort(spine_, "customDataNum", 4);
  for (unsigned id = 1; id <= 10; ++id) placeAgent(id);
  MDGModifier modifier;
  // The modifier only queues the deletions, and doIt carries them out together. Deleting the
  // transform removes the agent shape below it, after which the pointers from placeAgent must not
  // be used.
  for (const MObject& shape : shapes_) modifier.deleteNode(MFnDagNode(shape).parent(0));
  ASSERT_TRUE(modifier.doIt());
  // The sanitizer build reports any bone, table or buffer left behind.
  for (const MObject& shape : shapes_) EXPECT_TRUE(shape.isNull());
}

TEST_F(AgentConstruction, TheArmingEndsWithItsScope) {
  EXPECT_EQ(agentCreationTemplate.armed, 0);
  {
    AgentCreationArming outer;
    {
      AgentCreationArming inner;
      EXPECT_EQ(agentCreationTemplate.armed, 1);
    }
    // The inner scope leaves the flag as it found it. That is why placeAgent can arm again inside
    // a longer run without ending the run.
    EXPECT_EQ(agentCreationTemplate.armed, 1);
  }
  EXPECT_EQ(agentCreationTemplate.armed, 0);
}

TEST_F(AgentConstruction, ResetsPutThePoseBackToRest) {
  agentCreationTemplate.hookCustomDataFlag = 1;
  addShort(chest_, "customDataNum", 2);
  HrdAgent* agent = placeAgent(5);
  AgentSkeleton& skeleton = agent->skeleton();
  BoneNode* chest = skeleton.findBone("chest");
  BoneNode* spine = skeleton.findBone("spine");
  // Every bone is moved away from rest in several kinds of value, so that a reset that forgets one
  // of them is noticed.
  for (BoneNode* bone : {skeleton.root.get(), spine, chest}) {
    bone->translate[0] += 1.0f;
    bone->rotate[2] = 45.0f;
    bone->additive[4] = 10.0f;
    bone->physicsPosed = 1;
  }
  chest->customData[1] = 3.0f;

  throng::resetBoneSubtree(spine);  // the bones below the spine, not the spine
  EXPECT_EQ(chest->rotate[2], chest->restRotate[2]);
  EXPECT_EQ(chest->additive[4], 0.0f);
  EXPECT_EQ(chest->physicsPosed, 0);
  EXPECT_EQ(chest->customData[1], 0.0f);
  EXPECT_EQ(spine->rotate[2], 45.0f);

  // Unlike resetBoneSubtree, this also resets the bone it is given, so the root and the spine go
  // back to rest along with those below.
  throng::resetSkeletonPose(skeleton.root.get());
  EXPECT_EQ(spine->rotate[2], spine->restRotate[2]);
  EXPECT_EQ(skeleton.root->translate[0], skeleton.root->restTranslate[0]);
  EXPECT_EQ(skeleton.root->additive[4], 0.0f);

  // The inverse scales follow the parents' current scales; a zero scale does not divide by zero.
  spine->scale[0] = 2.0f;
  spine->scale[1] = 0.0f;
  throng::propagateInverseScale(skeleton.root.get());
  // The parent's x scale of 2 gives 1 / 2 = 0.5. Its y scale of 0 counts as 1, so the child's
  // value stays 1.
  EXPECT_FLOAT_EQ(chest->inverseScale[0], 0.5f);
  EXPECT_FLOAT_EQ(chest->inverseScale[1], 1.0f);
}

TEST_F(AgentConstruction, AOneJointSkeletonHasNoBonesBelowItsRoot) {
  const MObject single = makeBoneJoint("single_ogb_x", MObject(), 0, 0, 0);
  AgentSkeleton skeleton;
  ASSERT_TRUE(throng::buildAgentSkeleton(single, throng::SkeletonBuildSettings(), &skeleton));
  EXPECT_EQ(skeleton.boneCount(), 0);
  ASSERT_NE(skeleton.root, nullptr);
  throng::resetSkeletonPose(skeleton.root.get());
  throng::propagateInverseScale(skeleton.root.get());
  EXPECT_EQ(skeleton.root->firstChild, nullptr);
  // Not a joint, or nothing: no skeleton.
  EXPECT_FALSE(throng::buildAgentSkeleton(original_, throng::SkeletonBuildSettings(), &skeleton));
  EXPECT_EQ(skeleton.root, nullptr);
}

TEST_F(AgentConstruction, FeedbackBoneTextIndentsEachBoneByItsDepth) {
  // root: A (A1, A2), B (B1).
  const MObject root = makeBoneJoint("root", MObject(), 0, 0, 0);
  const MObject a = makeBoneJoint("A", root, 1, 0, 0);
  const MObject b = makeBoneJoint("B", root, -1, 0, 0);
  makeBoneJoint("A1", a, 1, 0, 0);
  makeBoneJoint("A2", a, 0, 1, 0);
  makeBoneJoint("B1", b, -1, 0, 0);
  addBool(b, "fieldFeel", true);
  AgentSkeleton skeleton;
  ASSERT_TRUE(throng::buildAgentSkeleton(root, throng::SkeletonBuildSettings(), &skeleton));
  // The table goes level by level, with B before A1, whereas the text below goes branch by branch.
  // A position in one is therefore not a position in the other.
  EXPECT_EQ(tableNames(skeleton), (std::vector<std::string>{"A", "B", "A1", "A2", "B1"}));

  throng::FeedbackBoneList feedback;
  throng::collectFeedbackBoneInfo(skeleton, &feedback);
  // Each name ends in # and has as many spaces before it as it is levels deep: none for root, one
  // for A, two for A1.
  EXPECT_EQ(feedback.boneText, MString("root# A#  A1#  A2# B#  B1#"));
  EXPECT_EQ(values(feedback.collideFlags), (std::vector<int>{1, 0, 0, 0, 0, 0}));
  // The flags follow the order of the text, so B's flag is at position 4, although B has slot 1 in
  // the bone table.
  EXPECT_EQ(values(feedback.fieldFlags), (std::vector<int>{0, 0, 0, 0, 1, 0}));
}

TEST(BoneNames, AreCutAtTheMarkerAndTheLastNamespace) {
  // The first marker counts, so "leg_ogb_x_ogb_y" gives "leg". A marker or colon at the very start
  // is not cut, which keeps "_ogb_lead" and ":odd" whole. The marker is cut before the namespace:
  // "ns:_ogb_x" first becomes "ns:" and then an empty name, while the other order would leave
  // "_ogb_x".
  const std::pair<const char*, const char*> cases[] = {
      {"ns:spine_ogb_3", "spine"}, {"spine", "spine"}, {"a:b:chest_ogb_walker", "chest"},
      {"_ogb_lead", "_ogb_lead"},  {":odd", ":odd"},   {"leg_ogb_x_ogb_y", "leg"},
      {"ns:_ogb_x", ""},
  };
  for (const auto& [joint, bone] : cases) EXPECT_EQ(throng::boneNameOfJoint(joint), bone) << joint;
}

TEST_F(AgentConstruction, InitPMessageBringsTheAgentBackToItsFirstGroup) {
  const MObject home = MFnDagNode().create("transform", "MainGroup");
  const MObject elsewhere = MFnDagNode().create("transform", "OtherGroup");
  HrdAgent* agent = placeAgent(2);
  const MObject shape = shapes_.back();
  const MObject transform = MFnDagNode(shape).parent(0);
  MDagModifier move;
  // The agent has to be under its group before the message is pulled for the first time, because
  // that pull remembers the parent it finds.
  move.reparentNode(transform, home);
  ASSERT_TRUE(move.doIt());

  throng::pullPlug(shape, "_InitPMsg");
  EXPECT_EQ(agent->homeGroup(), home);
  MDagModifier away;
  away.reparentNode(transform, elsewhere);
  ASSERT_TRUE(away.doIt());
  // The same message now acts differently: with a home group already known, it moves the transform
  // back there instead of recording the new parent.
  throng::pullPlug(shape, "_InitPMsg");
  EXPECT_EQ(MFnDagNode(transform).parent(0), home);
}

}  // namespace
