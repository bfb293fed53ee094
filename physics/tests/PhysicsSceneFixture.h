#pragma once
// Scenes for the physics layer's tests: the whole plug-in loaded in the test process (so the
// physics world is up and every node type registered), MEL to build the scene, a brain post node
// whose pulls run real post steps, and bodies made directly on the SDK to watch the world.

#include "physics/PhysicsManager.h"
#include "plugin/PluginEntry.h"

#include <PxPhysicsAPI.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <mayahost/Callbacks.h>
#include <mayahost/Host.h>
#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/Messages.h>
#include <mayahost/Progress.h>
#include <mayahost/Scene.h>
#include <mayahost/SceneFile.h>
#include <mayahost/TimeControl.h>
#include <mayahost/Viewport.h>

#include <HostLookups.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace physicstest {

using throngtest::named;
using Lines = std::vector<std::string>;

inline MPlug plugOf(const std::string& node, const char* attribute) {
  return MFnDependencyNode(named(node)).findPlug(attribute, false);
}

inline physx::PxScene& scene() {
  return *throng::getPhysicsManager()->scene();
}
inline physx::PxPhysics& physics() {
  return *throng::getPhysicsManager()->physics();
}

/// A dynamic box of the given half extents and density 1, at `position`, in the world's scene.
/// Released with the world when the test does not release it.
inline physx::PxRigidDynamic* dropBox(const physx::PxVec3& position, const physx::PxVec3& halfExtents) {
  physx::PxRigidDynamic* box = physics().createRigidDynamic(physx::PxTransform(position));
  physx::PxMaterial* material = physics().createMaterial(0.5f, 0.5f, 0.0f);
  box->createShape(physx::PxBoxGeometry(halfExtents), *material);
  material->release();
  physx::PxRigidBodyExt::updateMassAndInertia(*box, 1.0f);
  scene().addActor(*box);
  return box;
}

/// The shapes of an actor.
inline std::vector<physx::PxShape*> shapesOf(const physx::PxRigidActor& actor) {
  std::vector<physx::PxShape*> shapes(actor.getNbShapes());
  actor.getShapes(shapes.data(), static_cast<physx::PxU32>(shapes.size()));
  return shapes;
}

class PhysicsScene : public ::testing::Test {
 public:
  /// Runs MEL text; fails the test (with the script editor) when it fails.
  static void mel(const std::string& text) {
    ASSERT_TRUE(mhost::runMelText(text, false, nullptr)) << text << "\n" << mhost::scriptEditorText();
  }

 protected:
  void SetUp() override {
    mhost::Scene::current().newScene();
    mhost::clearLog();
    mhost::resetProgressWindow();
    ASSERT_TRUE(MGlobal::executeCommand("global proc HrdInitThrong() {}"));
    plugin_ = mhost::makeInProcessPlugin("physicsTests");
    loadPlugin();
  }
  /// Loads the plug-in into the test's plug-in object: physics world, node types and callbacks.
  void loadPlugin() {
    const int api = mhost::messageApiVersion();
    const throng::SaveMessageNumbers numbers{mhost::sceneMessageNumber(mhost::SceneBeforeSaveCheck, api),
                                             mhost::sceneMessageNumber(mhost::SceneBeforeSave, api),
                                             mhost::sceneMessageNumber(mhost::SceneAfterSave, api)};
    ASSERT_TRUE(throng::initializeThrong(plugin_, numbers)) << mhost::scriptEditorText();
  }
  void TearDown() override {
    mhost::Scene::current().newScene();
    throng::uninitializeThrong(plugin_);
    mhost::retireInProcessPlugin(plugin_);
    mhost::resetProgressWindow();
    mhost::resetTimeState();
    mhost::resetView();
  }

  static Lines errors() { return mhost::loggedTexts(mhost::MessageKind::Error); }

  /// Saves the scene into a fresh folder as `name`, opens it anew and removes the file.
  static void saveAndReopen(const std::string& name) {
    char folder[] = "/tmp/physics_scene_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/" + name;
    ASSERT_TRUE(mhost::saveSceneFile(file));
    mhost::Scene::current().newScene();
    const MStatus opened = mhost::openSceneFile(file);
    std::remove(file.c_str());
    rmdir(folder);
    ASSERT_TRUE(opened) << mhost::scriptEditorText();
  }

  /// The settings node "throngGlobal" and the post node "post".
  static void buildWorld(const std::string& settings = "") {
    mel("createNode HrdGlobal -n throngGlobal; createNode HrdBrainPost -n post;" + settings);
  }
  /// Arms the post node's reset and pulls the start frame (frame 1): ground and primitives rebuilt.
  static void startFrame() {
    bool ignored = false;
    plugOf("post", "_ResetMsg").getValue(ignored);
    frame(1);
  }
  /// One post step at `at`.
  static void frame(double at) {
    plugOf("post", "input").setMTime(MTime(at, MTime::uiUnit()));
    plugOf("post", "output").asFloat();
  }
  /// Post steps for frames `from` to `to`.
  static void frames(int from, int to) {
    for (int f = from; f <= to; ++f) frame(f);
  }

  MObject plugin_;
};

}  // namespace physicstest
