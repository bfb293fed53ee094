// The run-program procedural against the host's own skinning. The plug-in, loaded into this test
// process as the host loads it, writes the asset files of a leg rig bound in its rest pose
// (HrdRMPPExportCmd); the rig is then posed, and the render export's geometry entry of its mesh
// under deformation blur (rest pose, then the posed bones) writes the procedural request to a RIB
// file, which the renderer harness (throng-ri --dump) expands with HrdRunProgram. The skinned
// points of the two samples must lie within 1e-4 of the rest mesh and of the host skin cluster's
// deformed mesh, and the normals of faces that follow one bone must equal the host's. The same
// primitive as a dynamic-load procedural, expanded with HrdRManDSO, gives the program's points and
// normals.

#include "render/AgentAssets.h"
#include "render/ProceduralRequest.h"
#include "render/RibGeometryEntry.h"
#include "render/tests/RenderFixture.h"

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MObjectArray.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <maya/MVector.h>

#include <ProgramRuns.h>
#include <gtest/gtest.h>
#include <rihost/RibReader.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A leg of three joints (hips, knee, ankle) up the y axis, and a box around it of four rows of
// faces, skinned to them: rows below the knee follow the hips, the knee's row is shared, the rows
// above follow the knee and the ankle.
const char* const kLegRig = R"(
createNode HrdGlobal -n throngGlobal;
group -em -n Throng_Contents;
createNode HrdAgentGroup -n Agent_leg -p Throng_Contents;
setAttr Agent_leg.tempTypeId 0;
group -em -n OriginalAgent_leg -p Agent_leg;
select -cl;
joint -n hips -p 0 -2 0;
joint -n knee -p 0 0 0;
joint -n ankle -p 0 2 0;
parent hips OriginalAgent_leg;
group -em -n Geometry_leg -p Agent_leg;
polyCube -n shin -w 1 -h 4 -d 1 -sy 4;
parent shin Geometry_leg;
skinCluster -n shinSkin hips knee ankle shin;
)";

class SkinClusterMatch : public rendertest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    out_ = fs::path(throngtest::freshTempPath("", "out"));
    fs::remove_all(out_);
  }
  void TearDown() override {
    fs::remove_all(out_);
    RenderTest::TearDown();
  }

  fs::path out_;
  std::string legAssets_;
};

// The polygon meshes that the renderer harness expands from a RIB file (its summary line must
// contain `summary`).
std::vector<rihost::RibRequest> harnessPolygons(const fs::path& rib, const fs::path& dump, const std::string& summary) {
  std::string printed;
  EXPECT_EQ(throngtest::runCommand(throngtest::buildProgram("throng-ri") + " " + rib.string() + " --dump " +
                                       dump.string(),
                                   &printed),
            0)
      << printed;
  EXPECT_NE(printed.find(summary), std::string::npos) << printed;
  rihost::RiRecorder expanded;
  rihost::RibReader reader(expanded);
  EXPECT_TRUE(reader.parseFile(dump.string()));
  std::vector<rihost::RibRequest> polygons;
  for (const rihost::RibRequest& r : expanded.calls()) {
    if (r.name == "PointsGeneralPolygons") polygons.push_back(r);
  }
  return polygons;
}

// The face-vertex normals of a mesh in face order, three values each, and the vertex of each.
void hostFaceVertexNormals(const MFnMesh& mesh, std::vector<double>* normals, std::vector<int>* vertices) {
  for (int f = 0; f < mesh.numPolygons(); ++f) {
    MIntArray ids;
    mesh.getPolygonVertices(f, ids);
    for (unsigned k = 0; k < ids.length(); ++k) {
      MVector n;
      mesh.getFaceVertexNormal(f, ids[k], n);
      normals->insert(normals->end(), {n.x, n.y, n.z});
      vertices->push_back(ids[k]);
    }
  }
}

// One sample of the leg's render mesh as the frame writer adds it: the pose text of the bones'
// world matrices as they stand, under deformation blur.
throng::GeometrySample legSample(const MObjectArray& joints, const MDagPath& shape, const std::string& assets) {
  throng::GeometrySample s;
  s.owner = shape.node();
  s.path = shape;
  s.isAgent = true;
  s.compareSamples = true;
  s.procedural = true;
  s.agentType = 0;
  s.geometryIndex = 0;
  s.programPath = (std::string(THRONG_PROCEDURALS_DIR) + "/HrdRunProgram").c_str();
  s.shutterOpen = 0.0f;
  s.shutterClose = 0.5f;
  s.assetsFolder = assets.c_str();
  std::string pose;
  for (unsigned b = 0; b < joints.length(); ++b) {
    MDagPath bone;
    MDagPath::getAPathTo(joints[b], bone);
    const MMatrix world = bone.inclusiveMatrix();
    double twelve[12];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) twelve[3 * r + c] = world[r][c];
    throng::appendBonePose(twelve, &pose);
  }
  s.pose = pose.c_str();
  return s;
}

TEST_F(SkinClusterMatch, TheProgramSkinsAsTheHostsSkinCluster) {
  mel(kLegRig);
  // The deformed shape (the skin cluster keeps the bound geometry in an intermediate shape beside it).
  const MDagPath shin = rendertest::pathOf("shinShape");
  ASSERT_TRUE(shin.hasFn(MFn::kMesh));
  MPointArray rest;
  MFnMesh(shin).getPoints(rest);
  // Weights by height: the lowest two rows follow the hips alone, the middle row is shared by hips
  // and knee, the row above follows the knee, the top row the knee and the ankle.
  std::vector<int> oneBone(rest.length(), -1);
  for (unsigned v = 0; v < rest.length(); ++v) {
    const long row = std::lround(rest[v].y);
    double w[3] = {0, 0, 0};
    if (row <= -1) {
      w[0] = 1;
      oneBone[v] = 0;
    } else if (row == 0) {
      w[0] = 0.5;
      w[1] = 0.5;
    } else if (row == 1) {
      w[1] = 1;
      oneBone[v] = 1;
    } else {
      w[1] = 0.25;
      w[2] = 0.75;
    }
    for (int j = 0; j < 3; ++j) {
      mel("setAttr shinSkin.weightList[" + std::to_string(v) + "].weights[" + std::to_string(j) + "] " +
          std::to_string(w[j]) + ";");
    }
  }
  mel("setAttr -type \"string\" throngGlobal.outputFolder \"" + out_.string() + "\";");
  ASSERT_TRUE(MGlobal::executeCommand("HrdRMPPExportCmd")) << mhost::scriptEditorText();

  // The frame writer's samples of the agent's render mesh under deformation blur: sample 0 in the
  // rest pose, sample 1 in the pose below (the hips turned about x and moved, the knee bent about
  // z, the ankle turned about y).
  MStringArray names;
  MObjectArray joints;
  throng::collectBoneList(throng::findAgentRootJoint(throngtest::named("Agent_leg")), &names, &joints);
  ASSERT_EQ(joints.length(), 3u);
  throng::RibGeometryEntry entry;
  legAssets_ = (out_ / "ProcPrimAssets").string() + "/";
  throng::addGeometrySample(&entry, legSample(joints, shin, legAssets_));
  mel("setAttr hips.translate 0.5 -1.5 0.25; setAttr hips.rotateX 20; setAttr knee.rotateZ 45; "
      "setAttr ankle.rotateY 30; setAttr ankle.rotateZ -15;");
  throng::addGeometrySample(&entry, legSample(joints, shin, legAssets_));
  ASSERT_TRUE(entry.sample1);

  MFnMesh posed(shin);
  MPointArray hostPoints;
  posed.getPoints(hostPoints);
  std::vector<double> hostNormals;
  std::vector<int> faceVertexOf;
  hostFaceVertexNormals(posed, &hostNormals, &faceVertexOf);

  const fs::path rib = out_ / "leg.rib";
  RiBegin(const_cast<RtToken>(rib.c_str()));
  RiWorldBegin();
  entry.sample1->emit();
  RiWorldEnd();
  RiEnd();
  const fs::path dump = out_ / "expanded.rib";
  const std::vector<rihost::RibRequest> polygons =
      harnessPolygons(rib, dump, "run-program 1, dynamic-load 0, archive 0; problems 0");
  ASSERT_EQ(polygons.size(), 2u) << throngtest::readFile(dump.string());
  // Sample 0 lands on the rest mesh, sample 1 on the host's deformed mesh.
  const MPointArray* expected[2] = {&rest, &hostPoints};
  for (std::size_t s = 0; s < 2; ++s) {
    const rihost::RibParam* p = polygons[s].param("P");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->value.floats.size(), 3 * hostPoints.length());
    for (unsigned v = 0; v < hostPoints.length(); ++v) {
      const MPoint& h = (*expected[s])[v];
      EXPECT_NEAR(p->value.floats[3 * v], h.x, 1e-4) << "sample " << s << " vertex " << v;
      EXPECT_NEAR(p->value.floats[3 * v + 1], h.y, 1e-4) << "sample " << s << " vertex " << v;
      EXPECT_NEAR(p->value.floats[3 * v + 2], h.z, 1e-4) << "sample " << s << " vertex " << v;
    }
  }
  const rihost::RibParam* n = polygons[1].param("N");
  ASSERT_NE(n, nullptr);
  // The posed rig really moved the mesh.
  EXPECT_GT(std::fabs(hostPoints[0].x - rest[0].x) + std::fabs(hostPoints[0].y - rest[0].y), 0.1);

  // Faces whose vertices all follow one and the same bone turn rigidly with it.
  ASSERT_EQ(n->value.floats.size(), hostNormals.size());
  int compared = 0;
  std::size_t at = 0;
  for (int f = 0; f < posed.numPolygons(); ++f) {
    MIntArray ids;
    posed.getPolygonVertices(f, ids);
    bool rigid = true;
    for (unsigned k = 0; k < ids.length(); ++k) rigid = rigid && oneBone[ids[k]] >= 0 && oneBone[ids[k]] == oneBone[ids[0]];
    for (unsigned k = 0; k < ids.length(); ++k, ++at) {
      if (!rigid) continue;
      for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(n->value.floats[3 * at + c], hostNormals[3 * at + c], 1e-4) << f;
      ++compared;
    }
  }
  EXPECT_GE(compared, 8);

  // The same primitive for the dynamic-load library: the renderer harness loads HrdRManDSO, whose
  // points and normals of both samples equal the program's.
  std::string ribText = throngtest::readFile(rib.string());
  const std::string programPath = std::string(THRONG_PROCEDURALS_DIR) + "/HrdRunProgram";
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\"RunProgram\"", "\"DynamicLoad\""},
                                 {programPath, std::string(THRONG_PROCEDURALS_DIR) + "/HrdRManDSO.so"}}) {
    const std::size_t at = ribText.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ribText.replace(at, from.size(), to);
  }
  const fs::path dsoRib = out_ / "leg-dso.rib";
  const fs::path dsoDump = out_ / "expanded-dso.rib";
  std::ofstream(dsoRib, std::ios::binary) << ribText;
  const std::vector<rihost::RibRequest> dsoPolygons =
      harnessPolygons(dsoRib, dsoDump, "run-program 0, dynamic-load 1, archive 0; problems 0");
  ASSERT_EQ(dsoPolygons.size(), 2u) << throngtest::readFile(dsoDump.string());
  for (std::size_t s = 0; s < 2; ++s) {
    for (const char* name : {"P", "N", "st"}) {
      const rihost::RibParam* got = dsoPolygons[s].param(name);
      const rihost::RibParam* want = polygons[s].param(name);
      ASSERT_NE(got, nullptr) << name;
      ASSERT_NE(want, nullptr) << name;
      ASSERT_EQ(got->value.floats.size(), want->value.floats.size()) << name;
      for (std::size_t i = 0; i < got->value.floats.size(); ++i)
        EXPECT_NEAR(got->value.floats[i], want->value.floats[i], 1e-5) << "sample " << s << " " << name << " " << i;
    }
  }
}

}  // namespace
