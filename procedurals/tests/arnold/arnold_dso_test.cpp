// HrdArnoldDSO played by the Arnold renderer harness on scene files and binary assets written by the
// Arnold export's own writers: the nodes it makes, their motion keys, and the nodes whose assets
// are wrong, which get no node while the others still expand.

#include "render/ArnoldAssetFiles.h"
#include "render/ArnoldSceneText.h"

#include <ProgramRuns.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Two bones: hips at the origin, spine resting at (0, 1, 0).
const throng::ArnoldSkeleton kArnoldSkeleton{{"hips", " spine"},
                                             {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -1, 0}};
// One quad: two vertices on the hips, one on the spine, one shared.
const throng::ArnoldWeights kArnoldWeights{{1, 1, 1, 2}, {{0, 1.0f}, {0, 1.0f}, {1, 1.0f}, {0, 0.5f}, {1, 0.5f}}};
// Only the third normal points along x; the others point along z, the axis of the bent pose's
// turn. A bend therefore shows in exactly one normal.
const throng::ArnoldMesh kArnoldQuad{{4},
                                     {0, 1, 2, 3},
                                     {0, 1, 2, 3},
                                     {0, 1, 2, 3},
                                     {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0},
                                     {0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1},
                                     {0, 0, 1, 0, 1, 1, 0, 1}};

// Poses: the rest pose, and the spine turned a quarter about z where it rests.
const std::string kArnoldRestPose = "1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 1 0 ";
// Twelve values per bone: three rows of rotation, then the translation. For the spine, (1, 1, 0)
// less its rest place is (1, 0, 0), which turns to (0, 1, 0) and moves back up to (0, 2, 0).
const std::string kArnoldBentPose = "1 0 0 0 1 0 0 0 1 0 0 0 0 1 0 -1 0 0 0 0 1 0 1 0 ";
const std::string kArnoldRestPoints = "0 0 0, 1 0 0, 1 1 0, 0 1 0";
// Only the third point differs from the rest points. The fourth is shared by both bones but lies
// at the spine's pivot, so both leave it at (0, 1, 0) and so does their blend.
const std::string kArnoldBentPoints = "0 0 0, 1 0 0, 0 2 0, 0 1 0";
const std::string kArnoldRestNormals = "0 0 1, 0 0 1, 1 0 0, 0 0 1";
const std::string kArnoldBentNormals = "0 0 1, 0 0 1, 0 1 0, 0 0 1";

// The stream is a temporary that closes at the end of its statement, so the file is complete
// before anything reads it.
void writeArnoldBinary(const std::string& path, const std::vector<float>& values) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << throng::littleEndianBytes(values);
}

// Each test writes its assets, adds blocks to the scene text and then plays the scene. Settings
// such as motion blur or the output folder must be set before addBlock, which writes them into the
// block's text; later changes do not reach blocks already added.
class ArnoldDsoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = throngtest::freshTempPath("", "arnolddso");
    fs::remove_all(root_);
    // This must name the asset folder under settings_.outputRoot, because files are written
    // through one and found through the other. A test that changes the folder has to change both.
    assets_ = root_ + "/ProcPrimAssets/";
    settings_.outputRoot = root_;
    settings_.procFolder = THRONG_PROCEDURALS_DIR;
  }
  void TearDown() override { fs::remove_all(root_); }

  void writeType(int type, const throng::ArnoldWeights& weights = kArnoldWeights,
                 const throng::ArnoldMesh& mesh = kArnoldQuad) {
    // The skeleton is the same for every type; only weights and mesh can be varied. A test that
    // needs a broken file writes a whole type first and then overwrites that one file.
    writeArnoldBinary(throng::arnoldAgentMainPath(assets_, type), throng::agentMainBinary(kArnoldSkeleton));
    writeArnoldBinary(throng::arnoldGeometryPath(assets_, type, 0), throng::geometryBinary(mesh));
    writeArnoldBinary(throng::arnoldWeightPath(assets_, type, 0), throng::weightBinary(weights));
  }
  // One block of agent type `type`, mesh 0, numbered k (G_ppID).
  void addBlock(int type, int k, const std::string& pose) {
    throng::ArnoldBlock block;
    block.agentType = type;
    block.poseText = pose;
    block.geometryName = "body";
    block.shaderName = " ";
    throng::appendArnoldBlock(settings_, block, k, &scene_);
  }
  // Plays the scene; the dump's polymesh texts by name.
  std::map<std::string, std::string> play(int threads = 1) {
    const std::string scene = root_ + "/scene.ass";
    std::ofstream(scene, std::ios::binary) << scene_;
    const std::string dump = root_ + "/dump.txt";
    run_ = throngtest::runSeparatingStreams(throngtest::buildProgram("throng-ai") + " " + scene + " --threads " +
                                                std::to_string(threads) + " --dump " + dump,
                                            root_ + "/out", root_ + "/err");
    // These two checks hold in every test that plays a scene, so bad assets too must leave the
    // exit status at 0 and print no ERROR.
    EXPECT_EQ(run_.status, 0) << run_.out << run_.err;
    EXPECT_EQ(run_.err.find("ERROR"), std::string::npos) << run_.err;
    std::map<std::string, std::string> meshes;
    std::istringstream in(throngtest::readFile(dump));
    std::string line, current;
    while (std::getline(in, line)) {
      // The prefix is 10 characters and the closing quote one more: a line of 17 characters,
      // polymesh "geom12", gives the 6 characters of the name. The line itself is kept as the
      // first of the mesh's text.
      if (line.rfind("polymesh \"", 0) == 0) current = line.substr(10, line.size() - 11);
      else if (line.rfind("procedural \"", 0) == 0) current.clear();
      // A procedural line has cleared the name by now, so its lines are not added to the mesh
      // before it.
      if (!current.empty()) meshes[current] += line + "\n";
    }
    return meshes;
  }
  // Builds the dump's text for one array of four elements, with one line per motion key, so that a
  // test can search for it whole. Two values give "2 keys" followed by the lines "key 0" and "key
  // 1"; a single value gives "1 key".
  static std::string keys(const std::string& name, const std::string& type, const std::vector<std::string>& values) {
    std::string out = " " + name + " ARRAY " + type + " 4 elements " + std::to_string(values.size()) +
                      (values.size() == 1 ? " key\n" : " keys\n");
    for (std::size_t k = 0; k < values.size(); ++k) out += "  key " + std::to_string(k) + ": " + values[k] + "\n";
    return out;
  }

  std::string root_, assets_, scene_;
  throng::ArnoldSceneSettings settings_;
  throngtest::ProgramRun run_;
};

TEST_F(ArnoldDsoTest, OneKeyWithoutBlurNamedAfterThePpId) {
  writeType(0);
  addBlock(0, 12, kArnoldBentPose);
  const std::map<std::string, std::string> meshes = play();
  ASSERT_EQ(meshes.size(), 1u) << run_.err;
  ASSERT_EQ(meshes.count("geom12"), 1u);
  // The whole node is compared, so an extra, missing or reordered parameter fails here, which the
  // searches in the other tests would not notice.
  EXPECT_EQ(meshes.at("geom12"), "polymesh \"geom12\"\n"
                                 " name STRING \"geom12\"\n"
                                 " nsides ARRAY UINT 1 elements 1 key\n"
                                 "  key 0: 4\n" +
                                     keys("vidxs", "UINT", {"0, 1, 2, 3"}) + keys("nidxs", "UINT", {"0, 1, 2, 3"}) +
                                     keys("uvidxs", "UINT", {"0, 1, 2, 3"}) +
                                     keys("vlist", "POINT", {kArnoldBentPoints}) +
                                     keys("nlist", "VECTOR", {kArnoldBentNormals}) +
                                     keys("uvlist", "POINT2", {"0 0, 1 0, 1 1, 0 1"}) + " smoothing BOOL true\n");
}

TEST_F(ArnoldDsoTest, MotionBlurGivesTwoKeysInOrderAndTwoCountsAsOff) {
  writeType(0);
  settings_.motionBlur = true;
  // With blur on, the pose text holds both samples one after the other. The second block has them
  // the other way round, so keys written in a fixed or swapped order would fail one of the two.
  addBlock(0, 1, kArnoldRestPose + kArnoldBentPose);
  addBlock(0, 2, kArnoldBentPose + kArnoldRestPose);
  std::string twoIsOff;
  // The first two blocks are set aside so that the search below can find only the third block's
  // flag.
  std::swap(twoIsOff, scene_);
  addBlock(0, 3, kArnoldBentPose);
  const std::size_t flag = scene_.find(" G_motionBlur 1\n");
  ASSERT_NE(flag, std::string::npos);
  // The text replaced is 16 characters long, line feed included. This block carries a single pose,
  // so reading 2 as on would leave the second sample without values.
  scene_.replace(flag, 16, " G_motionBlur 2\n");
  scene_ = twoIsOff + scene_;
  const std::map<std::string, std::string> meshes = play();
  ASSERT_EQ(meshes.size(), 3u) << run_.err;
  EXPECT_NE(meshes.at("geom1").find(keys("vlist", "POINT", {kArnoldRestPoints, kArnoldBentPoints}) +
                                    keys("nlist", "VECTOR", {kArnoldRestNormals, kArnoldBentNormals})),
            std::string::npos)
      << meshes.at("geom1");
  EXPECT_NE(meshes.at("geom2").find(keys("vlist", "POINT", {kArnoldBentPoints, kArnoldRestPoints})), std::string::npos);
  EXPECT_NE(meshes.at("geom1").find(keys("uvidxs", "UINT", {"0, 1, 2, 3"})), std::string::npos);
  EXPECT_NE(meshes.at("geom3").find(keys("vlist", "POINT", {kArnoldBentPoints})), std::string::npos)
      << meshes.at("geom3");
}

TEST_F(ArnoldDsoTest, BadAssetsGiveNoNodeAndTheNextNodeStillExpands) {
  writeType(0);
  // Type 1: weights for five vertices against four points.
  throng::ArnoldWeights five = kArnoldWeights;
  // Counts and influences still agree with each other, so only the comparison with the mesh's four
  // points can refuse this file.
  five.counts.push_back(1);
  five.influences.push_back({0, 1.0f});
  writeType(1, five);
  // Type 2: the weight binary cut short.
  writeType(2);
  std::vector<float> weights = throng::weightBinary(kArnoldWeights);
  weights.resize(weights.size() - 3);
  writeArnoldBinary(throng::arnoldWeightPath(assets_, 2, 0), weights);
  // Type 3: a geometry binary of random bytes.
  writeType(3);
  std::vector<float> noise(52);
  // A fixed seed and wrapping unsigned arithmetic give the same noise on every run, with values
  // from -5000 to about 11777.
  unsigned state = 12345;
  for (float& v : noise) {
    state = state * 1103515245u + 12345u;
    v = static_cast<float>(state >> 8) * 1.0e-3f - 5000.0f;
  }
  writeArnoldBinary(throng::arnoldGeometryPath(assets_, 3, 0), noise);
  // Type 4: a bone index outside the skeleton; type 5 stays whole after them all.
  throng::ArnoldWeights outside = kArnoldWeights;
  // Influence 2 belongs to the third vertex; the skeleton's bones are 0 and 1, so 2 is the first
  // index past the end.
  outside.influences[2].bone = 2;
  writeType(4, outside);
  writeType(5);
  // Types 1 to 5 get the even numbers 2 to 10, and each is followed by a good type 0 block with
  // the odd number after it. Type 5 is whole, so geom10 is expected along with 3, 5, 7, 9 and 11;
  // the names come out in text order, with geom10 before geom3.
  for (int type = 1; type <= 5; ++type) {
    addBlock(type, 2 * type, kArnoldBentPose);
    addBlock(0, 2 * type + 1, kArnoldBentPose);
  }
  // The cut leaves at most 20 of the 24 values that two bones need.
  addBlock(0, 20, kArnoldBentPose.substr(0, 40));  // fewer pose values than the bones need
  addBlock(7, 21, kArnoldBentPose);                // a type that is not there
  const std::map<std::string, std::string> meshes = play();
  std::vector<std::string> names;
  for (const auto& entry : meshes) names.push_back(entry.first);
  EXPECT_EQ(names, (std::vector<std::string>{"geom10", "geom11", "geom3", "geom5", "geom7", "geom9"}));
  EXPECT_NE(run_.out.find("procedural nodes 12, nodes made 6,"), std::string::npos) << run_.out;
}

TEST_F(ArnoldDsoTest, EachFolderRendersFromItsOwnAssets) {
  writeType(0);
  addBlock(0, 1, kArnoldRestPose);
  // A second export folder whose quad lies one unit further along z.
  settings_.outputRoot = root_ + "/second";
  assets_ = settings_.outputRoot + "/ProcPrimAssets/";
  throng::ArnoldMesh raised = kArnoldQuad;
  for (std::size_t i = 2; i < raised.points.size(); i += 3) raised.points[i] = 1;
  writeType(0, kArnoldWeights, raised);
  // Both blocks ask for type 0, mesh 0, so only the folder tells their assets apart. An asset kept
  // under type and mesh alone would give the second node the first one's points.
  addBlock(0, 2, kArnoldRestPose);
  const std::map<std::string, std::string> meshes = play();
  ASSERT_EQ(meshes.size(), 2u) << run_.err;
  EXPECT_NE(meshes.at("geom1").find(keys("vlist", "POINT", {kArnoldRestPoints})), std::string::npos);
  EXPECT_NE(meshes.at("geom2").find(keys("vlist", "POINT", {"0 0 1, 1 0 1, 1 1 1, 0 1 1"})), std::string::npos)
      << meshes.at("geom2");
}

TEST_F(ArnoldDsoTest, SixteenThreadsExpandAHundredNodes) {
  writeType(0);
  writeType(1);
  settings_.motionBlur = true;
  // Neighbouring nodes use different types, so threads ask for two sets of assets at once. The
  // numbers 0 to 99 give distinct names, and the count of 100 below would fall short if a node
  // were lost.
  for (int k = 0; k < 100; ++k) addBlock(k % 2, k, kArnoldRestPose + kArnoldBentPose);
  const std::map<std::string, std::string> meshes = play(16);
  ASSERT_EQ(meshes.size(), 100u) << run_.err;
  for (const auto& entry : meshes) {
    EXPECT_NE(entry.second.find(keys("vlist", "POINT", {kArnoldRestPoints, kArnoldBentPoints})), std::string::npos)
        << entry.first;
  }
}

}  // namespace
