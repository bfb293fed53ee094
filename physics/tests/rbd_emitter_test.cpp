// The rigid-body emitter: the boxes it throws, what they do on contact (hold, delete, bombs),
// missiles, its records in the rigid-body cache and its data messages, and its settings through a
// save and reopen.

#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "physics/ActorTag.h"
#include "physics/EmitterContacts.h"
#include "physics/KinePrimSet.h"
#include "physics/RigidBodyEmitter.h"

#include <maya/MDoubleArray.h>
#include <mayahost/SceneFile.h>
#include <win32crt/CrtRandom.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "PhysicsSceneFixture.h"

namespace {

using namespace physicstest;
using physx::PxVec3;
using throng::HrdRBDEmitter;

// Nothing checks the node's type before the cast. The scene owns the emitter, so neither the
// pointer nor a runtime() reference taken through it outlives the node.
HrdRBDEmitter* emitterNamed(const std::string& shape) {
  return static_cast<HrdRBDEmitter*>(MFnDependencyNode(named(shape)).userNode());
}

// An emitter "<name>Shape" under the transform "<name>", then `more` MEL.
std::string emitterMel(const std::string& name, const std::string& more = "") {
  // `more` runs after both nodes exist, so it can set attributes of the transform as well as of
  // the shape.
  return "createNode HrdRBDEmitter -n " + name + "Shape -p `createNode transform -n " + name + "`;" + more;
}

// Pulling the message throws without playing a frame, so a test can read positions and velocities
// just as the bodies were given them.
void emitOnce(const std::string& shape) {
  throng::pullPlug(named(shape), "_EmitMsg");
}

// Half extents are half of the boxX, boxY and boxZ settings. A first shape that is not a box fails
// the expectation here.
PxVec3 halfExtentsOf(physx::PxRigidDynamic* body) {
  physx::PxBoxGeometry box;
  EXPECT_TRUE(shapesOf(*body)[0]->getBoxGeometry(box));
  return box.halfExtents;
}

bool kinematic(physx::PxRigidDynamic* body) {
  return body->getRigidDynamicFlags().isSet(physx::PxRigidDynamicFlag::eKINEMATIC);
}

// The start point of a body from the generator's two draws.
float planeCoordinate(int draw) {
  // Maps a draw from 0..32767 onto -1 up to just under 1: 41 gives about -0.9975 and 18467 about
  // 0.1271.
  return static_cast<float>(draw) / 32768.0f * 2.0f - 1.0f;
}

// The first values of the generator from a restart at 1.
constexpr int kDraws[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962};

// Reads from the start whatever the position was, and leaves the file at its end. A caller that
// wants the emitter to read the record next has to rewind first.
std::vector<unsigned char> fileBytes(std::FILE* file) {
  std::vector<unsigned char> bytes;
  std::rewind(file);
  int c = 0;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  return bytes;
}

// Bytes beyond the last whole group of four are dropped, so tests that care about the exact length
// check fileBytes as well.
std::vector<float> fileFloats(std::FILE* file) {
  const std::vector<unsigned char> bytes = fileBytes(file);
  std::vector<float> floats(bytes.size() / 4);
  std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
  return floats;
}

// Counts over the whole scene, not per emitter. Bodies are recognised by the tag on their first
// shape, so a body that an emitter has forgotten but not released still shows up.
size_t emitterActorCount() {
  const physx::PxActorTypeSelectionFlags kinds(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
  std::vector<physx::PxActor*> actors(scene().getNbActors(kinds));
  if (!actors.empty()) scene().getActors(kinds, actors.data(), static_cast<physx::PxU32>(actors.size()));
  size_t count = 0;
  for (physx::PxActor* actor : actors) {
    // Dynamic actors without a tag are allowed and are not counted.
    const auto* tag = static_cast<const throng::ActorTag*>(shapesOf(*actor->isRigidActor())[0]->userData);
    if (tag != nullptr && tag->name == throng::kEmittedBodyTagName) ++count;
  }
  return count;
}

class RigidBodyEmitter : public PhysicsScene {
 protected:
  // Restarting the generator after the base's set-up means that nothing drawn there can shift the
  // values in kDraws. Tests that use kDraws also rely on the emission being the first to draw
  // after this.
  void SetUp() override {
    PhysicsScene::SetUp();
    throng::crtSrand(1);
  }
};

// Three bodies take nine draws: two each for the start points, then one each for the speeds. Body
// 0 starts at x -0.9975 and z 0.1271 from draws 0 and 1, and its speed uses draw 6: 11478 / 32768
// + 2, about 2.35. Drawing point and speed body by body would break the expected values from the
// first speed on.
TEST_F(RigidBodyEmitter, APlaneThrowsRateBodiesAlongItsYAxisFromGoldenStartPoints) {
  buildWorld(emitterMel("em", "setAttr emShape.rate 3; setAttr emShape.frameSpeed 2; setAttr emShape.speedRandom 1;"
                              "setAttr emShape.boxX 0.4; setAttr emShape.rotateSpeedY 1.5;"));
  emitOnce("emShape");
  const auto& state = emitterNamed("emShape")->runtime();
  ASSERT_EQ(state.slotCount(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    physx::PxRigidDynamic* body = state.bodies[i];
    const PxVec3 at = body->getGlobalPose().p;
    EXPECT_FLOAT_EQ(at.x, planeCoordinate(kDraws[2 * i]));
    EXPECT_FLOAT_EQ(at.y, 0.0f);
    EXPECT_FLOAT_EQ(at.z, planeCoordinate(kDraws[2 * i + 1]));
    // The speed draws follow the start points: r / 32768 * speedRandom + frameSpeed along y.
    const float speed = static_cast<float>(kDraws[6 + i]) / 32768.0f + 2.0f;
    EXPECT_NEAR(body->getLinearVelocity().y, speed, 1e-5);
    EXPECT_NEAR(body->getLinearVelocity().x, 0.0f, 1e-6);
    EXPECT_NEAR(body->getAngularVelocity().y, 1.5f, 1e-6);
    // boxX 0.4 halves to 0.2; the other two sides keep their default of 1.
    EXPECT_EQ(halfExtentsOf(body), PxVec3(0.2f, 0.5f, 0.5f));
    // Dynamics bodies are found by the contact queries and collide with everything.
    physx::PxShape* shape = shapesOf(*body)[0];
    EXPECT_EQ(shape->getQueryFilterData().word0, 1u);
    EXPECT_EQ(physx::PxGetGroup(*body), 0);
    const auto* tag = static_cast<const throng::ActorTag*>(shape->userData);
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag->name.asChar(), "_RB1_");
    EXPECT_EQ(tag->id, -1);
    // The tag leads from a shape found in the scene back to the emitter that threw it.
    EXPECT_EQ(tag->node, named("emShape"));
    EXPECT_FALSE(kinematic(body));
  }
  EXPECT_EQ(state.bodyAlive, std::vector<int>(3, 1));
}

// The unit start square is stretched by the scale and then moved: body 0 lands at x of about
// -9.975 and y 5. The box still measures 1 a side, so scaling the node widens the area without
// growing what it throws.
TEST_F(RigidBodyEmitter, TheNodesScaleSpreadsTheStartsButNotTheBodies) {
  buildWorld(emitterMel("em", "setAttr em.scale 10 10 10; setAttr em.translate 0 5 0; setAttr emShape.rate 2;"
                              "setAttr emShape.contactEvent 1;"));
  emitOnce("emShape");
  const auto& state = emitterNamed("emShape")->runtime();
  ASSERT_EQ(state.slotCount(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const PxVec3 at = state.bodies[i]->getGlobalPose().p;
    EXPECT_NEAR(at.x, 10.0f * planeCoordinate(kDraws[2 * i]), 1e-4);
    EXPECT_NEAR(at.y, 5.0f, 1e-5);
    EXPECT_NEAR(at.z, 10.0f * planeCoordinate(kDraws[2 * i + 1]), 1e-4);
    EXPECT_EQ(halfExtentsOf(state.bodies[i]), PxVec3(0.5f));
    // A hold body is only for the queries of the contact steps.
    EXPECT_EQ(shapesOf(*state.bodies[i])[0]->getQueryFilterData().word0, 2u);
    EXPECT_EQ(physx::PxGetGroup(*state.bodies[i]), 2);
  }
}

// Three separate reasons for an empty throw: emitter type 1, a rate of 0, and a bone emitter in a
// world without agents. The last one sets element 1 of actionName and leaves element 0 unset, so a
// gap in the array has to be coped with too.
TEST_F(RigidBodyEmitter, NoPatternNoBodies) {
  buildWorld(emitterMel("omni", "setAttr omniShape.emitterType 1;") +
             emitterMel("none", "setAttr noneShape.rate 0;") +
             emitterMel("bones", "setAttr bonesShape.emitterType 2; setAttr bonesShape.actionName[1] -type \"string\" walk;"));
  for (const char* shape : {"omniShape", "noneShape", "bonesShape"}) {
    emitOnce(shape);
    EXPECT_EQ(emitterNamed(shape)->runtime().slotCount(), 0u) << shape;
  }
}

TEST_F(RigidBodyEmitter, ResetAndDeletionLeaveNoBodyInTheWorld) {
  buildWorld(emitterMel("em", "setAttr emShape.rate 2; setAttr emShape.contactEvent 4;"));
  emitOnce("emShape");
  // Pulls add up: two throws at rate 2 make four bodies.
  emitOnce("emShape");
  EXPECT_EQ(emitterActorCount(), 4u);
  // No frame is played, so no body can land and set off a bomb. One is put in by hand to show that
  // the reset clears bombs as well as bodies.
  emitterNamed("emShape")->runtime().bombRadii.push_back(1.0f);
  throng::pullPlug(named("emShape"), "_ResetMsg");
  EXPECT_EQ(emitterActorCount(), 0u);
  EXPECT_EQ(emitterNamed("emShape")->runtime().slotCount(), 0u);
  EXPECT_EQ(emitterNamed("emShape")->runtime().bombCount(), 0u);
  // The reset must leave the emitter able to throw again, and this gives the deletion below
  // something to remove.
  emitOnce("emShape");
  EXPECT_EQ(emitterActorCount(), 2u);
  // Deleting the transform takes the shape with it, and the node has to release its bodies on the
  // way out because nothing else in this test does.
  mel("delete em;");
  EXPECT_EQ(emitterActorCount(), 0u);
}

TEST_F(RigidBodyEmitter, TheWorldsShutdownTakesTheBodiesBeforeTheNodeGoes) {
  buildWorld(emitterMel("em", "setAttr emShape.rate 3;"));
  emitOnce("emShape");
  // Shutdown comes first, while the emitter still holds three bodies. The emitter must have
  // dropped its pointers by the time it is deleted, or it would release actors that are already
  // gone.
  throng::getPhysicsManager()->shutDown();
  EXPECT_EQ(emitterNamed("emShape")->runtime().slotCount(), 0u);
  mel("delete em;");
  // Physics is started again so that whatever runs after this test finds a working manager.
  ASSERT_TRUE(throng::getPhysicsManager()->initPhysics());
}

TEST_F(RigidBodyEmitter, ASavedSceneKeepsItsSettingsAndNoBodies) {
  buildWorld(emitterMel("em",
                        "setAttr emShape.emitterID 7; setAttr emShape.displayMode 1; setAttr emShape.primitiveType 1;"
                        "setAttr emShape.emitterType 3; setAttr emShape.contactEvent 4; setAttr emShape.rate 5;"
                        "setAttr emShape.frameSpeed 0.25; setAttr emShape.boxZ 3; setAttr emShape.bombLife 6;"
                        "setAttr emShape.bombRadius 4.5; setAttr emShape.bombForce 30;"
                        "setAttr emShape.actionName[0] -type \"string\" wave;"
                        "setAttr emShape.boneName[0] -type \"string\" hand; setAttr emShape.startFrame[0] 10.7;"
                        "setAttr emShape.emitDirZ[0] -1;"));
  // The scene is saved while thrown bodies exist, so the check for no bodies after reopening has
  // something to catch.
  emitOnce("emShape");
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char folder[] = "/tmp/rbd_emitter_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/emitter.ma";
  ASSERT_TRUE(mhost::saveSceneFile(file));
  // Emptying the scene first makes sure that the values checked below come from the file and not
  // from the old node.
  mhost::Scene::current().newScene();
  EXPECT_EQ(emitterActorCount(), 0u);
  const MStatus opened = mhost::openSceneFile(file);
  // File and folder go before the result is asserted, so a failed open leaves nothing behind. The
  // file goes first because rmdir refuses a folder that is not empty.
  std::remove(file.c_str());
  rmdir(folder);
  ASSERT_TRUE(opened) << mhost::scriptEditorText();
  const std::pair<const char*, double> values[] = {
      {"emitterID", 7},      {"displayMode", 1}, {"primitiveType", 1}, {"emitterType", 3},
      {"contactEvent", 4},   {"rate", 5},        {"frameSpeed", 0.25}, {"boxZ", 3},
      {"bombLife", 6},       {"bombRadius", 4.5}, {"bombForce", 30},
  };
  // Exact comparison works because these values, such as 0.25 and 4.5, are exact in binary. 10.7
  // is not, and is compared as a float below.
  for (const auto& v : values) EXPECT_EQ(plugOf("emShape", v.first).asDouble(), v.second) << v.first;
  EXPECT_STREQ(plugOf("emShape", "actionName").elementByLogicalIndex(0).asString().asChar(), "wave");
  EXPECT_STREQ(plugOf("emShape", "boneName").elementByLogicalIndex(0).asString().asChar(), "hand");
  EXPECT_FLOAT_EQ(plugOf("emShape", "startFrame").elementByLogicalIndex(0).asFloat(), 10.7f);
  EXPECT_FLOAT_EQ(plugOf("emShape", "emitDirZ").elementByLogicalIndex(0).asFloat(), -1.0f);
  EXPECT_EQ(emitterNamed("emShape")->runtime().slotCount(), 0u);
}

// ---- cache records and data messages ----

class EmitterRecords : public RigidBodyEmitter {
 protected:
  // The temporary file goes away by itself when it is closed.
  void SetUp() override {
    RigidBodyEmitter::SetUp();
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
  }
  // The file may be null here if the set-up failed to open it.
  void TearDown() override {
    if (file_ != nullptr) std::fclose(file_);
    RigidBodyEmitter::TearDown();
  }
  // Pulls `message` on the emitter with the file behind emitterCacheStream; answers readFailed.
  bool pullWithFile(const std::string& shape, const char* message) {
    // A pulled plug takes no arguments, so the stream travels through the emitterCacheStream
    // mailbox for as long as `scope` lives. "ocache" writes (readMode 0) and other messages read
    // (readMode 1). Work starts at the file's current position, so rewind before reading.
    throng::EmitterCacheStream stream;
    stream.file = file_;
    stream.readMode = std::strcmp(message, "ocache") == 0 ? 0 : 1;
    throng::MailboxScope<throng::EmitterCacheStream> scope(throng::emitterCacheStream, &stream);
    throng::pullPlug(named(shape), message);
    return stream.readFailed != 0;
  }
  // The emitter answers by filling the array behind the emitterDoubleArray mailbox. It is copied
  // to a std::vector so that whole answers can be compared at once.
  std::vector<double> pullArray(const std::string& shape, const char* message) {
    MDoubleArray values;
    throng::MailboxScope<MDoubleArray> scope(throng::emitterDoubleArray, &values);
    throng::pullPlug(named(shape), message);
    std::vector<double> out;
    for (unsigned i = 0; i < values.length(); ++i) out.push_back(values[i]);
    return out;
  }
  // Owned by the fixture. A test that swaps in a new file closes the old one first, and TearDown
  // closes the last.
  std::FILE* file_ = nullptr;
};

TEST_F(EmitterRecords, ThreeBodiesWithTheSecondRemovedWriteTheGoldenRecord) {
  buildWorld(emitterMel("em", "setAttr em.rotateY 90; setAttr em.translate 1 2 3; setAttr emShape.rate 3;"
                              "setAttr emShape.boxX 2; setAttr emShape.boxY 4; setAttr emShape.boxZ 6;"));
  emitOnce("emShape");
  HrdRBDEmitter* emitter = emitterNamed("emShape");
  auto& state = emitter->runtime();
  ASSERT_EQ(state.slotCount(), 3u);
  // Releasing the body, nulling the pointer and clearing the alive flag belong together: this is
  // the state a body deleted on contact leaves behind. The slot itself stays, so later slots keep
  // their numbers.
  throng::releaseEmitterBody(state.bodies[1]);
  state.bodies[1] = nullptr;
  state.bodyAlive[1] = 0;
  pullWithFile("emShape", "ocache");
  // Two header floats and 15 floats for each of three slots make 47 floats, or 188 bytes. A slot
  // holds nine axis values, three for the position and three half extents.
  ASSERT_EQ(fileBytes(file_).size(), 188u);
  const std::vector<float> f = fileFloats(file_);
  EXPECT_EQ(f[0], 3.0f);
  EXPECT_EQ(f[1], 0.0f);
  // Slot 1 starts at 2 + 15 = 17. A removed body still fills its whole slot, with 99999 in each
  // place, so the record's length depends on the slot count alone.
  for (size_t k = 0; k < 15; ++k) EXPECT_EQ(f[17 + k], 99999.0f);
  // A body turned 90 degrees about y: x axis (0, 0, -1), y axis (0, 1, 0), z axis (1, 0, 0).
  const float axes[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
  for (size_t slot : {0u, 2u}) {
    // Slot 0 starts at 2 and slot 2 at 32, so the last body's x is f[41].
    const size_t at = 2 + slot * 15;
    for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(f[at + k], axes[k], 1e-6) << slot << " " << k;
    const PxVec3 p = state.bodies[slot]->getGlobalPose().p;
    EXPECT_EQ(f[at + 9], p.x);
    EXPECT_EQ(f[at + 10], p.y);
    EXPECT_EQ(f[at + 11], p.z);
    EXPECT_EQ(f[at + 12], 1.0f);
    // Half extents are stored, not sides: boxX 2, boxY 4 and boxZ 6 become 1, 2 and 3.
    EXPECT_EQ(f[at + 13], 2.0f);
    EXPECT_EQ(f[at + 14], 3.0f);
  }

  // Read back: three entries, the removed one drawn by nobody and reported at the origin.
  std::rewind(file_);
  EXPECT_FALSE(pullWithFile("emShape", "_ReadCacheMsg"));
  const auto& playback = emitter->playback();
  EXPECT_EQ(playback.cachedPresent, std::vector<int>({1, 0, 1}));
  // Three values per slot, so index 3 is the x half extent of the removed slot 1.
  EXPECT_EQ(playback.cachedHalfExtents[3], 0.0f);
  const std::vector<double> fetched = pullArray("emShape", "_FetchDataMsg");
  // The count, then six values per slot: position and turn in degrees, 1 + 3 * 6 = 19. Slot 0 has
  // its position at 1 to 3 and its turns at 4 to 6; the removed slot fills 7 to 12 with zeros, and
  // slot 2 starts at 13.
  ASSERT_EQ(fetched.size(), 19u);
  EXPECT_EQ(fetched[0], 3.0);
  EXPECT_NEAR(fetched[1], f[11], 1e-6);
  EXPECT_NEAR(fetched[5], 90.0, 1e-3);  // y turn in degrees
  for (size_t k = 7; k < 13; ++k) EXPECT_EQ(fetched[k], 0.0) << k;
  EXPECT_NEAR(fetched[13], f[41], 1e-6);
}

TEST_F(EmitterRecords, AnEmitterPlayedFromTheCacheWritesTheRecordItReadAgain) {
  // A turn of 30 degrees gives axis values that are not whole numbers, so the byte comparison at
  // the end would show the rounding of a detour through another form of rotation.
  buildWorld(emitterMel("em", "setAttr em.rotateY 30; setAttr emShape.rate 3; setAttr emShape.boxY 4;"));
  emitOnce("emShape");
  auto& state = emitterNamed("emShape")->runtime();
  ASSERT_EQ(state.slotCount(), 3u);
  throng::releaseEmitterBody(state.bodies[1]);
  state.bodies[1] = nullptr;
  state.bodyAlive[1] = 0;
  pullWithFile("emShape", "ocache");
  const std::vector<unsigned char> written = fileBytes(file_);
  ASSERT_EQ(written.size(), 188u);
  // Played back: the bodies go with the reset, the record comes from the file.
  throng::pullPlug(named("emShape"), "_ResetMsg");
  // With no live slots left, the second record can come from nothing but what was read back.
  ASSERT_EQ(state.slotCount(), 0u);
  std::rewind(file_);
  EXPECT_FALSE(pullWithFile("emShape", "_ReadCacheMsg"));
  // A new file keeps the first record's bytes out of the comparison.
  std::fclose(file_);
  file_ = std::tmpfile();
  pullWithFile("emShape", "ocache");
  EXPECT_EQ(fileBytes(file_), written);
}

// An emitter without slots writes a single float, without the second header value. Reading that
// short record is no failure: it means zero bodies, and the data message answers with just the
// count.
TEST_F(EmitterRecords, AnEmitterThatNeverThrewWritesOneZero) {
  buildWorld(emitterMel("em"));
  pullWithFile("emShape", "ocache");
  EXPECT_EQ(fileFloats(file_), std::vector<float>({0.0f}));
  std::rewind(file_);
  EXPECT_FALSE(pullWithFile("emShape", "_ReadCacheMsg"));
  EXPECT_TRUE(emitterNamed("emShape")->playback().cachedPresent.empty());
  EXPECT_EQ(pullArray("emShape", "_FetchDataMsg"), std::vector<double>({0.0}));
}

TEST_F(EmitterRecords, ATruncatedOrGarbageRecordIsReportedAndLeavesNoBodies) {
  buildWorld(emitterMel("em", "setAttr emShape.rate 2;"));
  emitOnce("emShape");
  pullWithFile("emShape", "ocache");
  const std::vector<unsigned char> whole = fileBytes(file_);
  // Two slots: (2 + 2 * 15) * 4 = 128 bytes. Slot 0 ends at byte 68, so the cut at 100 falls
  // inside slot 1.
  ASSERT_EQ(whole.size(), 128u);
  std::rewind(file_);
  ASSERT_FALSE(pullWithFile("emShape", "_ReadCacheMsg"));
  // A good read comes first so that the first damaged one has old playback data to clear away.
  ASSERT_EQ(emitterNamed("emShape")->playback().cachedPresent.size(), 2u);
  // Copied by value: reading records, good or bad, must not move the live bodies.
  const PxVec3 before = emitterNamed("emShape")->runtime().bodies[0]->getGlobalPose().p;

  // A count of 1e9 would need 60 GB of slots, and nothing follows the header. The reader has to
  // report this as a failed read.
  const float huge[2] = {1.0e9f, 0.0f};
  const std::vector<std::vector<unsigned char>> damaged = {
      std::vector<unsigned char>(whole.begin(), whole.begin() + 100),  // cut inside the second slot
      std::vector<unsigned char>(whole.begin(), whole.begin() + 6),    // cut inside the header
      std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(huge),
                                 reinterpret_cast<const unsigned char*>(huge) + 8),  // a count beyond the file
  };
  for (const auto& bytes : damaged) {
    std::fclose(file_);
    file_ = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file_);
    // Between writing and reading the same stream, C requires a repositioning call such as this
    // one.
    std::rewind(file_);
    EXPECT_TRUE(pullWithFile("emShape", "_ReadCacheMsg")) << bytes.size();
    EXPECT_TRUE(emitterNamed("emShape")->playback().cachedPresent.empty());
    EXPECT_TRUE(emitterNamed("emShape")->playback().cachedMatrices.empty());
    EXPECT_EQ(pullArray("emShape", "_FetchDataMsg"), std::vector<double>({0.0}));
  }
  EXPECT_EQ(emitterNamed("emShape")->runtime().bodies[0]->getGlobalPose().p, before);
}

TEST_F(EmitterRecords, BombsAreReportedInTheOrderTheyWentOff) {
  buildWorld(emitterMel("em"));
  // Bombs lie in parallel arrays, three floats per bomb in bombPoints and one entry in each of the
  // others. The answer interleaves them as x, y, z, radius; lives and forces are left out.
  auto& state = emitterNamed("emShape")->runtime();
  state.bombPoints = {1, 2, 3, 4, 5, 6};
  state.bombRadii = {2.0f, 0.5f};
  state.bombLives = {1, 1};
  state.bombForces = {100, 100};
  EXPECT_EQ(pullArray("emShape", "_GetBombInfo"), std::vector<double>({1, 2, 3, 2, 4, 5, 6, 0.5}));
}

// ---- contact events ----

TEST_F(RigidBodyEmitter, BombsOfLivesZeroAndThreeAge) {
  buildWorld();
  // A runtime of its own, without an emitter node, so the step works on exactly the two bombs set
  // here.
  throng::EmitterRuntime state;
  state.bombPoints = {0, 0, 0, 1, 1, 1};
  state.bombRadii = {1.0f, 2.0f};
  state.bombLives = {0, 3};
  state.bombForces = {5, 6};
  throng::runBombStep(state, scene(), 2, 1.0f, 1.0f);
  // The bomb with life 0 is dropped and the one with 3 goes down to 2. The four arrays have to
  // shrink together: losing one radius means losing three point values, or the survivor would go
  // off in the wrong place.
  EXPECT_EQ(state.bombLives, std::vector<int>({2}));
  EXPECT_EQ(state.bombRadii, std::vector<float>({2.0f}));
  EXPECT_EQ(state.bombPoints, std::vector<float>({1, 1, 1}));
  EXPECT_EQ(state.bombForces, std::vector<int>({6}));
}

// An emitter 3 above the ground throwing one box a frame straight down, with `event`.
std::string dropperMel(int event, const std::string& more = "") {
  // rotateX 180 points the throwing axis at the ground. A box with half extent 0.5 touches the
  // plane when its centre reaches 0.5.
  return emitterMel("em", "setAttr em.translate 0 3 0; setAttr em.rotateX 180; setAttr emShape.frameSpeed 4;"
                          "setAttr emShape.contactEvent " +
                              std::to_string(event) + ";" + more);
}

TEST_F(RigidBodyEmitter, HoldBodiesFreezeWhereTheyReachTheGround) {
  buildWorld(dropperMel(1));
  startFrame();
  frames(2, 30);
  const auto& state = emitterNamed("emShape")->runtime();
  ASSERT_GE(state.slotCount(), 20u);
  const PxVec3 first = state.bodies[0]->getGlobalPose().p;
  // The ground is not something to ride on, so the box is stuck but not attached. Being kinematic
  // keeps gravity and collisions from moving it.
  EXPECT_TRUE(state.stuck[0]);
  EXPECT_FALSE(state.attached[0]);
  EXPECT_TRUE(kinematic(state.bodies[0]));
  // The box stopped within one frame's fall of touching the plane.
  EXPECT_LE(first.y, 0.5f);
  EXPECT_GT(first.y, -1.0f);
  frames(31, 40);
  // Compared exactly: a held body's pose is left alone, so even a tiny drift would be an error.
  EXPECT_EQ(state.bodies[0]->getGlobalPose().p, first);
}

TEST_F(RigidBodyEmitter, HoldBodiesRideAMovingPrimitiveAndStayWhenItIsRebuilt) {
  // Without terrain the primitive is the one thing the boxes can land on, so a stuck box here is
  // also an attached one.
  buildWorld("setAttr throngGlobal.noTerrain 1;" +
             std::string("createNode HrdKinePrim -n primShape -p `createNode transform -n prim`;"
                         "setAttr prim.scale 6 1 6; setAttr prim.translateY -0.5;") +
             dropperMel(1, "setAttr emShape.rate 1;"));
  startFrame();
  frames(2, 12);
  const auto& state = emitterNamed("emShape")->runtime();
  ASSERT_TRUE(state.stuck[0]);
  ASSERT_TRUE(state.attached[0]);
  const PxVec3 held = state.bodies[0]->getGlobalPose().p;
  // The primitive moves 2 along x and the held box has to move by the same 2, keeping its height.
  mel("setAttr prim.translateX 2;");
  frames(13, 14);
  const PxVec3 moved = state.bodies[0]->getGlobalPose().p;
  EXPECT_NEAR(moved.x - held.x, 2.0f, 1e-4);
  EXPECT_NEAR(moved.y, held.y, 1e-4);
  // A sphere now: the primitive's actor is made anew and the box no longer follows anything.
  mel("setAttr primShape.primType 1;");
  frames(15, 16);
  mel("setAttr prim.translateX 5;");
  frames(17, 18);
  // The primitive has gone on to x 5, but its old actor no longer exists. The box must let go of
  // that actor and stay put rather than jump to the new one.
  EXPECT_NEAR(state.bodies[0]->getGlobalPose().p.x, moved.x, 1e-4);
}

TEST_F(RigidBodyEmitter, DeleteBodiesVanishOnTheGroundAndBombsGoOffThere) {
  // The two emitters stand 10 apart, so their boxes do not meet. Both throw from height 3 at speed
  // 4, so both boxes are expected to be gone by the same frame.
  buildWorld(dropperMel(3) + emitterMel("bomb", "setAttr bomb.translate 10 3 0; setAttr bomb.rotateX 180;"
                                                "setAttr bombShape.frameSpeed 4; setAttr bombShape.contactEvent 4;"
                                                "setAttr bombShape.bombLife 0; setAttr bombShape.bombRadius 3;"));
  startFrame();
  frame(2);
  // One body each; then the boxes fall until they reach the ground.
  mel("setAttr emShape.rate 0; setAttr bombShape.rate 0;");
  const auto& deleted = emitterNamed("emShape")->runtime();
  const auto& bombs = emitterNamed("bombShape")->runtime();
  ASSERT_EQ(bombs.slotCount(), 1u);
  int f = 3;
  // Stops right after the frame in which the bomb went off, since a bomb of life 0 is gone one
  // frame later. `f` is then the next frame to play, and the limit of 40 ends the loop if the body
  // never lands.
  for (; f < 40 && bombs.bodyAlive[0] == 1; ++f) frame(f);
  ASSERT_EQ(bombs.bodyAlive[0], 0);
  EXPECT_EQ(bombs.bodies[0], nullptr);
  EXPECT_EQ(deleted.bodyAlive[0], 0);
  EXPECT_EQ(deleted.bodies[0], nullptr);
  EXPECT_EQ(emitterActorCount(), 0u);
  ASSERT_EQ(bombs.bombCount(), 1u);
  // The start point lies up to 1 to either side of the emitter's x of 10. The height is that of
  // the box's centre at contact, so 0.5 at most.
  EXPECT_NEAR(bombs.bombPoints[0], 10.0f, 1.0f);
  EXPECT_LE(bombs.bombPoints[1], 0.5f);
  EXPECT_EQ(bombs.bombRadii[0], 3.0f);
  EXPECT_EQ(bombs.bombForces[0], 100);
  // Life 0: published for the frame it went off in only.
  frame(f);
  EXPECT_EQ(bombs.bombCount(), 0u);
}

// ---- missiles ----

// A kinematic box made on the SDK, marked as a missile target of `owner` when `target`.
physx::PxRigidDynamic* targetBox(const PxVec3& at, const MObject& owner, bool target) {
  // Kinematic, so the target stays where the test puts it. PhysX does not own userData, so the tag
  // made here has to be deleted by releaseTargetBox.
  physx::PxRigidDynamic* box = dropBox(at, PxVec3(0.5f));
  box->setRigidDynamicFlag(physx::PxRigidDynamicFlag::eKINEMATIC, true);
  auto* tag = new throng::ActorTag;
  tag->node = owner;
  tag->rbdTarget = target ? 1 : 0;
  shapesOf(*box)[0]->userData = tag;
  return box;
}

void releaseTargetBox(physx::PxRigidDynamic* box) {
  // The tag goes first, because after the release there is no shape left to reach it through.
  delete static_cast<throng::ActorTag*>(shapesOf(*box)[0]->userData);
  box->release();
}

TEST_F(RigidBodyEmitter, MissilesFlyStraightWithoutTargetsAndLandOnOne) {
  buildWorld(emitterMel("em", "setAttr emShape.emitterType 3; setAttr emShape.frameSpeed 0.5;"));
  emitOnce("emShape");
  const auto& state = emitterNamed("emShape")->runtime();
  ASSERT_EQ(state.slotCount(), 1u);
  physx::PxRigidDynamic* missile = state.bodies[0];
  // Missiles are moved by setting their pose, not by the solver. The first pull throws one and
  // each further pull carries it frameSpeed along its own y axis, here 0.5.
  EXPECT_TRUE(kinematic(missile));
  const PxVec3 start = missile->getGlobalPose().p;
  emitOnce("emShape");
  EXPECT_NEAR(missile->getGlobalPose().p.y - start.y, 0.5f, 1e-6);
  EXPECT_NEAR(missile->getGlobalPose().p.x, start.x, 1e-6);

  // A box that is not marked is no target; the marked one is.
  physx::PxRigidDynamic* unmarked = targetBox(PxVec3(-4, 1, 0), named("em"), false);
  physx::PxRigidDynamic* target = targetBox(PxVec3(start.x + 3.0f, 2.0f, start.z), named("em"), true);
  // Twenty pulls allow 10 units of flight to a target 3 to the side, which leaves room for
  // turning. The positions are then equal exactly, so the missile takes the target's place instead
  // of stepping past it.
  for (int i = 0; i < 20; ++i) emitOnce("emShape");
  EXPECT_EQ(missile->getGlobalPose().p, target->getGlobalPose().p);
  // It sits on the target as it moves, keeping the x axis on the upper side.
  target->setGlobalPose(physx::PxTransform(target->getGlobalPose().p + PxVec3(0.2f, 0, 0)));
  emitOnce("emShape");
  EXPECT_EQ(missile->getGlobalPose().p, target->getGlobalPose().p);
  // Column 0 of the rotation is the missile's x axis; its y part must not point down, with a small
  // allowance for rounding.
  EXPECT_GE(physx::PxMat33(missile->getGlobalPose().q).column0.y, -1e-6f);

  // The target released: the missile flies straight on, touching no released actor.
  const PxVec3 last = missile->getGlobalPose().p;
  // Position and y axis are copied before the target goes, since the next pull moves the missile.
  // It should then advance 0.5 along this old heading, which shows that the released target no
  // longer steers it.
  const PxVec3 heading = physx::PxMat33(missile->getGlobalPose().q).column1;
  releaseTargetBox(target);
  emitOnce("emShape");
  EXPECT_NEAR((missile->getGlobalPose().p - (last + heading * 0.5f)).magnitude(), 0.0f, 1e-5);
  releaseTargetBox(unmarked);
}

}  // namespace
