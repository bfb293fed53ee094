// Which meshes of a geometry group one agent gets: mesh transforms, single groups walked breadth
// first, variant groups drawn by agent id and part index, intermediate shapes never.

#include "cache/RenderMeshes.h"
#include "core/Random.h"

#include <maya/MFnDagNode.h>
#include <mayahost/Scene.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class RenderMeshSelection : public ::testing::Test {
 protected:
  void SetUp() override { mhost::Scene::current().newScene(); }
  void TearDown() override { mhost::Scene::current().newScene(); }

  static MObject node(const char* type, const std::string& name, const MObject& parent) {
    return MFnDagNode().create(type, name.c_str(), parent);
  }
  static MObject group(const std::string& name, const MObject& parent) { return node("transform", name, parent); }
  static MObject mesh(const std::string& name, const MObject& parent, bool intermediate = false) {
    const MObject shape = node("mesh", name, parent);
    if (intermediate) MFnDagNode(shape).setIntermediateObject(true);
    return shape;
  }
  static MDagPath pathTo(const MObject& o) {
    MDagPath path;
    MDagPath::getAPathTo(o, path);
    return path;
  }
  static Names names(const MDagPathArray& meshes) {
    Names out;
    for (unsigned int i = 0; i < meshes.length(); ++i) out.emplace_back(meshes[i].partialPathName().asChar());
    return out;
  }
  // The variant the draw gives, written out from its definition: seeded by the agent id, at
  // partIndex * 1.23 + 19.216869354248047 rounded to a float, in [0, count), truncated.
  static int expectedVariant(int agentId, int partIndex, unsigned int count) {
    float low = 0.0f, high = static_cast<float>(count);
    const float x = static_cast<float>(partIndex * 1.23 + 19.216869354248047);
    return static_cast<int>(throng::seededRandomInRange(static_cast<std::uint32_t>(agentId), x, &low, &high));
  }
};

// Geometry_man | A (mesh transform: intermediate shape first, then the real one)
//              | B | inner | b1Shape, deeper | b2Shape, and b0Shape directly under inner's sibling level
//              | C | v0 | v0Shape, v1 | v1Shape, v2 (empty)
//              | looseShape (a mesh directly under the geometry node)
TEST_F(RenderMeshSelection, PartsGiveTheirMeshesInOrderAndVariantsFollowTheDraw) {
  const MObject contents = group("Agent_man", MObject::kNullObj);
  group("Geometry_old", contents);
  const MObject geometry = group("Geometry_man", contents);
  group("Rig", contents);
  ASSERT_EQ(throng::geometryNodeOf(contents), geometry);  // the last "Geometry_" child wins

  const MObject a = group("A", geometry);
  mesh("AShapeOrig", a, true);
  mesh("AShape", a);
  mesh("AShape2", a);  // one shape at most from a mesh transform
  const MObject b = group("B", geometry);
  const MObject inner = group("inner", b);
  const MObject deeper = group("deeper", inner);
  mesh("b2Shape", deeper);
  mesh("b1Shape", inner);  // breadth first: the shallower mesh comes first
  const MObject c = group("C", geometry);
  mesh("v0Shape", group("v0", c));
  const MObject v1 = group("v1", c);
  mesh("v1Shape", v1);
  mesh("v1ShapeOrig", v1, true);
  group("v2", c);
  mesh("looseShape", geometry);

  // One agent drawing each of the three variants.
  std::vector<int> agents(3, -1);
  for (int id = 0; id < 500; ++id)
    if (agents[expectedVariant(id, 2, 3)] < 0) agents[expectedVariant(id, 2, 3)] = id;
  ASSERT_EQ(std::count(agents.begin(), agents.end(), -1), 0);
  agents.push_back(65536 + agents[1]);
  for (int agentId : agents) {
    MDagPathArray meshes;
    throng::collectGeometryMeshes(pathTo(geometry), agentId, &meshes);
    Names expected{"AShape", "b1Shape", "b2Shape"};
    const int variant = expectedVariant(agentId, 2, 3);
    if (variant == 0) expected.push_back("v0Shape");
    if (variant == 1) expected.push_back("v1Shape");  // variant 2 holds no mesh: nothing, no second draw
    EXPECT_EQ(names(meshes), expected) << "agent " << agentId;
    EXPECT_EQ(throng::renderMeshVariant(agentId, 2, 3), variant);
  }
  // Only the low 16 bits of the id enter the draw.
  EXPECT_EQ(throng::renderMeshVariant(65536 + agents[1], 2, 3), 1);
}

TEST_F(RenderMeshSelection, ThePartIndexEntersTheDrawAndVariantsWalkDepthFirst) {
  // Two parts of four variants each; some agent gets different variants for them.
  const MObject geometry = group("Geometry_crowd", group("Agent_crowd", MObject::kNullObj));
  for (const char* part : {"hat", "coat"}) {
    const MObject g = group(part, geometry);
    for (int v = 0; v < 4; ++v) {
      const MObject variant = group(std::string(part) + std::to_string(v), g);
      const MObject sub = group(std::string(part) + std::to_string(v) + "sub", variant);
      mesh(std::string(part) + std::to_string(v) + "DeepShape", sub);
      mesh(std::string(part) + std::to_string(v) + "Shape", variant);
    }
  }
  int differing = -1;
  for (int agentId = 0; agentId < 200 && differing < 0; ++agentId)
    if (expectedVariant(agentId, 0, 4) != expectedVariant(agentId, 1, 4)) differing = agentId;
  ASSERT_GE(differing, 0);
  MDagPathArray meshes;
  throng::collectGeometryMeshes(pathTo(geometry), differing, &meshes);
  const std::string hat = "hat" + std::to_string(expectedVariant(differing, 0, 4));
  const std::string coat = "coat" + std::to_string(expectedVariant(differing, 1, 4));
  // Depth first: the sub-group's mesh (first child) before the variant's own shape.
  EXPECT_EQ(names(meshes), (Names{hat + "DeepShape", hat + "Shape", coat + "DeepShape", coat + "Shape"}));
  // The same agent gets the same meshes every time.
  MDagPathArray again;
  throng::collectGeometryMeshes(pathTo(geometry), differing, &again);
  EXPECT_EQ(names(again), names(meshes));
}

TEST_F(RenderMeshSelection, AllIntermediateShapesAndEmptyPartsGiveNothing) {
  const MObject geometry = group("Geometry_x", MObject::kNullObj);
  const MObject hidden = group("hidden", geometry);
  mesh("hiddenShapeOrig", hidden, true);
  group("empty", geometry);
  MDagPathArray meshes;
  throng::collectGeometryMeshes(pathTo(geometry), 3, &meshes);
  EXPECT_TRUE(names(meshes).empty());
  EXPECT_TRUE(throng::geometryNodeOf(group("Agent_none", MObject::kNullObj)).isNull());
}

}  // namespace
