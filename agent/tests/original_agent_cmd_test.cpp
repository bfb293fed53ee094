// The original-agent set-up: a keyed five-joint rig becomes bones with proxy cubes and physics
// joints, named, ordered, attributed and connected as artists and agent construction expect.

#include "agent/OriginalAgentCmd.h"
#include "agent/SkeletonBuild.h"
#include "core/GlobalNode.h"
#include "motion/tests/WalkerRig.h"
#include "physics/PhyJointNode.h"
#include "plugin/PluginEntry.h"

#include <maya/MAnimControl.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>
#include <mayahost/TimeControl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace throng;
using Lines = std::vector<std::string>;
using T = AttrType;

// The bone attributes as the set-up is to add them, written out from its description.
const AttrRow kExpectedBoneRows[] = {
    {"orgTranslateX", "otx", T::Float},
    {"orgTranslateY", "oty", T::Float},
    {"orgTranslateZ", "otz", T::Float},
    {"orgTranslate", "ot", T::Float3},
    {"orgRotateX", "orx", T::Float},
    {"orgRotateY", "ory", T::Float},
    {"orgRotateZ", "orz", T::Float},
    {"orgRotate", "or", T::Float3},
    {"orgScaleX", "osx", T::Float},
    {"orgScaleY", "osy", T::Float},
    {"orgScaleZ", "osz", T::Float},
    {"orgScale", "os", T::Float3},
    {"orgRotateOrder", "oor", T::Short},
    {"shapeTranslateX", "shapetx", T::Float},
    {"shapeTranslateY", "shapety", T::Float},
    {"shapeTranslateZ", "shapetz", T::Float},
    {"shapeTranslate", "shapet", T::Float3},
    {"shapeRotateX", "shaperx", T::Float},
    {"shapeRotateY", "shapery", T::Float},
    {"shapeRotateZ", "shaperz", T::Float},
    {"shapeRotate", "shaper", T::Float3},
    {"shapeScaleX", "shapesx", T::Float},
    {"shapeScaleY", "shapesy", T::Float},
    {"shapeScaleZ", "shapesz", T::Float},
    {"shapeScale", "shapes", T::Float3},
    {"boneScaleMin", "bsmi", T::Float, 1, kChannelBox | kMin, 0.01},
    {"boneScaleMax", "bsmx", T::Float, 1, kChannelBox | kMin, 0.02},
    {"boneThicknessMin", "btsm", T::Float, 1, kChannelBox | kMin, 0.01},
    {"boneThicknessMax", "btsx", T::Float, 1, kChannelBox | kMin, 0.02},
    {"fieldFeel", "flf", T::Bool},
    {"collideFeel", "cdf", T::Bool},
    {"collideCloth", "cdcl", T::Bool},
    {"phyJointType", "pjt", T::Short},
    {"jointLocalMatrix", "jlm", T::Matrix},
    {"swingUp", "slu", T::Float},
    {"swingDw", "sld", T::Float},
    {"twistUp", "tlu", T::Float},
    {"twistDw", "tld", T::Float},
};

// The kMin flag follows from the minimum: 0.01 gives kChannelBox | kMin, while 0 gives kChannelBox
// alone, so a 0 here means "no lower bound" and not "bounded at 0". The cast gives both arms of
// the conditional the same unsigned type.
AttrRow shapeRow(const char* longName, const char* shortName, T type, double value, double minimum) {
  return {longName, shortName, type, value, kChannelBox | (minimum > 0 ? unsigned(kMin) : 0u), minimum};
}

// The rows of a proxy cube. Only the defaults of fieldFeel and collideFeel depend on the bone: 1
// on the root's cube and 0 on the others, while collideCloth starts at 0 on both. The four sizes
// are bounded below, the three switches are not.
std::vector<AttrRow> expectedShapeRows(bool root) {
  return {shapeRow("boneScaleMin", "bsmi", T::Float, 1, 0.01),
          shapeRow("boneScaleMax", "bsmx", T::Float, 1, 0.02),
          shapeRow("boneThicknessMin", "btsm", T::Float, 1, 0.01),
          shapeRow("boneThicknessMax", "btsx", T::Float, 1, 0.02),
          shapeRow("fieldFeel", "flf", T::Bool, root ? 1 : 0, 0),
          shapeRow("collideFeel", "cdf", T::Bool, root ? 1 : 0, 0),
          shapeRow("collideCloth", "cdcl", T::Bool, 0, 0)};
}

// The group's own rows, with the same default and bounds as the cubes' sizes. The least maximum,
// 0.02, lies above the least minimum, 0.01. These rows are expected on the group after a refused
// run too, since the command adds them before it looks at the rig.
const AttrRow kExpectedGroupRows[] = {
    {"scaleMin", "smi", T::Float, 1, kChannelBox | kMin, 0.01},
    {"scaleMax", "smx", T::Float, 1, kChannelBox | kMin, 0.02},
    {"thicknessMin", "tsm", T::Float, 1, kChannelBox | kMin, 0.01},
    {"thicknessMax", "tsx", T::Float, 1, kChannelBox | kMin, 0.02},
};

// After the default and the flags come the minimum and the maximum. The two zeros of jointType are
// no limits, as its flags hold neither kMin nor kMax. twistDw mirrors twistUp below zero: default
// -15 and range -172 to -2, so its minimum is the value of larger size.
const AttrRow kExpectedPhyJointRows[] = {
    {"jointType", "jt", T::Enum, 0, kChannelBox, 0, 0, "ball=0:shoulder=1:hinge=2"},
    {"swingUp", "su", T::Int, 15, kChannelBox | kMin | kMax, 2, 172},
    {"swingDw", "ss", T::Int, 15, kChannelBox | kMin | kMax, 2, 172},
    {"twistUp", "tu", T::Int, 15, kChannelBox | kMin | kMax, 2, 172},
    {"twistDw", "td", T::Int, -15, kChannelBox | kMin | kMax, -172, -2},
};

// Each test starts from a new scene with the plug-in's two node types and its command registered,
// and one global node that names the agent "walker". That name becomes the suffix of what the
// command creates, so the joint hips yields hips_ogb_walker and hips_dummyShape_walker.
class OriginalAgentSetup : public ::testing::Test {
 protected:
  // The order matters: the scene is emptied first, and the node types are registered before a node
  // is created by type name. A failed ASSERT leaves SetUp at once; the test body is then skipped,
  // but TearDown still runs.
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    plugin_ = mhost::makeInProcessPlugin("originalAgentTest");
    MFnPlugin fn(plugin_);
    ASSERT_TRUE(fn.registerNode(HrdGlobal::typeName, HrdGlobal::id, HrdGlobal::creator, HrdGlobal::initialize));
    // Registered as a locator, the node is a DAG shape and so lives under a transform. That is why
    // the tests expect a pair for each physics joint: a _phyJoint_ transform with a
    // _phyJointShape_ below it.
    ASSERT_TRUE(fn.registerNode(HrdPhyJoint::kTypeName, HrdPhyJoint::kTypeId, HrdPhyJoint::creator,
                                HrdPhyJoint::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(fn.registerCommand(HrdCreateOAgentCmd::kName, HrdCreateOAgentCmd::creator));
    MFnDependencyNode global;
    global.create(HrdGlobal::typeName, "throngGlobal");
    global.findPlug("activeAgentName", false).setValue(MString("walker"));
    global_ = global.object();
  }
  // The scene is cleared while the plug-in is still there, so no node of its types is left when it
  // is retired. The time state is reset because some tests move the current time to frame 12,
  // which would otherwise carry over into the next test.
  void TearDown() override {
    mhost::Scene::current().clear();
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetTimeState();
  }

  // Selects the nodes by name, in order, and runs the command, which always succeeds.
  static void runSetUp(const Lines& selected) {
    walker::selectNamed(selected);
    // A refused set-up passes this check as well, because the command reports refusals as error
    // messages and not as a failed status; tests must look at errors() to tell the two apart. A
    // failed ASSERT returns from this helper only, and the calling test goes on.
    ASSERT_TRUE(MGlobal::executeCommand(HrdCreateOAgentCmd::kName)) << mhost::scriptEditorText();
  }
  static MPlug plug(const std::string& node, const char* attribute) {
    return MFnDependencyNode(walker::named(node)).findPlug(attribute, false);
  }
  // Names come in DAG child order, so comparing the result with a list checks the order of the
  // children as well as their presence.
  static Lines childrenOf(const std::string& name) {
    Lines out;
    MFnDagNode fn(walker::named(name));
    for (unsigned i = 0; i < fn.childCount(); ++i)
      out.push_back(mhost::str(MFnDependencyNode(fn.child(i)).name()));
    return out;
  }
  // Asks for incoming connections only and gives the source as "node.attribute". Anything but
  // exactly one source reads as "(none)". A compound connected as a whole is found on the
  // compound, so callers ask for shapeTranslate and not for shapeTranslateX.
  static std::string sourceOf(const std::string& node, const char* attribute) {
    MPlugArray sources;
    plug(node, attribute).connectedTo(sources, true, false);
    return sources.length() == 1 ? mhost::str(sources[0].name()) : std::string("(none)");
  }
  static Lines errors() { return mhost::loggedTexts(mhost::MessageKind::Error); }
  static Lines selection() {
    MSelectionList list;
    MGlobal::getActiveSelectionList(list);
    MStringArray names;
    list.getSelectionStrings(names);
    Lines out;
    for (unsigned i = 0; i < names.length(); ++i) out.push_back(mhost::str(names[i]));
    return out;
  }

  MObject plugin_;
  // Kept so that a test can change the agent name after SetUp and before it runs the command.
  MObject global_;
};

// Checks the hierarchy, the node types and the scale compensation of one full run. The group is
// the second selected node and receives the root bone; the first selected node is where the rig is
// looked for.
TEST_F(OriginalAgentSetup, MirrorsTheRigsJointsIntoNamedBonesWithCubesAndPhysicsJoints) {
  walker::buildRig();
  runSetUp({"Setup_walker", "OriginalAgent_walker"});
  EXPECT_EQ(errors(), Lines());

  // Per node its children in order: the cube first, then (below the root) the physics joint,
  // then the child bones; the guide and the stray joint below it are left out.
  const std::vector<std::pair<std::string, Lines>> tree = {
      {"OriginalAgent_walker", {"hips_ogb_walker"}},
      {"hips_ogb_walker", {"hips_dummyShape_walker", "spine_ogb_walker", "thigh_ogb_walker"}},
      {"spine_ogb_walker", {"spine_dummyShape_walker", "spine_phyJoint_walker", "head_ogb_walker"}},
      {"head_ogb_walker", {"head_dummyShape_walker", "head_phyJoint_walker"}},
      {"thigh_ogb_walker", {"thigh_dummyShape_walker", "thigh_phyJoint_walker", "shin_ogb_walker"}},
      {"shin_ogb_walker", {"shin_dummyShape_walker", "shin_phyJoint_walker"}},
      {"spine_phyJoint_walker", {"spine_phyJointShape_walker"}},
      {"shin_phyJoint_walker", {"shin_phyJointShape_walker"}},
      {"hips_dummyShape_walker", {"hips_dummyShape_walkerShape"}},
  };
  // Failures name the parent, since a single misplaced node can change the child lists of two
  // parents.
  for (const auto& [node, children] : tree) EXPECT_EQ(childrenOf(node), children) << node;
  EXPECT_EQ(mhost::str(MFnDependencyNode(walker::named("hips_ogb_walker")).typeName()), "joint");
  EXPECT_EQ(mhost::str(MFnDependencyNode(walker::named("hips_dummyShape_walkerShape")).typeName()), "mesh");
  // The physics joint's two halves have separate jobs: the shape is the plug-in's node and carries
  // the type and limits, the plain transform above it supplies the matrix.
  EXPECT_EQ(mhost::str(MFnDependencyNode(walker::named("shin_phyJointShape_walker")).typeName()),
            "HrdPhyJoint");
  EXPECT_EQ(mhost::str(MFnDependencyNode(walker::named("shin_phyJoint_walker")).typeName()), "transform");
  EXPECT_TRUE(walker::named("stray_ogb_walker").isNull());

  // Each bone but the root undoes its parent bone's scale.
  EXPECT_EQ(sourceOf("hips_ogb_walker", "inverseScale"), "(none)");
  EXPECT_EQ(sourceOf("spine_ogb_walker", "inverseScale"), "hips_ogb_walker.scale");
  EXPECT_EQ(sourceOf("shin_ogb_walker", "inverseScale"), "thigh_ogb_walker.scale");
}

// The bones are to take the pose of the current frame, so the time is moved before the command
// runs. Expected values are computed from the walker tables at the same frame; a command that read
// the rig at another time would miss them wherever the rig is animated.
TEST_F(OriginalAgentSetup, BonesHoldTheRigsCurrentPoseInTheirJointOrients) {
  walker::buildRig();
  const double frame = 12;
  MAnimControl::setCurrentTime(MTime(frame, MTime::kFilm));
  runSetUp({"Setup_walker", "OriginalAgent_walker"});

  for (int i = 0; i < walker::kJointCount; ++i) {
    const std::string bone = std::string(walker::kBoneNames[i]) + "_ogb_walker";
    SCOPED_TRACE(bone);
    // Translate and scale are the rig's; rotate is 0, so the joint orient carries the rig's
    // rotate axis, rotation (in its own order) and joint orient, and the bone's matrix is the
    // rig joint's.
    MFnMatrixData local(plug(bone, "matrix").asMObject());
    // Compared with a tolerance because the rig's separate rotations are folded into one joint
    // orient, which does not reproduce the matrix bit for bit.
    EXPECT_TRUE(walker::matricesNear(local.matrix(), walker::localMatrix(i, frame), 1e-6));
    double translate[3];
    walker::jointTranslation(walker::kJoints[i], frame, translate);
    const char* const axes[] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(plug(bone, (std::string("rotate") + axes[k]).c_str()).asDouble(), 0.0);
      // The org attributes are floats while the rig's values are doubles, so the expected value is
      // narrowed before the comparison.
      EXPECT_FLOAT_EQ(plug(bone, (std::string("orgTranslate") + axes[k]).c_str()).asFloat(),
                      static_cast<float>(translate[k]));
      EXPECT_FLOAT_EQ(plug(bone, (std::string("orgScale") + axes[k]).c_str()).asFloat(),
                      static_cast<float>(walker::kJoints[i].scale[k]));
      // The rest rotation in degrees by the factor 57.2958.
      const double orient = plug(bone, (std::string("jointOrient") + axes[k]).c_str()).asDouble();
      // The joint orient is read in radians and narrowed to float before it is multiplied. The
      // factor is rounded, so a quarter turn of 1.570796 is stored as about 90.00003 and not 90;
      // code that turns orgRotate back into radians has to divide by the same 57.2958.
      EXPECT_FLOAT_EQ(plug(bone, (std::string("orgRotate") + axes[k]).c_str()).asFloat(),
                      static_cast<float>(orient) * 57.2958f);
    }
    // The rig joint's rotate order is only recorded in orgRotateOrder. The bone itself uses order
    // 0, xyz, whatever the rig joint has, because its joint orient already holds the complete
    // rotation.
    EXPECT_EQ(plug(bone, "orgRotateOrder").asShort(), walker::kJoints[i].rotateOrder);
    EXPECT_EQ(plug(bone, "rotateOrder").asShort(), 0);
  }
}

// Compares the attributes of each kind of node with the tables above, then the connections that
// feed the bones, then the values that arrive through them. compareWithTable returns its findings
// as lines, so an empty list is a match.
TEST_F(OriginalAgentSetup, AttributesAndConnectionsFollowTheTables) {
  walker::buildRig();
  runSetUp({"Setup_walker", "OriginalAgent_walker"});

  // One bone below the root and the root itself are held against the same table: the root has the
  // physics attributes too, although nothing is connected to them there.
  EXPECT_EQ(compareWithTable(walker::named("spine_ogb_walker"), kExpectedBoneRows), Lines());
  EXPECT_EQ(compareWithTable(walker::named("hips_ogb_walker"), kExpectedBoneRows), Lines());
  // Each table is built from a pointer and a length that must come from the same vector, so the
  // vectors are kept in locals here.
  const std::vector<AttrRow> rootShape = expectedShapeRows(true), shape = expectedShapeRows(false);
  EXPECT_EQ(compareWithTable(walker::named("hips_dummyShape_walker"), AttrTable(rootShape.data(), rootShape.size())),
            Lines());
  EXPECT_EQ(compareWithTable(walker::named("shin_dummyShape_walker"), AttrTable(shape.data(), shape.size())), Lines());
  EXPECT_EQ(compareWithTable(walker::named("OriginalAgent_walker"), kExpectedGroupRows), Lines());
  EXPECT_EQ(compareWithTable(walker::named("shin_phyJointShape_walker"), kExpectedPhyJointRows), Lines());

  // Bone attribute, its source.
  const std::vector<std::pair<const char*, const char*>> fromShape = {
      {"shapeTranslate", "translate"},       {"shapeRotate", "rotate"},       {"shapeScale", "scale"},
      {"boneScaleMin", "boneScaleMin"},      {"boneScaleMax", "boneScaleMax"},
      {"boneThicknessMin", "boneThicknessMin"}, {"boneThicknessMax", "boneThicknessMax"},
      {"fieldFeel", "fieldFeel"},            {"collideFeel", "collideFeel"}, {"collideCloth", "collideCloth"},
  };
  // Only the type changes its name on the way, from jointType to phyJointType; the four limits
  // keep theirs.
  const std::vector<std::pair<const char*, const char*>> fromPhyJoint = {
      {"phyJointType", "jointType"}, {"swingUp", "swingUp"}, {"swingDw", "swingDw"},
      {"twistUp", "twistUp"},        {"twistDw", "twistDw"},
  };
  // The root is checked along with the thigh because each has a cube of its own, and the bone must
  // be fed by that cube and not by its parent's.
  for (const auto& [to, from] : fromShape) {
    EXPECT_EQ(sourceOf("thigh_ogb_walker", to), std::string("thigh_dummyShape_walker.") + from);
    EXPECT_EQ(sourceOf("hips_ogb_walker", to), std::string("hips_dummyShape_walker.") + from);
  }
  // The same attributes on the root must stay unconnected, as the root gets no physics joint.
  for (const auto& [to, from] : fromPhyJoint) {
    EXPECT_EQ(sourceOf("thigh_ogb_walker", to), std::string("thigh_phyJointShape_walker.") + from);
    EXPECT_EQ(sourceOf("hips_ogb_walker", to), "(none)");
  }
  // The matrix comes from the transform of the physics joint and not from its shape, so turning
  // that transform is what changes the bone's jointLocalMatrix.
  EXPECT_EQ(sourceOf("thigh_ogb_walker", "jointLocalMatrix"), "thigh_phyJoint_walker.matrix");
  EXPECT_EQ(sourceOf("hips_ogb_walker", "jointLocalMatrix"), "(none)");

  // The values in force come from the cube and the physics joint.
  EXPECT_TRUE(plug("hips_ogb_walker", "fieldFeel").asBool());
  // The root's cube starts with its feel switches at 1 and the thigh's at 0, so these reads also
  // show that each value passes through to the bone.
  EXPECT_TRUE(plug("hips_ogb_walker", "collideFeel").asBool());
  EXPECT_FALSE(plug("thigh_ogb_walker", "collideFeel").asBool());
  // Written on the cube and read on the bone: the bone follows later edits, which a value copied
  // during the set-up would not do.
  plug("thigh_dummyShape_walker", "boneScaleMax").setValue(1.5f);
  EXPECT_FLOAT_EQ(plug("thigh_ogb_walker", "boneScaleMax").asFloat(), 1.5f);
  // The limit is an Int on the physics joint and a Float on the bone; the connection converts -15
  // to -15.0.
  EXPECT_FLOAT_EQ(plug("thigh_ogb_walker", "twistDw").asFloat(), -15.0f);
  plug("thigh_phyJointShape_walker", "jointType").setValue(short(2));
  EXPECT_EQ(plug("thigh_ogb_walker", "phyJointType").asShort(), 2);
  // A plug's raw angle is in radians, so 0.5 matches rotationAbout(2, 0.5), where axis 2 is z.
  plug("thigh_phyJoint_walker", "rotateZ").setValue(0.5);
  MFnMatrixData jointLocal(plug("thigh_ogb_walker", "jointLocalMatrix").asMObject());
  EXPECT_TRUE(walker::matricesNear(jointLocal.matrix(), walker::rotationAbout(2, 0.5), 1e-12));
}

// Runs the two stages in a row: the command makes the bones, then buildAgentSkeleton reads them.
// It guards the agreement between them on attribute names, units and order, which neither stage
// can check alone.
TEST_F(OriginalAgentSetup, AgentConstructionReadsTheBonesAsTheRigStood) {
  walker::buildRig();
  const double frame = 12;
  MAnimControl::setCurrentTime(MTime(frame, MTime::kFilm));
  runSetUp({"Setup_walker", "OriginalAgent_walker"});
  // Set before the skeleton is built, and different from the default 15, so that finding 40 on the
  // bone shows the edited limit came through.
  plug("shin_phyJointShape_walker", "swingUp").setValue(40);

  AgentSkeleton skeleton;
  ASSERT_TRUE(buildAgentSkeleton(walker::named("hips_ogb_walker"), SkeletonBuildSettings(), &skeleton));
  // The builder numbers a bone's children before its grandchildren.
  const std::vector<std::pair<const BoneNode*, int>> bones = {{skeleton.root.get(), 0},
                                                              {skeleton.bones[0].get(), 1},
                                                              {skeleton.bones[1].get(), 3},
                                                              {skeleton.bones[2].get(), 2},
                                                              {skeleton.bones[3].get(), 4}};
  ASSERT_EQ(skeleton.bones.size(), 4u) << "the stray joint has no bone";
  // The second number indexes the walker tables, which go depth first: hips 0, spine 1, head 2,
  // thigh 3, shin 4. The skeleton lists spine, thigh, head, shin, hence the rig indices 1, 3, 2, 4
  // after the root.
  for (const auto& [bone, rigIndex] : bones) {
    ASSERT_NE(bone, nullptr);
    SCOPED_TRACE(bone->name);
    EXPECT_EQ(bone->name, walker::kBoneNames[rigIndex]);
    double translate[3];
    walker::jointTranslation(walker::kJoints[rigIndex], frame, translate);
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(bone->restTranslate[k], static_cast<float>(translate[k]));
      EXPECT_FLOAT_EQ(bone->restScale[k], static_cast<float>(walker::kJoints[rigIndex].scale[k]));
    }
    // The rest rotation, in degrees, turns as the rig joint's whole rotation does.
    const double degrees[3] = {bone->restRotate[0] / 57.2958 * 180 / walker::kPiValue,
                               bone->restRotate[1] / 57.2958 * 180 / walker::kPiValue,
                               bone->restRotate[2] / 57.2958 * 180 / walker::kPiValue};
    // Dividing by 57.2958 undoes the rounded factor and gives radians again; 180 / pi then gives
    // true degrees, so a stored 90.00003 becomes 90. Order 0 is right here because the rest
    // rotation comes from the joint orient. The tolerance is wider than for the bones' matrices
    // since these angles have passed through floats.
    EXPECT_TRUE(walker::matricesNear(walker::eulerMatrix(degrees, 0),
                                     walker::jointRotation(walker::kJoints[rigIndex], frame), 1e-5));
  }
  // Feel switches and limits come through the cubes and physics joints.
  const BoneNode& hips = *skeleton.root;
  const BoneNode& thigh = *skeleton.bones[1];
  const BoneNode& shin = *skeleton.bones[3];
  EXPECT_EQ(hips.fieldFeel, 1);
  EXPECT_EQ(hips.collideFeel, 1);
  EXPECT_EQ(shin.fieldFeel, 0);
  EXPECT_EQ(shin.collideFeel, 0);
  // 40 is the edited value and -15 the default of twistDw; both reach the skeleton by way of the
  // bone's connected attributes.
  EXPECT_EQ(shin.swingUp, 40.0f);
  EXPECT_EQ(shin.twistDown, -15.0f);
  EXPECT_EQ(hips.swingUp, 0.0f) << "the root has no physics joint";
  // The sizing rule read backwards: a cube centred at y = -2 with a y scale of 4 spans from the
  // thigh's origin to a first child at y = -4.
  EXPECT_FLOAT_EQ(thigh.shapeTranslate[1], -2.0f);
  EXPECT_FLOAT_EQ(thigh.shapeScale[1], 4.0f);
}

struct SizingCase {
  const char* what;
  double child[3];  // the first child bone's translate
  int axis;         // the stretched axis
};

// The cube is stretched along the axis on which the first child lies furthest away, and centred
// halfway there. A child at (-6, 2, 1) gives translate x = -3 and scale x = 6, with the other axes
// left at 0 and 1. When y does not win outright but ties with the largest, y is taken, and a child
// at the origin also falls to y.
TEST_F(OriginalAgentSetup, EachCubeSpansFromItsBoneToItsFirstChildBone) {
  const SizingCase cases[] = {
      {"along x", {-6, 2, 1}, 0},         {"along y", {0.5, -4, 1}, 1},     {"along z", {1, 2, 3}, 2},
      {"|x| = |y| > |z| ties to y", {2, 2, 1}, 1}, {"|x| = |z| > |y| ties to y", {-2, 1, 2}, 1},
      {"at the parent's origin", {0, 0, 0}, 1},
  };
  for (const SizingCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case frees the node names for reuse. It also drops the global node made
    // in SetUp, so another is created here; its agent name is left unset, which is why the cube
    // names below end in an underscore.
    mhost::Scene::current().newScene();
    MFnDependencyNode().create(HrdGlobal::typeName);
    const MObject setup = walker::makeDag("transform", "Setup_x", MObject::kNullObj);
    walker::makeDag("transform", "Original_x", MObject::kNullObj);
    const MObject root = walker::makeDag("joint", "root", setup);
    const MObject child = walker::makeDag("joint", "tip", root);
    walker::setTriple(child, "translate", c.child);
    runSetUp({"Setup_x", "Original_x"});
    const char* const axes[] = {"X", "Y", "Z"};
    for (int k = 0; k < 3; ++k) {
      // For the child at the parent's origin this expects translate 0 and scale 0 on y, not the
      // unit cube that a bone without children keeps. Halving and taking the absolute value are
      // exact in doubles, so EXPECT_EQ can be used.
      const double translate = k == c.axis ? c.child[k] / 2 : 0.0;
      const double scale = k == c.axis ? std::fabs(c.child[k]) : 1.0;
      EXPECT_EQ(plug("root_dummyShape_", (std::string("translate") + axes[k]).c_str()).asDouble(), translate) << k;
      EXPECT_EQ(plug("root_dummyShape_", (std::string("scale") + axes[k]).c_str()).asDouble(), scale) << k;
      // A bone without child bones keeps a unit cube at its origin.
      EXPECT_EQ(plug("tip_dummyShape_", (std::string("scale") + axes[k]).c_str()).asDouble(), 1.0);
    }
  }
}

// Walks through three refusals in turn: no joint under the rig, a single joint, and too few nodes
// selected. The first two leave the selection empty and make no bones. The log is cleared between
// them, so each list of errors belongs to one run.
TEST_F(OriginalAgentSetup, RefusalsShowTheirErrorsAndAddOnlyTheGroupsAttributes) {
  walker::makeDag("transform", "Setup_walker", MObject::kNullObj);
  walker::makeDag("transform", "OriginalAgent_walker", MObject::kNullObj);
  // Counted after the two transforms are made, so an equal count later means the refused run
  // created nothing, not even a node it left behind.
  const size_t nodes = mhost::Scene::current().nodes().size();
  runSetUp({"Setup_walker", "OriginalAgent_walker"});
  EXPECT_EQ(errors(), Lines({"Cannot find your setup rig bone. Please check "
                             "\"Throng_Contents->Agent_walker->Setup_walker\""}));
  EXPECT_EQ(selection(), Lines());
  EXPECT_EQ(mhost::Scene::current().nodes().size(), nodes);
  EXPECT_EQ(compareWithTable(walker::named("OriginalAgent_walker"), kExpectedGroupRows), Lines());

  mhost::clearLog();
  walker::makeDag("joint", "lonely", walker::named("Setup_walker"));
  runSetUp({"Setup_walker", "OriginalAgent_walker"});
  // The group already has its attributes from the first refusal. Exactly one message here shows
  // that meeting them again raises no further error.
  EXPECT_EQ(errors(), Lines({"Setup/Rig should contain 2 or more joints in tree. Only 1 detected."}));
  EXPECT_EQ(selection(), Lines());
  EXPECT_TRUE(walker::named("lonely_ogb_walker").isNull());

  mhost::clearLog();
  runSetUp({"Setup_walker"});
  EXPECT_EQ(errors(), Lines({"Please select the setup rig first and then the original agent group."}));
}

// The second run must neither reuse nor disturb the bones of the first. Names already taken get a
// number at the end, so thigh_ogb_walker, which sits under the first run's hips, is followed by
// thigh_ogb_walker1 directly under the group.
TEST_F(OriginalAgentSetup, ASecondRunBuildsAgainBesideTheFirstAndAJointCanBeTheRig) {
  walker::buildRig();
  runSetUp({"Setup_walker", "OriginalAgent_walker"});
  // The rig's own joint as the first selected node: that joint is the rig's root.
  runSetUp({"rig:thigh", "OriginalAgent_walker"});
  EXPECT_EQ(errors(), Lines());
  EXPECT_EQ(childrenOf("OriginalAgent_walker"), Lines({"hips_ogb_walker", "thigh_ogb_walker1"}));
  // There is no physics joint here, though the first run gave the thigh one: in this run the thigh
  // is the root. The shin below it is a child bone as before.
  EXPECT_EQ(childrenOf("thigh_ogb_walker1"), Lines({"thigh_dummyShape_walker1", "shin_ogb_walker1"}));
  // The group got its four attributes once, and the first run's values stay.
  EXPECT_EQ(compareWithTable(walker::named("OriginalAgent_walker"), kExpectedGroupRows), Lines());
}

// The quote in this name would close a quoted MEL string early, and what follows would run as a
// statement that deletes Throng_Contents. The group must still exist after the run, and the name
// must turn up unchanged, as plain text, in the names of the bone and its cube.
TEST_F(OriginalAgentSetup, TheAgentNameCannotAlterTheCommandsThatMakeTheCubes) {
  walker::buildRig();
  const std::string name = "w\"; delete Throng_Contents; \"";
  MFnDependencyNode(global_).findPlug("activeAgentName", false).setValue(MString(name.c_str()));
  runSetUp({"Setup_walker", "OriginalAgent_walker"});
  EXPECT_FALSE(walker::named("Throng_Contents").isNull());
  const Lines children = childrenOf("hips_ogb_" + name);
  // Stops the test before children[0] is read from an empty list.
  ASSERT_FALSE(children.empty());
  EXPECT_EQ(children[0], "hips_dummyShape_" + name);
}

}  // namespace
