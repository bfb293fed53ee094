// Cloth marking on a skinned plane: the binding the command writes into its cloth node, read
// back as the same binding, skinned where the host's own skin puts the points; the refusals; and
// the cloth an agent type wears as the rig match and pose fetch see it.

#include "agent/AgentServices.h"
#include "agent/RigMatch.h"
#include "agent/tests/AgentCommandPlugin.h"
#include "core/AttributeTable.h"
#include "core/ClothBinding.h"
#include "core/Mailboxes.h"
#include "motion/tests/SkeletonFixtures.h"

#include <maya/MEulerRotation.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrix.h>
#include <maya/MMatrixArray.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>
#include <mayahost/Geometry.h>
#include <mayahost/Node.h>
#include <mayahost/Strings.h>

#include <string>
#include <vector>

namespace {

using namespace throng;
using throng::testing::AgentCommandTest;
using Lines = std::vector<std::string>;
using T = AttrType;

// The cloth node's attributes as the cloth binding is to store them: vertex indices and point
// counts in 32 bits.
const AttrRow kExpectedClothRows[] = {
    {"clothInfo", "cinfo", T::Bool},
    {"cloth", "clo", T::Mesh},
    {"attachPoints", "aps", T::Int, 0, kArray},
    {"boneIds", "bids", T::Int, 0, kArray},
    {"boneIdsArray", "bidsa", T::Compound, 0, kArray, 0, 0, nullptr, 1},
    {"weights", "wgts", T::Float, 0, kArray},
    {"weightsArray", "wgtsa", T::Compound, 0, kArray, 0, 0, nullptr, 1},
    {"points", "pnts", T::Float, 0, kArray},
    {"nbPoints", "nbpnt", T::Int},
    {"nbInfList", "nbinfs", T::Int, 0, kArray},
    {"nbMatrice", "nbmat", T::Short},
    {"binePreMats", "bpmats", T::Float, 0, kArray},
};

int countClothNodes() {
  int count = 0;
  for (MItDependencyNodes it; !it.isDone(); it.next()) count += MFnDependencyNode(it.item()).typeName() == "HrdCloth";
  return count;
}

// A point whose small weights were dropped keeps the others as stored (a total of 0.999995 here),
// which moves it by a few hundred-thousandths.
void expectPointNear(const MPoint& actual, const MPoint& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-4) << what;
}

void expectClothMatrixNear(const MMatrix& actual, const MMatrix& expected, const std::string& what) {
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) EXPECT_NEAR(actual(r, c), expected(r, c), 1e-5) << what << " (" << r << ", " << c << ")";
  }
}

// Throng_Contents | Agent_cape | OriginalAgent_cape (at (0, 0, 2)) | root_c (5 up) | spine_c (3 up,
// turned 0.3 about z); a helper joint outside the agent group; the plane "cape" (4 x 4, 2 x 2
// faces, vertex r * 3 + c at (-2 + 2c, 0, 2 - 2r)) made at (1, 6, 0) and skinned to them.
class ClothMarking : public AgentCommandTest {
 protected:
  void SetUp() override {
    AgentCommandTest::SetUp();
    const MObject contents = dag("transform", "Throng_Contents");
    group_ = dag("HrdAgentGroup", "Agent_cape", contents);
    const MObject original = dag("transform", "OriginalAgent_cape", group_);
    MFnTransform(original).setTranslation(MVector(0, 0, 2), MSpace::kTransform);
    root_ = dag("joint", "root_c", original);
    MFnTransform(root_).setTranslation(MVector(0, 5, 0), MSpace::kTransform);
    spine_ = dag("joint", "spine_c", root_);
    MFnTransform(spine_).setTranslation(MVector(0, 3, 0), MSpace::kTransform);
    plug(spine_, "rotateZ").setValue(0.3);
    helper_ = dag("joint", "helper");
    // The plane's points lie where they are seen: the host's skin deforms object-space points.
    mhost::PolyPlaneOptions plane;
    plane.width = plane.height = 4;
    plane.subdivisionsX = plane.subdivisionsY = 2;
    mhost::MeshGeometry geometry = mhost::polyPlaneGeometry(plane);
    std::vector<MPoint> points = geometry.points();
    for (MPoint& p : points) p += MVector(1, 6, 0);
    geometry.setPoints(points);
    ASSERT_TRUE(mhost::makeMesh("cape", geometry));
    // Influences root_c, helper, spine_c: the skin's last joint leads to the agent group.
    std::vector<std::vector<double>> weights(9, {1, 0, 0});
    weights[1] = {0.5, 0, 0.5};
    weights[2] = {0.6, 0.4, 0};       // partly on the helper, which is no bone
    weights[3] = {0.000005, 0, 0.999995};  // the root's share is too small to keep
    weights[4] = {0.25, 0, 0.75};
    std::string error;
    ASSERT_TRUE(mhost::makeSkinCluster(mhost::nodeOf(named("cape")),
                                       {mhost::nodeOf(root_), mhost::nodeOf(helper_), mhost::nodeOf(spine_)},
                                       weights, "", &error))
        << error;
  }

  static MPoint capePoint(unsigned vertex) {
    const int r = static_cast<int>(vertex) / 3, c = static_cast<int>(vertex) % 3;
    return MPoint(-2 + 2 * c + 1, 6, 2 - 2 * r);
  }
  static MMatrix rootWorld() { return throng::testing::translation(0, 5, 2); }
  static MMatrix spineWorld() { return MEulerRotation(0, 0, 0.3).asMatrix() * throng::testing::translation(0, 8, 2); }

  MObject markedCloth() {
    run("select -r cape.vtx[4] cape.vtx[1] cape.vtx[3] cape.vtx[2];");
    run("HrdCreateClothCmd;");
    return named("HrdCloth1");
  }

  MObject group_, root_, spine_, helper_;
};

TEST_F(ClothMarking, TheClothNodeHoldsTheBindingOfTheSelectedPointsInVertexOrder) {
  // Bind points are world positions: the plane's transform moves them.
  run("setAttr cape.translate 0 0 1;");
  const MObject cloth = markedCloth();
  ASSERT_FALSE(cloth.isNull());
  EXPECT_EQ(compareWithTable(cloth, kExpectedClothRows), Lines());
  EXPECT_EQ(infos(), Lines{"Cloth marked OK."});
  EXPECT_TRUE(errors().empty());

  auto ints = [&](const char* name, unsigned count) {
    std::vector<int> values;
    for (unsigned i = 0; i < count; ++i) values.push_back(plug(cloth, name).elementByLogicalIndex(i).asInt());
    return values;
  };
  EXPECT_EQ(plug(cloth, "nbPoints").asInt(), 4);
  EXPECT_EQ(ints("attachPoints", 4), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ints("nbInfList", 4), (std::vector<int>{2, 2, 1, 2}));
  const std::vector<std::vector<int>> boneIds = {{0, 1}, {0, -1}, {1}, {0, 1}};
  const std::vector<std::vector<float>> weights = {{0.5f, 0.5f}, {0.6f, 0.4f}, {0.999995f}, {0.25f, 0.75f}};
  for (unsigned j = 0; j < 4; ++j) {
    const MPlug ids = plug(cloth, "boneIdsArray").elementByLogicalIndex(j).child(0);
    const MPlug values = plug(cloth, "weightsArray").elementByLogicalIndex(j).child(0);
    for (unsigned k = 0; k < boneIds[j].size(); ++k) {
      EXPECT_EQ(ids.elementByLogicalIndex(k).asInt(), boneIds[j][k]) << j << " " << k;
      EXPECT_FLOAT_EQ(values.elementByLogicalIndex(k).asFloat(), weights[j][k]) << j << " " << k;
    }
    const MPoint expected = capePoint(j + 1) + MVector(0, 0, 1);
    for (unsigned c = 0; c < 3; ++c)
      EXPECT_FLOAT_EQ(plug(cloth, "points").elementByLogicalIndex(3 * j + c).asFloat(), static_cast<float>(expected[c]));
  }
  EXPECT_EQ(plug(cloth, "nbMatrice").asShort(), 2);

  // Fed by the plane and linked to the agent group.
  MPlugArray sources;
  plug(cloth, "cloth").connectedTo(sources, true, false);
  ASSERT_EQ(sources.length(), 1u);
  EXPECT_EQ(mhost::str(MFnDependencyNode(sources[0].node()).name()), "capeShape");
  EXPECT_TRUE(plug(group_, "clothInfo").elementByLogicalIndex(0).isConnected());
}

TEST_F(ClothMarking, TheBindingReadsBackWithTheForeignInfluenceDroppedAndSkinsWhereTheSkinDoes) {
  const ClothBinding binding = readClothBinding(markedCloth());
  EXPECT_EQ(binding.attachPoints, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(binding.influenceCounts, (std::vector<int32_t>{2, 1, 1, 2}));
  EXPECT_EQ(binding.boneIds, (std::vector<std::vector<int32_t>>{{0, 1}, {0}, {1}, {0, 1}}));
  // The helper's 0.4 is gone and the root's 0.6 carries the whole point; the other weights are
  // kept as the skin holds them.
  EXPECT_EQ(binding.weights, (std::vector<std::vector<float>>{{0.5f, 0.5f}, {1.0f}, {0.999995f}, {0.25f, 0.75f}}));
  ASSERT_EQ(binding.bindPoints.length(), 4u);
  for (unsigned j = 0; j < 4; ++j) expectPointNear(binding.bindPoints[j], capePoint(j + 1), "bind point");
  ASSERT_EQ(binding.matrixCount, 2);
  ASSERT_EQ(binding.preMatrices.length(), 2u);
  expectClothMatrixNear(binding.preMatrices[0], rootWorld().inverse(), "root");
  expectClothMatrixNear(binding.preMatrices[1], spineWorld().inverse(), "spine");

  // At the bind pose every point stays where it was bound.
  MMatrixArray bones;
  bones.append(worldMatrix(root_));
  bones.append(worldMatrix(spine_));
  for (unsigned j = 0; j < 4; ++j) expectPointNear(skinnedAttachPoint(binding, j, bones), capePoint(j + 1), "bind pose");

  // Turned and moved, the points whose influences are all bones go where the host's skin takes
  // the plane's vertices.
  plug(spine_, "rotateX").setValue(0.4);
  MFnTransform(root_).setTranslation(MVector(0.5, 5, -1), MSpace::kTransform);
  bones[0] = worldMatrix(root_);
  bones[1] = worldMatrix(spine_);
  MPointArray skinned;
  MFnMesh(MFnDagNode(named("cape")).child(0)).getPoints(skinned, MSpace::kObject);
  const MMatrix planeWorld = worldMatrix(named("cape"));
  for (unsigned j : {0u, 2u, 3u}) {
    const MPoint expected = skinned[binding.attachPoints[j]] * planeWorld;
    expectPointNear(skinnedAttachPoint(binding, j, bones), expected, "moved point " + std::to_string(j));
  }
}

TEST_F(ClothMarking, MarkingTwiceLinksASecondClothNodeToTheNextFreeElement) {
  markedCloth();
  run("select -r cape.vtx[0]; HrdCreateClothCmd;");
  EXPECT_EQ(countClothNodes(), 2);
  MPlugArray sources;
  plug(group_, "clothInfo").elementByLogicalIndex(1).connectedTo(sources, true, false);
  ASSERT_EQ(sources.length(), 1u);
  EXPECT_EQ(mhost::str(MFnDependencyNode(sources[0].node()).name()), "HrdCloth2");
  // The agent type wears one cloth mesh, bound by the first node.
  MObjectArray nodes, meshes;
  collectAgentTypeCloth(group_, &nodes, &meshes);
  ASSERT_EQ(meshes.length(), 1u);
  ASSERT_EQ(nodes.length(), 1u);
  EXPECT_EQ(mhost::str(MFnDependencyNode(meshes[0]).name()), "capeShape");
  EXPECT_EQ(clothMeshOf(nodes[0]), meshes[0]);
}

TEST_F(ClothMarking, VertexIndicesBeyondSixteenBitsKeepTheirValue) {
  run("polyPlane -w 10 -h 10 -sx 200 -sy 200 -n sail;");  // 201 x 201 vertices
  std::string error;
  ASSERT_TRUE(mhost::makeSkinCluster(mhost::nodeOf(named("sail")), {mhost::nodeOf(root_)},
                                     std::vector<std::vector<double>>(201 * 201, {1.0}), "", &error));
  run("select -r sail.vtx[40000] sail.vtx[5];");
  run("HrdCreateClothCmd;");
  const ClothBinding binding = readClothBinding(named("HrdCloth1"));
  EXPECT_EQ(binding.attachPoints, (std::vector<int32_t>{5, 40000}));
  ASSERT_EQ(binding.bindPoints.length(), 2u);
  expectPointNear(binding.bindPoints[1], MPoint(-4.95, 0, -4.95), "vertex 40000: row 199, column 1");
}

struct ClothRefusal {
  const char* setUp;  // MEL run before the command
  const char* error;
};

TEST_F(ClothMarking, RefusalsLeaveTheSceneUntouched) {
  // A plane without skin, one skinned only to the helper, one skinned to a joint of a group whose
  // original agent holds no joint.
  run("polyPlane -sx 1 -sy 1 -n bare; polyPlane -sx 1 -sy 1 -n flag; polyPlane -sx 1 -sy 1 -n banner;");
  const MObject empty = dag("HrdAgentGroup", "Agent_empty", named("Throng_Contents"));
  dag("transform", "OriginalAgent_empty", empty);
  const MObject setup = dag("joint", "setup_joint", dag("transform", "Setup_empty", empty));
  std::string error;
  ASSERT_TRUE(mhost::makeSkinCluster(mhost::nodeOf(named("flag")), {mhost::nodeOf(helper_)},
                                     std::vector<std::vector<double>>(4, {1.0}), "", &error));
  ASSERT_TRUE(mhost::makeSkinCluster(mhost::nodeOf(named("banner")), {mhost::nodeOf(setup)},
                                     std::vector<std::vector<double>>(4, {1.0}), "", &error));

  const char* const kPoints = "Firstly select cloth points (the cloth need bind to original agent)";
  const ClothRefusal cases[] = {
      {"select -cl;", kPoints},
      {"select -r cape;", kPoints},
      {"select -r cape.f[0];", kPoints},
      {"select -r cape.vtx[1] root_c;", kPoints},
      {"select -r cape.vtx[1] bare.vtx[0];", kPoints},
      {"select -r bare.vtx[0];", "Please select a mesh with skinCluster."},
      {"select -r flag.vtx[0];", "You cloth your select need skin to the Original Agent."},
      {"select -r banner.vtx[0];", "No found any joints in Original Agent"},
  };
  for (const ClothRefusal& c : cases) {
    mhost::clearLog();
    run(c.setUp);
    EXPECT_EQ(run("HrdCreateClothCmd;").kind, mhost::ScriptResult::None) << c.setUp;
    EXPECT_EQ(errors(), Lines{c.error}) << c.setUp;
    EXPECT_TRUE(infos().empty()) << c.setUp;
    EXPECT_EQ(countClothNodes(), 0) << c.setUp;
  }
}

// The cloth tail of a pose fetch: the agent's simulated cloth positions in the cloth mesh's
// object space; and a match writes them into the mesh.
class AgentCloth : public ClothMarking {
 protected:
  void SetUp() override {
    ClothMarking::SetUp();
    agentCacheServices().matchOriginalAgent = matchOriginalAgent;
    fetchModeFlag = 0;
    fetchNoHeaderFlag = 0;
    markedCloth();
    run("setAttr cape.translate 0 0 1;");
    agent_ = &agentOf(makeAgent(7));
    agent_->skeleton() = throng::testing::buildSkeleton({{"root", -1, MVector(0, 5, 0), MVector(0, 0, 0)},
                                                        {"spine", 0, MVector(0, 3, 0), MVector(0, 0, 0)}});
  }
  void TearDown() override {
    fetchModeFlag = 0;
    ClothMarking::TearDown();
  }

  // One cloth buffer: the plane's vertices one unit below where they are bound, in the world.
  void simulateCloth() {
    AgentClothBuffers& cloth = agent_->clothBuffers();
    cloth.meshPointCounts = {9};
    cloth.meshPoints.assign(1, {});
    for (unsigned v = 0; v < 9; ++v) {
      const MPoint p = capePoint(v);
      for (double value : {p.x, p.y - 1, p.z}) cloth.meshPoints[0].push_back(static_cast<float>(value));
    }
  }

  // Those points in the plane's object space, its transform being moved by (0, 0, 1).
  static std::vector<double> loweredPlane() {
    std::vector<double> values;
    for (unsigned v = 0; v < 9; ++v) {
      const MPoint p = capePoint(v);
      for (double value : {p.x, p.y - 1, p.z - 1}) values.push_back(value);
    }
    return values;
  }

  std::vector<double> fetchTail() {
    fetchModeFlag = 1;
    run("select -r agent7;");
    const mhost::ScriptResult result = run("HrdAgentMatchCmd -mm 2;");
    // id, type, two joint blocks of ten values, then the tail.
    EXPECT_GE(result.doubles.size(), 22u);
    return std::vector<double>(result.doubles.begin() + std::min<size_t>(22, result.doubles.size()), result.doubles.end());
  }

  HrdAgent* agent_ = nullptr;
};

TEST_F(AgentCloth, AFetchEndsWithTheClothInTheMeshsObjectSpace) {
  EXPECT_EQ(fetchTail(), std::vector<double>{0});  // no cloth buffers: a single 0
  simulateCloth();
  std::vector<double> expected = {1, 9};
  for (double v : loweredPlane()) expected.push_back(v);
  const std::vector<double> tail = fetchTail();
  ASSERT_EQ(tail.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(tail[i], expected[i], 1e-5) << i;
  EXPECT_EQ(fetchModeFlag, 0);
}

TEST_F(AgentCloth, AMatchMovesTheClothMeshToTheSimulatedPoints) {
  simulateCloth();
  plug(named("skinCluster1"), "envelope").setValue(0.0f);  // as placement leaves it
  run("select -r agent7; HrdAgentMatchCmd -mm 1;");
  MPointArray points;
  MFnMesh(MFnDagNode(named("cape")).child(0)).getPoints(points, MSpace::kObject);
  const std::vector<double> expected = loweredPlane();
  ASSERT_EQ(points.length(), 9u);
  for (unsigned v = 0; v < 9; ++v)
    expectPointNear(points[v], MPoint(expected[3 * v], expected[3 * v + 1], expected[3 * v + 2]), "vertex");
}

}  // namespace
