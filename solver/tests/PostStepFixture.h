#pragma once
// Crowds for the post step's tests: the whole plug-in loaded in the test process with real agents
// placed by the placement command (world/tests/PlacementFixture.h), an HrdBrainPost node, and
// what the post step reaches that is not built yet recorded instead of done: the physics layer's
// post-step functions, the agents' physics and rig-match services, and the rigid-body and particle
// emitters, which are test doubles registered under the plug-in's type names. Every recorded call
// is one line of trace(), in the order made.

#include "solver/tests/EmitterDoubleSwap.h"
#include "world/tests/PlacementFixture.h"

#include "agent/AgentNode.h"
#include "agent/AgentServices.h"
#include "cache/AgentCacheFiles.h"
#include "cache/CacheLayout.h"
#include "core/AttributeTable.h"
#include "core/NodeTypeIds.h"
#include "physics/PostStepPhysics.h"

#include <maya/MDataBlock.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>
#include <maya/MTypeId.h>
#include <mayahost/Strings.h>

#include <string>
#include <vector>

namespace posttest {

using placementtest::Lines;
using placementtest::named;
using placementtest::plugOf;

inline Lines& trace() {
  static Lines lines;
  return lines;
}

inline std::string nameOf(const MObject& node) {
  return mhost::str(MFnDependencyNode(node).name());
}
/// An agent by the name of its transform ("HrdAgent3").
inline std::string agentName(const throng::HrdAgent& agent) {
  return nameOf(MFnDagNode(agent.thisMObject()).parent(0));
}

const throng::AttrRow kEmitterRows[] = {
    {"_EntryMsg", "em", throng::AttrType::Bool},     {"_EmitMsg", "emm", throng::AttrType::Bool},
    {"_ResetMsg", "rm", throng::AttrType::Bool},     {"_WriteCacheMsg", "ocache", throng::AttrType::Bool},
    {"_ReadCacheMsg", "icache", throng::AttrType::Bool},
};

/// The rigid-body emitter: records its messages; its cache record is one float, 100 + its number
/// in the scene's order of emitters at the time of writing, which a read records back. The first
/// `_EmitMsg` after `scriptOnEmit` was set runs it as MEL (once), as a scene's script may.
class Emitter : public MPxLocatorNode {
 public:
  static MObject attrs[5];
  static int written;
  static std::string scriptOnEmit;
  static void* creator() { return new Emitter; }
  static MStatus initialize() {
    MStatus s = throng::createAttributes(kEmitterRows, attrs);
    return s ? throng::declareAffects(attrs[0], &attrs[1], 4) : s;
  }
  MStatus compute(const MPlug& plug, MDataBlock&) override {
    const std::string name = nameOf(thisMObject());
    if (plug == attrs[1]) {
      trace().push_back(name + "._EmitMsg");
      std::string script;
      script.swap(scriptOnEmit);
      if (!script.empty() && !MGlobal::executeCommand(script.c_str())) trace().push_back("script failed");
    }
    if (plug == attrs[2]) trace().push_back(name + "._ResetMsg");
    throng::EmitterCacheStream* stream = throng::emitterCacheStream.get();
    if (plug == attrs[3] && stream != nullptr) throng::writeCacheFloat(stream->file, 100.0f + written++);
    if (plug == attrs[4] && stream != nullptr) {
      float value = 0.0f;
      if (!throng::FileFloatReader(stream->file).next(&value)) stream->readFailed = 1;
      trace().push_back(name + " read " + std::to_string(static_cast<int>(value)));
    }
    return MS::kSuccess;
  }
};
inline MObject Emitter::attrs[5];
inline int Emitter::written = 0;
inline std::string Emitter::scriptOnEmit;

class PostStepTest : public placementtest::PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    trace().clear();
    Emitter::written = 0;
    Emitter::scriptOnEmit.clear();
    doubles_ = mhost::makeInProcessPlugin("postStepDoubles");
    MFnPlugin fn(doubles_);
    ASSERT_TRUE(solvertest::setAsideRigidBodyEmitter(plugin_));
    ASSERT_TRUE(fn.registerNode("HrdRBDEmitter", MTypeId(throng::kHrdRBDEmitterTypeId), Emitter::creator,
                                Emitter::initialize, MPxNode::kLocatorNode));
    savedPhysics_ = throng::postStepPhysics();
    savedAgentPhysics_ = throng::agentPhysicsServices();
    savedCache_ = throng::agentCacheServices();
    recordServices();
  }
  void TearDown() override {
    throng::postStepPhysics() = savedPhysics_;
    throng::agentPhysicsServices() = savedAgentPhysics_;
    throng::agentCacheServices() = savedCache_;
    mhost::Scene::current().newScene();
    mhost::retireInProcessPlugin(doubles_);
    solvertest::restoreRigidBodyEmitter(plugin_);
    PlacementTest::TearDown();
  }

  static void recordServices() {
    throng::PostStepPhysics& p = throng::postStepPhysics();
    p.rebuildTerrainActors = [] {
      trace().push_back("rebuildTerrainActors");
      return terrainCount();
    };
    p.resetGroundPlane = [] { trace().push_back("resetGroundPlane"); };
    p.rebuildKinematicPrimitives = [] { trace().push_back("rebuildKinematicPrimitives"); };
    p.updateTerrain = [] { trace().push_back("updateTerrain"); };
    p.applyFieldForces = [] { trace().push_back("applyFieldForces"); };
    p.updateKinematicPrimitives = [](bool force) {
      trace().push_back(std::string("updateKinematicPrimitives") + (force ? " forced" : ""));
    };
    p.sendFieldForcesToAgents = [] { trace().push_back("sendFieldForcesToAgents"); };
    p.emitAgentParticles = [](const MObjectArray& agents, const MObjectArray& emitters) {
      trace().push_back("emitAgentParticles " + std::to_string(agents.length()) + " agents " +
                        std::to_string(emitters.length()) + " emitters");
    };
    p.interpolateKinematicBodies = [](float fraction) {
      trace().push_back("interpolate " + std::to_string(fraction).substr(0, 5));
    };
    p.clearKinematicBodies = [] { trace().push_back("clearKinematicBodies"); };

    throng::AgentPhysicsServices& a = throng::agentPhysicsServices();
    a.releaseRagdoll = [](throng::HrdAgent& agent, bool, bool) { trace().push_back("reset " + agentName(agent)); };
    a.releaseBoneJoints = [](throng::HrdAgent& agent) { trace().push_back("resetWithDyn " + agentName(agent)); };
    a.fillClothInfo = [](throng::HrdAgent& agent) { trace().push_back("fillClothInfo " + agentName(agent)); };
    a.syncPartialKinematicActors = [](throng::HrdAgent& agent) {
      trace().push_back("kinematic " + agentName(agent));
    };
    throng::agentCacheServices().matchOriginalAgent = [](throng::HrdAgent& agent, const MObject&, bool meshDrive) {
      if (meshDrive) trace().push_back("meshDrive " + agentName(agent));
    };
  }

  /// What rebuildTerrainActors answers.
  static int& terrainCount() {
    static int count = 0;
    return count;
  }

  /// Agent types "a" (position 1) and "b" (position 2) with `a` and `b` agents placed, one place
  /// node each, and the post node "post". Agents of a come first.
  void buildCrowd(int a, int b) {
    buildTypes({"a", "b"});
    std::string text;
    if (a > 0)
      text += placementtest::placeMel("placeA", a) +
              "setAttr placeAShape.proportion[0] 1; setAttr placeAShape.proportion[1] 1; "
              "setAttr placeAShape.proportion[2] 1;\n";
    if (b > 0)
      text += placementtest::placeMel("placeB", b) + "setAttr placeB.translate 0 0 30;\n" +
              "setAttr placeBShape.proportion[0] 2; setAttr placeBShape.proportion[1] 2; "
              "setAttr placeBShape.proportion[2] 1;\n";
    mel(text);
    ASSERT_EQ(placement(), 1) << mhost::scriptEditorText();
    ASSERT_EQ(static_cast<int>(agentNames().size()), a + b);
    post_ = MFnDependencyNode().create("HrdBrainPost", "post");
    trace().clear();
  }

  /// A cloth of type b's own: an HrdCloth fed by a mesh ("clothMeshShape"), linked into the agent
  /// group.
  static void giveTypeBCloth() {
    mel("polyPlane -ch 0 -n clothMesh;\n"
        "createNode HrdCloth -n cloth_b;\n"
        "connectAttr clothMeshShape.outMesh cloth_b.cloth;\n"
        "connectAttr cloth_b.clothInfo Agent_b.clothInfo[0];\n");
  }

  /// The agent shapes in the scene's order.
  static MObjectArray agentShapes() {
    MObjectArray shapes;
    for (const std::string& name : agentNames()) shapes.append(named(name + "Shape"));
    return shapes;
  }

  void message(const char* name) const {
    bool ignored = false;
    MFnDependencyNode(post_).findPlug(name, false).getValue(ignored);
  }
  /// Sets the post node's `input` to `frame` and reads `output`: one post step. Answers what the
  /// step left in `output`.
  float pull(double frame) const {
    MFnDependencyNode fn(post_);
    fn.findPlug("input", false).setMTime(MTime(frame, MTime::uiUnit()));
    return fn.findPlug("output", false).asFloat();
  }

  MObject post_;
  MObject doubles_;
  throng::PostStepPhysics savedPhysics_;
  throng::AgentPhysicsServices savedAgentPhysics_;
  throng::AgentCacheServices savedCache_;
};

}  // namespace posttest
