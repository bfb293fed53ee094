#pragma once
/// HrdGlobal, the scene-wide settings node. It has no behaviour of its own: every part finds it in
/// the scene and reads or writes its attributes by long name through plugs. Its attribute table is
/// the vocabulary by which the parts, the interface scripts and saved scenes address the settings.
/// A scene is expected to hold one; the user or the interface scripts create it, never the plug-in.

#include "core/AttributeTable.h"

#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdGlobal : public MPxNode {
 public:
  ~HrdGlobal() override;
  /// Nothing to compute: every plug answers success.
  MStatus compute(const MPlug& plug, MDataBlock& block) override;

  /// A new node (the host owns it); null when there is no memory.
  static void* creator();
  /// Creates and adds every attribute of attributeTable() in table order.
  static MStatus initialize();
  /// One row per attribute, in creation order.
  static AttrTable attributeTable();

  static const MTypeId id;            ///< 1140864
  static const char* const typeName;  ///< "HrdGlobal"
};

/// Elements of `boolMaster` with a fixed meaning (any other element means nothing to the plug-in).
enum BoolMasterElement : unsigned {
  /// Before each agent of the mental ray export, set the texture-info node's agentID and run the
  /// random texture script.
  kBoolMasterMentalRayTextures = 2,
  /// Placement nodes may be duplicated; without it a duplicate drops selected objects that hold one.
  kBoolMasterDuplicatePlaces = 4,
  /// The solver step runs the scene hooks of cmdMaster (start, before, after, end of range).
  kBoolMasterSolverHooks = 5,
  /// The same hooks run per frame of the single-character cache conversion.
  kBoolMasterCharacterCacheHooks = 6,
  /// The solver step's extra pass after the decisions (avdSpd, smRRatio, agentScale).
  kBoolMasterExtraPass = 7,
  /// The RenderMan export uses the dynamic-load procedural instead of the run-program one.
  kBoolMasterRenderManDso = 8,
};

/// Elements of `cmdMaster`: the scene hooks, run only when not empty.
enum CmdMasterElement : unsigned {
  kCmdMasterPythonStartFrame = 0,
  kCmdMasterPythonBeforeFrame = 1,
  kCmdMasterPythonAfterFrame = 2,
  kCmdMasterPythonEndOfRange = 3,
  kCmdMasterMelStartFrame = 4,
  kCmdMasterMelBeforeFrame = 5,
  kCmdMasterMelAfterFrame = 6,
  kCmdMasterMelEndOfRange = 7,
  /// Run after placement; the Python element only when the MEL one is empty.
  kCmdMasterMelAfterPlacement = 8,
  kCmdMasterPythonAfterPlacement = 9,
};

/// `funcParamList` element 1 reading 1 asks the cache command for its re-cache operation; the
/// command sets it back to 0.
constexpr unsigned kFuncParamRecache = 1;
/// `placeAgent` elements 0 and 1: first and last agent (inclusive) of placement action mode 4.
constexpr unsigned kPlaceAgentFirst = 0;
constexpr unsigned kPlaceAgentLast = 1;

/// `rmAttrList` elements 0 to 7: switches of the RenderMan export; the first four add a per-agent
/// user attribute to each exported agent.
enum RmAttrElement : unsigned {
  kRmAttrAgentIndex = 0,  ///< "uniform float Agent__Index"
  kRmAttrBodyIndex = 1,   ///< "uniform float Body__Index"
  kRmAttrAgentId = 2,     ///< "uniform float Agent__ID"
  kRmAttrBodyId = 3,      ///< "uniform float Body__ID"
  kRmAttrCount = 8,
};

/// `renderPasses` elements: 0 and 1 add the passes with codes 7 and 8; 2 is an option of the
/// color pass, read only when `color` is set.
enum RenderPassElement : unsigned {
  kRenderPassSeven = 0,
  kRenderPassEight = 1,
  kRenderPassColorOption = 2,
};

}  // namespace throng
