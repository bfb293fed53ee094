#pragma once
/// The small node types that stand around the agents in the scene. None computes anything of its
/// own: the system reads their attributes by long name. The transform kinds keep the host
/// transform's behaviour and are registered with the system's transformation matrix; the locator
/// and dependency kinds answer compute with success at once.
///
/// Every type has kTypeId, kTypeName and creator(); those with attributes initialize() (which
/// answers the first failure) and attributeTable() (the rows in creation order). HrdBoundBox and
/// HrdSkin have no attributes of their own and register with emptyInitialize
/// (plugin/PluginEntry.h). Transforms register with HrdNodeMatrix.

#include "core/AttributeTable.h"

#include <maya/M3dView.h>
#include <maya/MBoundingBox.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxNode.h>
#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

namespace throng {

/// One agent type: the placement settings of its agents. The type index is its place among the
/// agent groups under the content group that hold an original agent.
class HrdAgentGroup : public MPxTransform {
 public:
  static constexpr unsigned int kTypeIdValue = 1140877;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  ~HrdAgentGroup() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();
};

/// Ranges of placed agents (by `placeId` and a range of `placeAgentId`) that receive variation
/// values; one array element per range.
class HrdVarGroup : public MPxTransform {
 public:
  static constexpr unsigned int kTypeIdValue = 1140904;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  ~HrdVarGroup() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();
};

/// Agent-variable names with their value ranges, for the agents that placement creates.
class HrdVarHost : public MPxTransform {
 public:
  static constexpr unsigned int kTypeIdValue = 1140907;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  ~HrdVarHost() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();
};

/// A local frame that scopes agents and environment nodes; with `joinWorld` on, agents under it
/// count as under no space.
class HrdSpace : public MPxTransform {
 public:
  static constexpr unsigned int kTypeIdValue = 1140878;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  ~HrdSpace() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();
};

/// A placeholder of an agent type: a box 2 wide, 4 high and 2 deep standing on its origin.
class HrdAgentDummy : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140894;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  ~HrdAgentDummy() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();

  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// The box as wire edges in the locator palette colour of `typeID`, white when selected.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return true; }
  /// The box it draws: (-1, 0, -1) to (1, 4, 1).
  MBoundingBox boundingBox() const override;

 private:
  float drawColor_[3] = {0.5f, 0.8f, 1.0f};  ///< set from `typeID` at every draw
};

/// The marker shape of a bone's bound box under an original agent's joints: a unit cube.
class HrdBoundBox : public MPxLocatorNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140867;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  ~HrdBoundBox() override;
  static void* creator();

  MStatus compute(const MPlug& plug, MDataBlock& block) override;
  /// The unit cube as wire edges in (0.6, 0.9, 0.4), white when selected.
  void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
            M3dView::DisplayStatus status) override;
  bool isBounded() const override { return true; }
  /// (-0.5, -0.5, -0.5) to (0.5, 0.5, 0.5).
  MBoundingBox boundingBox() const override;
};

/// A marker node without attributes.
class HrdSkin : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140881;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  ~HrdSkin() override;
  static void* creator();

  MStatus compute(const MPlug& plug, MDataBlock& block) override;
};

/// For the geometry `geometryName`: per agent (element k, the agent's place in the solver step's
/// agent list) the ranges of frames in which the agent plays `actionName` with its action frame
/// from `startFrame` to `endFrame`: `startFrameMaster[k].startFrameSet`,
/// `endFrameMaster[k].endFrameSet` and their number `rangeCount[k]`.
class HrdGeoVisInfo : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140902;
  static const MTypeId kTypeId;
  static const char* const kTypeName;
  ~HrdGeoVisInfo() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();

  MStatus compute(const MPlug& plug, MDataBlock& block) override;
};

}  // namespace throng
