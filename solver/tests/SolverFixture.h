#pragma once
// The whole plug-in loaded into the test process (world/tests/PlacementFixture.h), with two node
// types played by small doubles from a second test plug-in (the plug-in's own post node is
// deregistered for the test and registered again after it):
//   - HrdBrainPost, which prints the brain's messages to the script editor as it gets them
//     ("<node> break", "<node> reset", "<node> unbreak") and, for its post step (`output`, pulled
//     by the frame driver after every time change), runs `gPostStep` when a test set it;
//   - HrdRBDEmitter, which answers `_GetBombInfo` with the numbers in `gBombNumbers`.
// Script editor prints are the trace: the brain tests print a line per solver step from the
// scene's pre-frame hook.

#include "core/Mailboxes.h"
#include "core/NodeTypeIds.h"
#include "solver/BrainNode.h"
#include "solver/BrainPostNode.h"
#include "solver/tests/EmitterDoubleSwap.h"
#include "world/tests/PlacementFixture.h"

#include <maya/MDataBlock.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPlugin.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPxNode.h>

#include <functional>
#include <string>
#include <vector>

namespace solvertest {

using placementtest::Lines;
using placementtest::named;
using placementtest::plugOf;

/// What the emitter doubles answer to `_GetBombInfo`.
inline std::vector<double> gBombNumbers;
/// What the post node doubles do for their post step.
inline std::function<void()> gPostStep;

class PostDouble : public MPxNode {
 public:
  static inline MObject messages[3];
  static inline MObject output;
  static void* creator() { return new PostDouble; }
  static MStatus initialize() {
    MFnUnitAttribute unit;
    const MObject input = unit.create("input", "in", MFnUnitAttribute::kTime, 0.0);
    addAttribute(input);
    MFnNumericAttribute numeric;
    output = numeric.create("output", "out", MFnNumericData::kFloat, 0.0);
    numeric.setStorable(false);
    addAttribute(output);
    attributeAffects(input, output);
    const char* names[3][2] = {{"_BreakMsg", "brk"}, {"_ResetMsg", "rst"}, {"_UnBreakMsg", "ubrk"}};
    for (int i = 0; i < 3; ++i) {
      messages[i] = numeric.create(names[i][0], names[i][1], MFnNumericData::kBoolean, 0.0);
      numeric.setStorable(false);
      addAttribute(messages[i]);
      attributeAffects(input, messages[i]);
    }
    return MS::kSuccess;
  }
  // Never marks a plug clean: every pull comes here again.
  MStatus compute(const MPlug& plug, MDataBlock&) override {
    if (plug == output) {
      if (gPostStep) gPostStep();
      return MS::kSuccess;
    }
    const char* said[3] = {" break\n", " reset\n", " unbreak\n"};
    for (int i = 0; i < 3; ++i) {
      if (plug != messages[i]) continue;
      mhost::logMessage(mhost::MessageKind::Print, std::string(name().asChar()) + said[i]);
      return MS::kSuccess;
    }
    return MS::kUnknownParameter;
  }
};

class EmitterDouble : public MPxNode {
 public:
  static inline MObject bombInfo;
  static void* creator() { return new EmitterDouble; }
  static MStatus initialize() {
    MFnNumericAttribute numeric;
    const MObject entry = numeric.create("_EntryMsg", "em", MFnNumericData::kBoolean, 0.0);
    addAttribute(entry);
    bombInfo = numeric.create("_GetBombInfo", "gbi", MFnNumericData::kBoolean, 0.0);
    numeric.setStorable(false);
    addAttribute(bombInfo);
    return attributeAffects(entry, bombInfo);
  }
  MStatus compute(const MPlug& plug, MDataBlock&) override {
    if (plug != bombInfo) return MS::kUnknownParameter;
    if (MDoubleArray* out = throng::emitterDoubleArray.get())
      for (double v : gBombNumbers) out->append(v);
    return MS::kSuccess;
  }
};

class SolverTest : public placementtest::PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    gBombNumbers.clear();
    gPostStep = nullptr;
    ASSERT_TRUE(MFnPlugin(plugin_).deregisterNode(MTypeId(throng::kHrdBrainPostTypeId)));
    doubles_ = mhost::makeInProcessPlugin("solverDoubles");
    MFnPlugin fn(doubles_);
    ASSERT_TRUE(fn.registerNode("HrdBrainPost", MTypeId(throng::kHrdBrainPostTypeId), PostDouble::creator,
                                PostDouble::initialize));
    ASSERT_TRUE(solvertest::setAsideRigidBodyEmitter(plugin_));
    ASSERT_TRUE(fn.registerNode("HrdRBDEmitter", MTypeId(throng::kHrdRBDEmitterTypeId), EmitterDouble::creator,
                                EmitterDouble::initialize, MPxNode::kLocatorNode));
  }
  void TearDown() override {
    gPostStep = nullptr;
    throng::setAgentCachePlayer(nullptr);
    mhost::Scene::current().newScene();
    mhost::retireInProcessPlugin(doubles_);
    solvertest::restoreRigidBodyEmitter(plugin_);
    MFnPlugin(plugin_).registerNode("HrdBrainPost", MTypeId(throng::kHrdBrainPostTypeId),
                                    throng::HrdBrainPost::creator, throng::HrdBrainPost::initialize);
    PlacementTest::TearDown();
  }

  /// The script editor's prints since the last clearLog(), one line each.
  static Lines prints() {
    Lines lines;
    for (const std::string& text : mhost::loggedTexts(mhost::MessageKind::Print)) {
      std::string line = text;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  static throng::HrdBrain* brainOf(const std::string& name) {
    return static_cast<throng::HrdBrain*>(MFnDependencyNode(named(name)).userNode());
  }

  MObject doubles_;
};

}  // namespace solvertest
