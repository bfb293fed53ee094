// The formation node: targets from a lattice (in lattice order) or a mesh, in world space, through
// the two messages and the mailbox; a curve or no source; and its drawing.

#include "world/FormationNode.h"

#include <maya/MFloatPointArray.h>
#include <maya/MFnLattice.h>
#include <maya/MFnTransform.h>
#include <maya/MVector.h>
#include <mayahost/LatticeGeometry.h>
#include <mayahost/Strings.h>

#include "WorldFixture.h"

namespace {

using namespace throng;
using namespace worldtest;

class FormationNode : public WorldTest {
 protected:
  // A 2 x 3 x 4 lattice moved by (10, 0, 0), feeding the formation.
  MObject latticeFormation() {
    MFnLattice lattice;
    MObject transform = lattice.create(2, 3, 4);
    MFnTransform(transform).setTranslation(MVector(10, 0, 0), MSpace::kTransform);
    lattice_ = lattice.object();
    const MObject formation = create("HrdFormation", "formation");
    connect(lattice_, "visibility", formation, "inEntity");
    return formation;
  }
  static void expectPoint(const MFloatPoint& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-5f);
    EXPECT_NEAR(p.y, y, 1e-5f);
    EXPECT_NEAR(p.z, z, 1e-5f);
  }
  MObject lattice_;
};

TEST_F(FormationNode, LatticeTwoByThreeByFourGivesTwentyFourOrderedWorldTargets) {
  const MObject formation = latticeFormation();
  MFloatPointArray targets;
  readFormationTargets(formation, &targets);
  ASSERT_EQ(targets.length(), 24u);
  // s along x, t along y, u along z of the lattice, u fastest; the lattice sits at x = 10.
  expectPoint(targets[0], 9.5f, -0.5f, -0.5f);
  expectPoint(targets[1], 9.5f, -0.5f, -0.5f + 1.0f / 3);
  expectPoint(targets[2], 9.5f, -0.5f, -0.5f + 2.0f / 3);
  expectPoint(targets[3], 9.5f, -0.5f, 0.5f);
  expectPoint(targets[4], 9.5f, 0.0f, -0.5f);
  expectPoint(targets[12], 10.5f, -0.5f, -0.5f);
  expectPoint(targets[23], 10.5f, 0.5f, 0.5f);
  // A moved lattice point moves its target.
  MFnLattice(lattice_).point(0, 0, 1) = MPoint(3, 3, 3);
  readFormationTargets(formation, &targets);
  expectPoint(targets[1], 13.0f, 3.0f, 3.0f);
}

TEST_F(FormationNode, MeshVerticesInOrderFollowTheMesh) {
  mhost::PolyPlaneOptions plane;
  plane.subdivisionsX = 2;
  plane.subdivisionsY = 1;
  mhost::NodePtr mesh = mhost::makePolyPlane("ground", plane);
  const MObject shape = mhost::objectHandle(mhost::meshShapeOf(mesh.get())->shared_from_this());
  const MObject formation = create("HrdFormation", "formation");
  connect(shape, "visibility", formation, "inEntity");
  MFloatPointArray before;
  readFormationTargets(formation, &before);
  const std::vector<MPoint>& vertices = mhost::meshOutput(mhost::meshShapeOf(mesh.get()))->geometry().points();
  ASSERT_EQ(before.length(), vertices.size());
  for (unsigned i = 0; i < before.length(); ++i) expectPoint(before[i], vertices[i].x, vertices[i].y, vertices[i].z);

  MFnTransform(mhost::objectHandle(mesh)).setTranslation(MVector(10, 0, 0), MSpace::kTransform);
  MFloatPointArray after;
  readFormationTargets(formation, &after);
  ASSERT_EQ(after.length(), before.length());
  for (unsigned i = 0; i < after.length(); ++i) expectPoint(after[i], before[i].x + 10, before[i].y, before[i].z);
}

TEST_F(FormationNode, WithoutASourceTheTargetsStayAsTheyWere) {
  // A new node answers with nothing.
  const MObject lonely = create("HrdFormation", "lonely");
  MFloatPointArray targets;
  targets.append(MFloatPoint(1, 2, 3));
  readFormationTargets(lonely, &targets);
  EXPECT_EQ(targets.length(), 0u);

  // A curve first on the way upstream ends the walk with no targets, though a mesh lies beyond.
  mhost::NodePtr mesh = mhost::makePolyPlane("ground");
  const MObject meshShape = mhost::objectHandle(mhost::meshShapeOf(mesh.get())->shared_from_this());
  const MObject line = curve("line", {MPoint(0, 0, 0), MPoint(1, 0, 0)}, {0, 1});
  const MObject viaCurve = create("HrdFormation", "viaCurve");
  connect(meshShape, "visibility", line, "visibility");
  connect(line, "visibility", viaCurve, "inEntity");
  readFormationTargets(viaCurve, &targets);
  EXPECT_EQ(targets.length(), 0u);

  // Disconnecting the source keeps the last targets.
  const MObject formation = latticeFormation();
  readFormationTargets(formation, &targets);
  ASSERT_EQ(targets.length(), 24u);
  mel("disconnectAttr " + mhost::str(MFnDependencyNode(lattice_).name()) + ".visibility formation.inEntity;");
  readFormationTargets(formation, &targets);
  EXPECT_EQ(targets.length(), 24u);
}

TEST_F(FormationNode, AFetchWithoutASenderAnswersNothing) {
  const MObject formation = latticeFormation();
  // A script reading the message finds no mailbox and nothing happens.
  EXPECT_FALSE(plug(formation, "_FetchDataMsg").asBool());
  EXPECT_EQ(static_cast<HrdFormation*>(MFnDependencyNode(formation).userNode())->targetPoints().length(), 0u);
  plug(formation, "_GetDataMsg").asBool();
  EXPECT_EQ(static_cast<HrdFormation*>(MFnDependencyNode(formation).userNode())->targetPoints().length(), 24u);
}

TEST_F(FormationNode, DrawsTargetsWithTheirIndices) {
  MFnLattice lattice;
  MObject transform = lattice.create(2, 2, 2);
  MFnTransform(transform).setScale(std::array<double, 3>{8, 8, 8}.data());
  const MObject formation = create("HrdFormation", "formation");
  connect(lattice.object(), "visibility", formation, "inEntity");
  lookDown(20.0);
  const Rgb targetColour = bytesOf({0.5f, 0.9f, 1.0f});
  plug(formation, "showDigi").setValue(false);
  const mhost::Picture points = grab();
  for (const MPoint& p : {MPoint(-4, 4, -4), MPoint(4, 4, 4), MPoint(-4, 4, 4)})
    EXPECT_TRUE(colourNear(points, p, targetColour, 1));
  const int pointPixels = drawnPixels(points);
  plug(formation, "showDigi").setValue(true);
  const mhost::Picture labelled = grab();
  EXPECT_GT(drawnPixels(labelled), pointPixels + 8 * 10);
  // The labels lie in the ground plane to the left of their points.
  EXPECT_TRUE(colourNear(labelled, MPoint(-4 - 1.0, 4, -4 - 1.5), targetColour, 6));
}

}  // namespace
