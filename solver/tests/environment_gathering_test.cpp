// The environment gathering over a scene that holds one node of every kind the sensors read (and
// a few that must add nothing): the context's lists after the step's environment walk, value by
// value, and that the lists of each kind stay parallel.

#include "agent/SimulationContext.h"
#include "solver/EnvironmentGathering.h"

#include <maya/MAnimControl.h>
#include <maya/MFnLattice.h>
#include <maya/MFnParticleSystem.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MTime.h>
#include <mayahost/Geometry.h>

#include "SolverFixture.h"

#include <cmath>

namespace {

using namespace throng;
using namespace solvertest;

MObject curveShape(const char* name, const std::vector<MPoint>& cvs) {
  std::string error;
  mhost::NodePtr top = mhost::makeCurve(name, cvs, {0, 1, 2}, 1, 1, &error);
  EXPECT_TRUE(top) << error;
  return top ? mhost::objectHandle(mhost::curveShapeOf(top.get())->shared_from_this()) : MObject();
}

MObjectArray everyNode() {
  MObjectArray nodes;
  for (MItDependencyNodes it; !it.isDone(); it.next()) nodes.append(it.item());
  return nodes;
}

void expectMatrix(const MMatrix& actual, const MMatrix& expected) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[r][c], expected[r][c], 1e-9) << r << "," << c;
}

MMatrix translation(double x, double y, double z) {
  MMatrix m;
  m[3][0] = x;
  m[3][1] = y;
  m[3][2] = z;
  return m;
}

class EnvironmentGathering : public SolverTest {
 protected:
  void SetUp() override {
    SolverTest::SetUp();
    {
      FrameDriverHold hold;
      ASSERT_TRUE(mhost::changeTime(MTime(30, MTime::uiUnit())));
    }
    curveShape("roadOut", {MPoint(0, 0, 0), MPoint(0, 0, 5), MPoint(0, 0, 10)});
    curveShape("pathIn", {MPoint(0, 0, 0), MPoint(5, 0, 0), MPoint(10, 0, 0)});
    mel("group -em -n roadT; createNode HrdRoad -n road -p roadT;\n"
        "connectAttr roadOutShape.worldSpace[0] road.outCurve;\n"
        "setAttr road.flowVis 0; setAttr road.roadVis 1; setAttr road.flowWidth 4; setAttr road.flowOrient 30;\n"
        "setAttr road.flowEdge 0.4; setAttr road.roadWidth 3; setAttr road.roadID 7;\n"
        "group -em -n idleRoadT; createNode HrdRoad -n idleRoad -p idleRoadT;\n"
        "setAttr pathIn.translate 1 2 3;\n"
        "group -em -n pathT; createNode HrdPath -n path -p pathT;\n"
        "connectAttr pathInShape.worldSpace[0] path.inCurve;\n"
        "setAttr path.flowWidth 2; setAttr path.flowOrient -45; setAttr path.flowEdge 0.1; setAttr path.roadID 2;\n"
        "polyPlane -n ground -w 20 -h 20;\n"
        "createNode HrdTerrain -n terrain; connectAttr groundShape.outMesh terrain.terrain;\n"
        "group -em -n boundT; setAttr boundT.translate 4 0 0; setAttr boundT.scale 2 2 2;\n"
        "createNode HrdBound -n bound -p boundT; setAttr bound.boundID 3; setAttr bound.boundType 1;\n"
        "group -em -n spotT; setAttr spotT.translate 0 1 9; createNode HrdSpot -n spot -p spotT;\n"
        "setAttr spot.spotID 5;\n"
        "group -em -n fieldSpotT; createNode HrdSpot -n fieldSpot -p fieldSpotT; setAttr fieldSpot.feelMode 2;\n"
        "createNode HrdSpace -n hall;\n"
        "group -em -n windT -p hall; setAttr windT.rotateY 90; createNode HrdWind -n wind -p windT;\n"
        "setAttr wind.windMag 30; setAttr wind.windNoise 30; setAttr wind.windFreq 0;\n"
        "polyCube -n block; setAttr block.translate 0 0 -6;\n"
        "group -em -n zoneT; createNode HrdZone -n zone -p zoneT; connectAttr blockShape.outMesh zone.zoneGeo;\n"
        "setAttr zone.zoneID 6; setAttr zone.autoRepelDistance 2;\n"
        "group -em -n emptyZoneT; createNode HrdZone -n emptyZone -p emptyZoneT;\n"
        "setAttr emptyZone.autoRepelDistance 5;\n"
        "createNode uniformField -n gust; createNode fluidShape -n smoke;\n"
        "group -em -n crossT; setAttr crossT.translate 10 0 0; createNode HrdCrossroad -n cross -p crossT;\n"
        "setAttr cross.radius 10; setAttr cross.trafficID 4; setAttr cross.lightChangeFrame 20;\n"
        "createNode HrdGeoVisInfo -n visibility;\n"
        "createNode HrdRBDEmitter -n emitter;\n"
        "group -em -n placeT; createNode HrdPlace -n placeShape -p placeT;\n"
        "polyCube -n target; setAttr target.translate 3 4 5;\n");
    MFnParticleSystem dust;
    dust.create();
    dust.emit(MPoint(1, 0, 1));
    dust.emit(MPoint(2, 0, 2));
    dust_ = dust.object();
    MFnParticleSystem spray;
    spray.create();
    spray.emit(MPoint(5, 5, 5));
    mel("connectAttr " + std::string(MFnDependencyNode(dust_).name().asChar()) + ".visibility placeShape.visibility;\n"
        "connectAttr " + std::string(MFnDependencyNode(spray.object()).name().asChar()) + ".visibility gust.visibility;");
    gBombNumbers = {1, 2, 3, 0.5, 4, 5, 6, 1.5, 7, 8};
  }
  MObject dust_;
};

TEST_F(EnvironmentGathering, OneNodeOfEveryKind) {
  SimulationContext c;
  const EnvironmentWalk walk = gatherEnvironment(&c, everyNode());

  ASSERT_EQ(c.roadCurves.length(), 1u) << "a road without an output curve adds nothing";
  EXPECT_EQ(c.roadCurves[0], named("roadOutShape"));
  EXPECT_EQ(c.roadFlowVisible[0], 0);
  EXPECT_EQ(c.roadVisible[0], 1);
  EXPECT_FLOAT_EQ(c.roadFlowWidths[0], 4.0f);
  EXPECT_FLOAT_EQ(c.roadFlowOrients[0], 30.0f * 0.01745f);
  EXPECT_FLOAT_EQ(c.roadFlowEdges[0], 0.4f);
  EXPECT_FLOAT_EQ(c.roadWidths[0], 3.0f);
  EXPECT_EQ(c.roadIds[0], 7);
  expectMatrix(c.roadInverseMatrices[0], MMatrix());
  for (unsigned n : {c.roadSpaces.length(), c.roadInverseMatrices.length(), c.roadFlowVisible.length(), c.roadVisible.length(),
                     c.roadFlowWidths.length(), c.roadFlowOrients.length(), c.roadFlowEdges.length(),
                     c.roadWidths.length(), c.roadIds.length()})
    EXPECT_EQ(n, 1u);
  EXPECT_TRUE(c.roadSpaces[0].isNull());

  ASSERT_EQ(c.pathCurves.length(), 1u);
  EXPECT_FLOAT_EQ(c.pathFlowWidths[0], 2.0f);
  EXPECT_FLOAT_EQ(c.pathFlowOrients[0], -45.0f * 0.01745f);
  EXPECT_FLOAT_EQ(c.pathFlowEdges[0], 0.1f);
  EXPECT_EQ(c.pathIds[0], 2);
  expectMatrix(c.pathInverseMatrices[0], translation(-1, -2, -3));

  ASSERT_EQ(c.terrainMeshes.length(), 1u);
  EXPECT_EQ(c.terrainMeshes[0], named("groundShape"));
  ASSERT_EQ(c.terrainIntersectors.size(), 1u);
  EXPECT_EQ(c.terrainAccelParams.size(), 1u);
  MPointOnMesh closest;
  ASSERT_TRUE(c.terrainIntersectors[0]->getClosestPoint(MPoint(1, 5, 2), closest));
  EXPECT_NEAR(MPoint(closest.getPoint()).y, 0.0, 1e-6) << "the intersector answers on the ground mesh";

  ASSERT_EQ(c.boundIds.length(), 1u);
  EXPECT_EQ(c.boundIds[0], 3);
  EXPECT_EQ(c.boundTypes[0], 1);
  MMatrix boundInverse = translation(-2, 0, 0);
  for (int i = 0; i < 3; ++i) boundInverse[i][i] = 0.5;
  expectMatrix(c.boundInverseMatrices[0], boundInverse);

  ASSERT_EQ(c.spotIds.length(), 1u) << "a spot that only pushes is not sensed";
  EXPECT_EQ(c.spotIds[0], 5);
  EXPECT_EQ(c.spotPositions[0], MFloatPoint(0, 1, 9, 1));

  ASSERT_EQ(c.windStrengths.length(), 1u);
  EXPECT_FLOAT_EQ(c.windStrengths[0], 60.0f);
  EXPECT_NEAR(c.windDirections[0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(c.windDirections[0].z, 0.0f, 1e-6f);
  EXPECT_EQ(c.windSpaces[0], named("hall"));

  ASSERT_EQ(c.zoneMeshes.length(), 1u) << "a zone without a mesh adds nothing, its repel distance included";
  EXPECT_EQ(c.zoneIds[0], 6);
  expectMatrix(c.zoneMatrices[0], translation(0, 0, -6));
  expectMatrix(c.zoneInverseMatrices[0], translation(0, 0, 6));
  EXPECT_EQ(c.zoneSpaces.length(), 1u);
  ASSERT_EQ(c.zoneRepelDistances.length(), 1u);
  EXPECT_FLOAT_EQ(c.zoneRepelDistances[0], 2.0f);
  EXPECT_EQ(c.zoneIntersectors.size(), 1u);
  EXPECT_TRUE(walk.zoneRepel);

  ASSERT_EQ(c.fieldNodes.length(), 1u);
  EXPECT_EQ(c.fieldNodes[0], named("gust"));
  ASSERT_EQ(c.fluidNodes.length(), 1u);
  EXPECT_EQ(c.fluidNodes[0], named("smoke"));

  ASSERT_EQ(c.crossroadNodes.length(), 1u);
  EXPECT_EQ(c.crossroadPositions[0], MFloatPoint(10, 0, 0, 1));
  EXPECT_EQ(c.crossroadIds[0], 4);
  const float radii[5] = {10, 15, 225, 12, 144};
  ASSERT_EQ(c.crossroadRadii.length(), 5u);
  for (unsigned i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(c.crossroadRadii[i], radii[i]);
  ASSERT_EQ(c.crossroadSocketModes.length(), 2u);
  EXPECT_EQ(c.crossroadSocketModes[0], 4);
  EXPECT_EQ(c.crossroadSocketModes[1], 0);
  ASSERT_EQ(c.crossroadSockets.length(), 5u);
  EXPECT_FLOAT_EQ(c.crossroadSockets[1], 90.0f * 0.01745f);
  EXPECT_FLOAT_EQ(c.crossroadSockets[4], 10.0f * 0.01745f);
  ASSERT_EQ(c.crossroadLightPhases.length(), 1u);
  EXPECT_EQ(c.crossroadLightPhases[0], 1) << "frame 30 in periods of 20 frames: phase 1";
  expectMatrix(c.crossroadInverseMatrices[0], translation(-10, 0, 0));

  ASSERT_EQ(walk.geoVisInfoNodes.length(), 1u);
  EXPECT_EQ(walk.geoVisInfoNodes[0], named("visibility"));

  ASSERT_EQ(c.particleShapes.length(), 1u) << "a particle shape that feeds only a field is not gathered";
  EXPECT_EQ(c.particleShapes[0], dust_);
  ASSERT_EQ(c.particlePositions.size(), 1u);
  ASSERT_EQ(c.particlePositions[0].length(), 2u);
  EXPECT_EQ(c.particlePositions[0][1], MVector(2, 0, 2));

  ASSERT_EQ(c.bombPositions.length(), 2u) << "a trailing incomplete group is ignored";
  EXPECT_EQ(c.bombPositions[1], MFloatPoint(4, 5, 6, 1));
  EXPECT_FLOAT_EQ(c.bombValues[0], 0.5f);
  EXPECT_FLOAT_EQ(c.bombValues[1], 1.5f);

  EXPECT_EQ(c.formationNodes.length(), 0u);
  EXPECT_TRUE(c.formationTargets.empty());
}

TEST_F(EnvironmentGathering, FormationTargetsAreFetchedOncePerContext) {
  MFnLattice lattice;
  lattice.create(2, 2, 2);
  mel("group -em -n formationT; createNode HrdFormation -n formation -p formationT;\n"
      "connectAttr " + std::string(lattice.name().asChar()) + ".visibility formation.inEntity;");
  SimulationContext c;
  gatherEnvironment(&c, everyNode());
  ASSERT_EQ(c.formationNodes.length(), 1u);
  EXPECT_EQ(c.formationNodes[0], named("formation"));
  EXPECT_EQ(c.formationSpaces.length(), 1u);
  ASSERT_EQ(c.formationTargets.size(), 1u);
  ASSERT_EQ(c.formationTargets[0].length(), 8u);
  EXPECT_EQ(c.formationTargets[0][0], MFloatPoint(-0.5f, -0.5f, -0.5f));
  // A second fetch in the same context keeps what the first one got.
  lattice.point(0, 0, 0) = MPoint(3, 3, 3);
  fetchFormationTargets(&c);
  EXPECT_EQ(c.formationTargets[0][0], MFloatPoint(-0.5f, -0.5f, -0.5f));
  readParticlePositions(&c);
  EXPECT_EQ(c.particlePositions.size(), 1u);
}

TEST_F(EnvironmentGathering, AimTargetsByPartialPathName) {
  SimulationContext c;
  MStringArray names;
  names.append("targetShape");
  names.append("nothing");
  loadAimTargets(&c, names);
  ASSERT_EQ(c.aimTargetNames.length(), 1u);
  EXPECT_EQ(c.aimTargetNames[0], MString("targetShape"));
  EXPECT_EQ(c.aimTargetNodes[0], named("targetShape"));
  expectMatrix(c.aimTargetMatrices[0], translation(3, 4, 5));
}

}  // namespace
