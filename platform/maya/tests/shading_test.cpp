// Sets and shading: shading groups made and filled with the sets command, materials and file
// textures made with shadingNode, and what the API answers about them (the sets of an object, a
// shading group's surface shader, the texture behind a material); membership survives a scene
// file.

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MItDependencyGraph.h>
#include <maya/MObjectArray.h>
#include <maya/MPlugArray.h>
#include <mayahost/SceneFile.h>

#include <sstream>

#include "MelTestSupport.h"

namespace {

// An unknown name makes add fail, and the result is then a null object.
MObject namedNode(const char* name) {
  MSelectionList list;
  MObject object;
  if (list.add(name)) list.getDependNode(0, object);
  return object;
}

std::vector<std::string> names(const MObjectArray& nodes) {
  std::vector<std::string> out;
  for (unsigned int i = 0; i < nodes.length(); ++i) out.push_back(MFnDependencyNode(nodes[i]).name().asChar());
  return out;
}

// The last argument limits the answer to renderable sets, so a plain set such as bag would not
// show up here. The components array runs parallel to the sets, and a null entry means that the
// whole shape is the member, not some of its faces.
std::vector<std::string> shadingGroupsOf(const char* shape) {
  MObjectArray sets, components;
  EXPECT_TRUE(MFnDagNode(namedNode(shape)).getConnectedSetsAndMembers(0, sets, components, true));
  EXPECT_EQ(components.length(), sets.length());
  for (unsigned int i = 0; i < components.length(); ++i) EXPECT_TRUE(components[i].isNull());
  return names(sets);
}

// Asks through a selection list and without the renderable limit, so plain sets are reported too.
// The answer concerns the named node itself: a transform does not report the sets of its shape.
std::vector<std::string> associatedSetsOf(const char* name) {
  MSelectionList list;
  list.add(name);
  MObjectArray sets;
  EXPECT_TRUE(MGlobal::getAssociatedSets(list, sets));
  return names(sets);
}

using Names = std::vector<std::string>;

class ShadingTest : public hosttest::MelFixture {
 protected:
  // A plane shaded by a lambert that reads a file texture, and a second plane in a plain set.
  void buildShadedPlane() {
    // Nodes are made before the connections that name them. With -em the shading group starts
    // empty, and -fe then moves stamp into it out of the default group that new primitives join.
    // The floor plane stays in that default group, which gives the tests something to compare
    // with.
    mel("polyPlane -n stamp; polyPlane -n floor;"
        "sets -r true -nss true -em -n stampSG;"
        "shadingNode -asShader lambert -n stampMat;"
        "shadingNode -asTexture file -n stampTex;"
        "setAttr -type \"string\" stampTex.fileTextureName \"prints/boot.png\";"
        "connectAttr stampTex.outColor stampMat.color;"
        "connectAttr stampMat.outColor stampSG.surfaceShader;"
        "sets -e -fe stampSG stamp;"
        "sets -n bag stamp floor;");
  }
};

TEST_F(ShadingTest, AShadingGroupHoldsTheShapeOfATransformAndAPlainSetTheTransform) {
  buildShadedPlane();
  EXPECT_EQ(MFnDependencyNode(namedNode("stampSG")).typeName(), MString("shadingEngine"));
  EXPECT_TRUE(namedNode("stampSG").hasFn(MFn::kShadingEngine));
  EXPECT_TRUE(namedNode("bag").hasFn(MFn::kSet));
  // The type filter has to tell the two apart: bag answers to kSet but not to kShadingEngine.
  EXPECT_FALSE(namedNode("bag").hasFn(MFn::kShadingEngine));

  EXPECT_EQ(shadingGroupsOf("stampShape"), Names{"stampSG"});
  EXPECT_EQ(shadingGroupsOf("floorShape"), Names{"initialShadingGroup"});  // where new primitives go
  // The same plane gives two answers. Its shape is in stampSG because -fe put the shape there,
  // while its transform is in bag because the plain set took the node it was given.
  EXPECT_EQ(associatedSetsOf("stampShape"), Names{"stampSG"});
  EXPECT_EQ(associatedSetsOf("stamp"), Names{"bag"});
  // Both lists asked at once: each set once, in list order.
  MSelectionList both;
  both.add("stampShape");
  both.add("stamp");
  both.add("floor");
  MObjectArray sets;
  MGlobal::getAssociatedSets(both, sets);
  // Both stamp and floor are in bag, yet it is listed once, after stampSG, because stampShape
  // comes first in the list.
  EXPECT_EQ(names(sets), (Names{"stampSG", "bag"}));
  // The membership is a connection from the instance's group into the set.
  MPlugArray sources;
  // The arguments true, false ask for incoming connections and leave out outgoing ones, so the one
  // plug found is the member's side.
  MFnDependencyNode(namedNode("stampSG")).findPlug("dagSetMembers", false).elementByLogicalIndex(0).connectedTo(sources, true,
                                                                                                          false);
  ASSERT_EQ(sources.length(), 1u);
  // Index 0 is the first instance of the shape.
  EXPECT_EQ(sources[0].name(), MString("stampShape.instObjGroups[0]"));
}

TEST_F(ShadingTest, AShapeIsInOneShadingGroupAtATime) {
  buildShadedPlane();
  // Forcing stamp into otherSG also takes it out of stampSG, so the shape still has one shading
  // group.
  mel("sets -r true -em -n otherSG; sets -e -fe otherSG stamp;");
  EXPECT_EQ(shadingGroupsOf("stampShape"), Names{"otherSG"});
  // Unlike -fe, -add refuses a shape that already belongs to another shading group, and the check
  // after it shows that the refusal changed nothing.
  EXPECT_NE(failing("sets -e -add stampSG stampShape;").find("already in the shading group otherSG"),
            std::string::npos);
  EXPECT_EQ(shadingGroupsOf("stampShape"), Names{"otherSG"});
  mel("sets -e -rm otherSG stamp;");
  // Removal leaves the shape in no shading group at all; it does not fall back to
  // initialShadingGroup.
  EXPECT_EQ(shadingGroupsOf("stampShape"), Names{});
  // Deleting a set ends its memberships.
  mel("sets -e -fe stampSG stamp; delete stampSG;");
  EXPECT_EQ(shadingGroupsOf("stampShape"), Names{});
  // Three refusals, each matched by part of its message: a material used as a set, shadingNode
  // without a flag for the kind of node, and a type that exists but is not a shader.
  EXPECT_NE(failing("sets -e -fe stampMat stamp;").find("stampMat is not a set"), std::string::npos);
  EXPECT_NE(failing("shadingNode lambert;").find("-asShader"), std::string::npos);
  EXPECT_NE(failing("shadingNode -asShader transform;").find("Unknown object type"), std::string::npos);
}

TEST_F(ShadingTest, TheTextureIsFoundUpstreamOfTheSurfaceShader) {
  buildShadedPlane();
  MPlugArray sources;
  // The source of the surfaceShader connection is an output plug of the material, so its node is
  // where the search for textures starts.
  MFnDependencyNode(namedNode("stampSG")).findPlug("surfaceShader", false).connectedTo(sources, true, false);
  ASSERT_EQ(sources.length(), 1u);
  EXPECT_EQ(MFnDependencyNode(sources[0].node()).name(), MString("stampMat"));
  MObject shader = sources[0].node();
  // Walks against the data flow from the material, node by node, and stops just at file textures.
  // stampMat itself is passed over because it does not match the filter.
  MItDependencyGraph walk(shader, MFn::kFileTexture, MItDependencyGraph::kUpstream,
                          MItDependencyGraph::kDepthFirst, MItDependencyGraph::kNodeLevel);
  ASSERT_FALSE(walk.isDone());
  MFnDependencyNode texture(walk.thisNode());
  EXPECT_EQ(texture.name(), MString("stampTex"));
  EXPECT_EQ(texture.findPlug("fileTextureName", false).asString(), MString("prints/boot.png"));
  // One texture feeds the material, so a single step must end the walk.
  walk.next();
  EXPECT_TRUE(walk.isDone());
  // Defaults of the material and the texture.
  MFnDependencyNode material(namedNode("stampMat"));
  // buildShadedPlane sets neither value, so these are the defaults of the node types.
  EXPECT_FLOAT_EQ(material.findPlug("diffuse", false).asFloat(), 0.8f);
  EXPECT_FLOAT_EQ(texture.findPlug("alphaGain", false).asFloat(), 1.0f);
}

TEST_F(ShadingTest, MembershipAndShadingComeBackFromASceneFile) {
  buildShadedPlane();
  std::stringstream text;
  mhost::writeSceneText(text);
  // The scene has to be emptied between writing and reading; otherwise the old nodes could answer
  // the checks below even if the text restored nothing.
  hosttest::freshScene();
  // The scene text is a MEL script, so loading means running it; on failure the script editor's
  // text shows which command went wrong.
  ASSERT_TRUE(mhost::runMelText(text.str(), "shaded.ma")) << mhost::scriptEditorText();
  EXPECT_EQ(shadingGroupsOf("stampShape"), Names{"stampSG"});
  // Checks the plain set as well as the shading group, since one holds transforms and the other
  // shapes.
  EXPECT_EQ(associatedSetsOf("floor"), Names{"bag"});
  EXPECT_EQ(MFnDependencyNode(namedNode("stampTex")).findPlug("fileTextureName", false).asString(),
            MString("prints/boot.png"));
}

}  // namespace
