// The world block against the recorder: the declarations by pass, the parent's user attributes,
// archive mode, the static and moving transformations by blur switches, the shadow-map pass, and
// deformation blur on a mesh.

#include "core/Random.h"
#include "render/RibLightData.h"
#include "render/WorldBlock.h"

#include "RenderFixture.h"

#include <maya/MFnMesh.h>
#include <maya/MPoint.h>

#include <algorithm>

namespace {

using namespace rendertest;
using rihost::RibRequest;
using throng::GeometrySample;
using throng::RenderCommandState;
using throng::RibGeometryEntry;

// Runs the world writer under a recorder and inspects the list of RenderMan requests it makes. The
// fixture holds a cube and a spot light; sampleScene turns them into items_, and world writes
// those items for one pass and returns the requests. A second sampleScene adds the second sample
// that blur needs, and clearing items_ starts again. Deformation blur must be switched on before
// sampling, while the pass and the archive, procedural and motion-vector switches can change
// between writes of the same items.
std::vector<std::string> worldNames(const std::vector<RibRequest>& calls) {
  std::vector<std::string> names;
  for (const RibRequest& r : calls) names.push_back(r.name);
  return names;
}

int worldCount(const std::vector<RibRequest>& calls, const std::string& name) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const RibRequest& r) { return r.name == name; }));
}

// "<attribute> <token>=<value>" of every Attribute request, in order.
std::vector<std::string> worldAttributes(const std::vector<RibRequest>& calls, const std::string& attribute) {
  std::vector<std::string> out;
  for (const RibRequest& r : calls) {
    if (r.name != "Attribute" || r.args.empty() || r.args[0].strings.front() != attribute) continue;
    for (const rihost::RibParam& p : r.params) {
      std::string value;
      if (!p.value.strings.empty()) value = p.value.strings.front();
      // std::to_string gives a float six decimals, so 2.5 is compared as 2.500000.
      if (!p.value.floats.empty()) value = std::to_string(p.value.floats.front());
      if (!p.value.ints.empty()) value = std::to_string(p.value.ints.front());
      out.push_back(p.token + "=" + value);
    }
  }
  return out;
}

class WorldBlock : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    mel("polyCube -n box; createNode transform -n key_t; createNode spotLight -n key -p key_t;");
    state_.settings.shutterOpen = 0.0f;
    state_.settings.shutterClose = 0.5f;
    // Differs from the shutter's closing time of 0.5, so a test can tell the deformation block's
    // times, 0 and 0.25, from the transformation block's, 0 and 0.5.
    state_.samples[0].shutter = 0.25;
    // The order matters: the tests reach the cube as items_[0].
    scene_ = {pathOf("boxShape"), pathOf("key")};
  }

  // Adds one sample of every scene path to the items (sized on the first call).
  void sampleScene() {
    // Items already there survive the resize, so a second call adds a second sample to them
    // instead of starting anew.
    items_.resize(scene_.size());
    for (std::size_t i = 0; i < scene_.size(); ++i) {
      GeometrySample s;
      s.path = scene_[i];
      // Copied from the switch at sampling time, so deformBlur has to be set before the samples
      // are taken, not just before writing.
      s.compareSamples = state_.settings.deformBlur;
      throng::addGeometrySample(&items_[i], s);
    }
  }

  // Writes the scene paths without agents. The pass stays set in state_ after the call.
  std::vector<RibRequest> world(int pass) {
    state_.currentPass = pass;
    return recordCalls([&] { throng::writeWorld(&state_, items_, scene_, 0, {}, "/r/shadow.0001.tiff"); });
  }

  RenderCommandState state_;
  std::vector<MDagPath> scene_;
  std::vector<RibGeometryEntry> items_;
};

TEST_F(WorldBlock, DeclarationsInOrderAndFocusOnlyInTheDepthPass) {
  auto declared = [&](int pass) {
    state_.currentPass = pass;
    std::vector<std::string> out;
    for (const RibRequest& r : recordCalls([&] { throng::declareRibTokens(state_); }))
      if (r.name == "Declare") out.push_back(r.args[0].strings.front() + ":" + r.args[1].strings.front());
    return out;
  };
  // The token transmission appears twice, first as a string and later as an integer. A later
  // declaration replaces an earlier one for the requests that follow, so the order is part of the
  // result.
  std::vector<std::string> expected = {
      "depthfilter:string",     "jitter:integer",     "transmission:string", "motion_vector:varying vector",
      "P:vertex point",         "st:facevarying float[2]", "decay:float",  "mapname:string",
      "traname:string",         "diffusecolor:color", "ambientcolor:color",  "Km:float",
      "shadowmap:string",       "shadowname:string",  "samples:float",       "displacements:integer",
      "transmission:integer",   "specular:integer",   "transmissionhitmode:string", "specularhitmode:string"};
  EXPECT_EQ(declared(throng::kPassBeauty), expected);
  // Position 15 is displacements, so the two focus tokens go between samples and displacements.
  expected.insert(expected.begin() + 15, {"focus:float", "outoffocus:float"});
  EXPECT_EQ(declared(throng::kPassDepth), expected);
}

TEST_F(WorldBlock, ParentUserAttributesComeInPairs) {
  mel("addAttr -ln HrdRMAttr -dt \"string\" box; setAttr -type \"string\" box.HrdRMAttr \"tint red size big\";"
      "addAttr -ln displacementBound -at \"float\" box; setAttr box.displacementBound 2.5;");
  sampleScene();
  std::vector<RibRequest> calls = world(throng::kPassBeauty);
  EXPECT_EQ(worldAttributes(calls, "user"),
            (std::vector<std::string>{"uniform string tint=red", "uniform string size=big"}));
  EXPECT_EQ(worldAttributes(calls, "displacementbound"), (std::vector<std::string>{"sphere=2.500000"}));
  EXPECT_EQ(worldAttributes(calls, "identifier"), (std::vector<std::string>{"name=|box|boxShape"}));

  // No new sample is taken: the text is read again when the world is written. A single word has no
  // partner and gives nothing; in the next case the trailing b is dropped and the pair a 1 is
  // kept.
  mel("setAttr -type \"string\" box.HrdRMAttr \"tint\";");
  EXPECT_TRUE(worldAttributes(world(throng::kPassBeauty), "user").empty());
  mel("setAttr -type \"string\" box.HrdRMAttr \"a 1 b\";");
  EXPECT_EQ(worldAttributes(world(throng::kPassBeauty), "user"), (std::vector<std::string>{"uniform string a=1"}));
}

TEST_F(WorldBlock, AgentSwitchesWriteIndexAndIdAttributes) {
  for (bool& on : state_.settings.rmAttr) on = true;
  state_.settings.rmAttr[7] = false;
  sampleScene();
  // Makes 65543. The index attribute shows the full number, but the expected random ids are seeded
  // with 7, what remains after taking off 65536.
  items_[0].agentId = 65536 + 7;
  items_[0].geometryIndex = 2;
  std::vector<RibRequest> calls = recordCalls([&] {
    // The attributes are emitted directly here, without the declarations that writeWorld makes
    // first, so the integer type of transmission is declared by hand.
    RiDeclare(const_cast<char*>("transmission"), const_cast<char*>("integer"));
    throng::emitObjectAttributes(state_, scene_[0], items_[0], true);
  });
  const std::vector<std::string> user = worldAttributes(calls, "user");
  ASSERT_EQ(user.size(), 4u);
  EXPECT_EQ(user[0], "uniform float Agent__Index=65543.000000");
  EXPECT_EQ(user[1], "uniform float Body__Index=2.000000");
  EXPECT_EQ(user[2], "uniform float Agent__ID=" + std::to_string(throng::seededRandom(7, 15.7191f, false)));
  // The mesh index goes into the second argument: 2 * 3.7123 + 17.21797 = 24.64257. Meshes of one
  // agent thus share the seed but differ in this argument.
  EXPECT_EQ(user[3], "uniform float Body__ID=" +
                         std::to_string(throng::seededRandom(7, 2.0f * 3.7123f + 17.21797f, false)));
}

TEST_F(WorldBlock, ArchiveModeWritesNoWorldAndNoLight) {
  sampleScene();
  std::vector<RibRequest> calls = world(throng::kPassBeauty);
  EXPECT_EQ(worldCount(calls, "WorldBegin"), 1);
  EXPECT_EQ(worldCount(calls, "WorldEnd"), 1);
  EXPECT_EQ(worldCount(calls, "LightSource"), 1);

  state_.settings.archiveMode = 1;
  calls = world(throng::kPassBeauty);
  EXPECT_EQ(worldCount(calls, "WorldBegin"), 0);
  EXPECT_EQ(worldCount(calls, "WorldEnd"), 0);
  EXPECT_EQ(worldCount(calls, "LightSource"), 0);
  // The declarations and the cube with its attribute block are still written; 20 is the length of
  // the beauty pass list above.
  EXPECT_EQ(worldCount(calls, "Declare"), 20);
  EXPECT_EQ(worldCount(calls, "AttributeBegin"), 1);
  EXPECT_EQ(worldCount(calls, "PointsGeneralPolygons"), 1);
}

TEST_F(WorldBlock, TransformationsByBlurSwitches) {
  // Both blurs off: a static transformation, no motion block.
  sampleScene();
  std::vector<RibRequest> calls = world(throng::kPassBeauty);
  EXPECT_EQ(worldCount(calls, "ConcatTransform"), 1);
  EXPECT_EQ(worldCount(calls, "MotionBegin"), 0);

  // The box moves between the samples.
  auto twoSamples = [&] {
    // Without the clear, the new samples would be added to items that already hold some. The cube
    // goes back to 0 at the end so that a later call starts from the same place.
    items_.clear();
    sampleScene();
    mel("setAttr box.translateX 3;");
    sampleScene();
    mel("setAttr box.translateX 0;");
  };
  // Deformation blur alone: neither a static transformation nor a transformation motion block.
  state_.settings.deformBlur = true;
  twoSamples();
  calls = world(throng::kPassBeauty);
  EXPECT_EQ(worldCount(calls, "ConcatTransform"), 0);
  EXPECT_EQ(worldCount(calls, "Transform"), 0);

  // Motion blur: one block of two transformations between the shutter's times.
  state_.settings.deformBlur = false;
  state_.settings.motionBlur = true;
  twoSamples();
  calls = world(throng::kPassBeauty);
  EXPECT_EQ(worldCount(calls, "ConcatTransform"), 0);
  const std::vector<std::string> names = worldNames(calls);
  const auto begin = std::find(names.begin(), names.end(), "MotionBegin");
  ASSERT_NE(begin, names.end());
  // The first motion block must hold both transformations and close at once, with no geometry
  // inside.
  EXPECT_EQ(std::vector<std::string>(begin, begin + 4),
            (std::vector<std::string>{"MotionBegin", "Transform", "Transform", "MotionEnd"}));
  EXPECT_EQ(calls[begin - names.begin()].args[0].floats, (std::vector<float>{0.0f, 0.5f}));

  // The shadow-map pass: no light, no motion block, every object its static transformation.
  calls = world(throng::kPassShadowMap);
  EXPECT_EQ(worldCount(calls, "LightSource"), 0);
  EXPECT_EQ(worldCount(calls, "MotionBegin"), 0);
  EXPECT_EQ(worldCount(calls, "ConcatTransform"), 1);
}

TEST_F(WorldBlock, DeformedMeshGetsTwoSamplesOrMotionVectors) {
  state_.settings.deformBlur = true;
  sampleScene();
  // One moved corner is enough to make the two samples differ; the cube's transform stays where it
  // was.
  ASSERT_TRUE(MFnMesh(pathOf("boxShape")).setPoint(0, MPoint(-2, -2, -2)));
  sampleScene();
  ASSERT_TRUE(items_[0].geometryMoves);
  std::vector<RibRequest> calls = world(throng::kPassBeauty);
  std::vector<std::string> names = worldNames(calls);
  auto begin = std::find(names.begin(), names.end(), "MotionBegin");
  ASSERT_NE(begin, names.end());
  EXPECT_EQ(std::vector<std::string>(begin, begin + 4),
            (std::vector<std::string>{"MotionBegin", "PointsGeneralPolygons", "PointsGeneralPolygons", "MotionEnd"}));
  // The second time is samples[0].shutter, not the shutter's closing time used for
  // transformations.
  EXPECT_EQ(calls[begin - names.begin()].args[0].floats, (std::vector<float>{0.0f, 0.25f}));

  // Both switches on: one sample carrying the next sample's points as motion vectors.
  state_.settings.rmAttr[4] = state_.settings.rmAttr[6] = true;
  calls = world(throng::kPassBeauty);
  EXPECT_EQ(worldCount(calls, "MotionBegin"), 0);
  ASSERT_EQ(worldCount(calls, "PointsGeneralPolygons"), 1);
  const RibRequest& mesh = *std::find_if(calls.begin(), calls.end(), [](const RibRequest& r) { return r.name == "PointsGeneralPolygons"; });
  EXPECT_NE(mesh.param("motion_vector"), nullptr);

  // With procedural agents on, the deformed scene mesh too is written once, from its second sample,
  // without a motion block, whatever the motion-vector switches.
  state_.settings.procPrim = true;
  for (bool vectors : {false, true}) {
    state_.settings.rmAttr[4] = state_.settings.rmAttr[6] = vectors;
    calls = world(throng::kPassBeauty);
    EXPECT_EQ(worldCount(calls, "MotionBegin"), 0) << vectors;
    ASSERT_EQ(worldCount(calls, "PointsGeneralPolygons"), 1) << vectors;
    const RibRequest& second = *std::find_if(
        calls.begin(), calls.end(), [](const RibRequest& r) { return r.name == "PointsGeneralPolygons"; });
    ASSERT_NE(second.param("P"), nullptr);
    const std::vector<float>& points = second.param("P")->value.floats;
    // Vertex 0 was moved before the second sample, so its place at the start of P tells which
    // sample was written.
    EXPECT_EQ(std::vector<float>(points.begin(), points.begin() + 3), (std::vector<float>{-2.0f, -2.0f, -2.0f}))
        << vectors;
  }
  // The motion-vector switches stay on from the last round of the loop, so the next check covers
  // them as well.
  state_.settings.procPrim = false;

  // The shadow-map pass ignores the deformation.
  calls = world(throng::kPassShadowMap);
  EXPECT_EQ(worldCount(calls, "PointsGeneralPolygons"), 1);
  EXPECT_EQ(worldCount(calls, "MotionBegin"), 0);
}

TEST_F(WorldBlock, HiddenItemsAreLeftOut) {
  sampleScene();
  items_[0].hidden = true;
  const std::vector<RibRequest> calls = world(throng::kPassBeauty);
  // The cube would have opened the one attribute block, so none remains; the light is a separate
  // item and is still written.
  EXPECT_EQ(worldCount(calls, "AttributeBegin"), 0);
  EXPECT_EQ(worldCount(calls, "Surface"), 0);
  EXPECT_EQ(worldCount(calls, "LightSource"), 1);
}

TEST_F(WorldBlock, ADeformedProceduralIsWrittenOnceFromItsSecondSample) {
  state_.settings.procPrim = true;
  state_.settings.deformBlur = true;
  // With no scene paths, the single item belongs to the agent path passed to writeWorld below. The
  // world helper is not used, since it passes no agents.
  scene_.clear();
  const std::vector<MDagPath> agentPaths = {pathOf("boxShape")};
  items_.assign(1, RibGeometryEntry());
  for (const char* pose : {"1 2 3 ", "4 5 6 "}) {
    GeometrySample s;
    s.path = agentPaths[0];
    s.isAgent = true;
    s.procedural = true;
    s.compareSamples = true;
    s.programPath = "/opt/HrdRunProgram";
    s.assetsFolder = "/a/";
    s.pose = pose;
    throng::addGeometrySample(&items_[0], s);
  }
  // Whatever the motion-vector switches: one request, from the second sample, carrying both poses.
  for (bool vectors : {false, true}) {
    state_.settings.rmAttr[4] = state_.settings.rmAttr[6] = vectors;
    state_.currentPass = throng::kPassBeauty;
    const std::vector<RibRequest> calls =
        recordCalls([&] { throng::writeWorld(&state_, items_, scene_, 1, agentPaths, "/r/img.tiff"); });
    EXPECT_EQ(worldCount(calls, "MotionBegin"), 0) << vectors;
    ASSERT_EQ(worldCount(calls, "Procedural"), 1) << vectors;
    const RibRequest& procedural =
        *std::find_if(calls.begin(), calls.end(), [](const RibRequest& r) { return r.name == "Procedural"; });
    std::string request;
    // The bar keeps the data strings apart, so the search succeeds when both poses stand one after
    // the other in the same string.
    for (const std::string& text : procedural.args[1].strings) request += text + "|";
    EXPECT_NE(request.find("1 2 3 4 5 6 "), std::string::npos) << request;
  }
}

}  // namespace
