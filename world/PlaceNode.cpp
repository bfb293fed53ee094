#include "world/PlaceNode.h"

#include "core/GlDraw.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "world/WorldDrawing.h"

#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MFloatVectorArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>

namespace throng {
namespace {

using T = AttrType;

constexpr unsigned kBox = kChannelBox;
constexpr unsigned kKey = kKeyable;

enum Row {
  kDisable,
  kPlaceId,
  kGroupVar,
  kInTerrain,
  kInCurve,
  kInPolygon,
  kPlaceType,
  kShowDigi,
  kNumOfAgent,
  kScale,
  kNoise,
  kSeed,
  kColorSeed,
  kProportion,
  kAngle,
  kOrient,
  kOrientRandom,
  kColumn,
  kDistance,
  kRowOffset,
  kColOffset,
  kRowNoise,
  kColNoise,
  kHeight,
  kHeightRandom,
  kUserOffset,
  kFollowTerrain,
  kRadius,
  kAgentPlace,
  kPlacement,
  kExtraPlace,
  kExtraPlacement,
  kParentSet,
  kBoundMode,
  kFormationEntity,
  kPtRadiusFactor,
  kEntry,
  kSelfUpdate,
  kUpdatePlace,
  kUpdateDataBlock,
  kAppliedOffset,
  kRowCount
};

const AttrRow kRows[] = {
    {"disable", "dsble", T::Bool, 0, kBox},
    {"placeId", "plid", T::Short, 0, kHidden | kNotStored},
    {"groupVar", "grpv", T::Float, 0, kArray},
    {"inTerrain", "terrain", T::Mesh},
    {"inCurve", "crv", T::NurbsCurve, 0, kHidden},
    {"inPolygon", "poly", T::Mesh, 0, kHidden},
    {"placeType", "ptype", T::Enum, 0, kBox, 0, 0, "point:circle:polygon:curve:formation:custom:posLock"},
    {"showDigi", "digi", T::Bool, 0, kBox},
    {"numOfAgent", "noa", T::Int, 1, kKey | kMin, 1},
    {"scale", "sca", T::Float, 1, kKey | kMin, 0.05},
    {"noise", "nos", T::Float, 0, kKey | kMin, 0},
    {"seed", "sd", T::Float, 0, kArray | kHidden},
    {"colorSeed", "csd", T::Float, 0, kArray | kHidden},
    {"proportion", "ppt", T::Float, 0, kArray | kHidden},
    {"angle", "ag", T::Short, 0, kKey | kMin | kMax, 0, 359},
    {"orient", "ort", T::Short, 0, kKey | kMin | kMax, 0, 359},
    {"orientRandom", "or", T::Short, 0, kKey | kMin | kMax, 0, 100},
    {"column", "col", T::Short, 1, kKey | kMin, 1},
    {"distance", "dt", T::Float, 2, kKey | kMin, 0},
    {"rowOffset", "roff", T::Float, 0, kKey},
    {"colOffset", "coff", T::Float, 0, kKey},
    {"rowNoise", "rnois", T::Float, 0, kKey},
    {"colNoise", "cnois", T::Float, 0, kKey},
    {"height", "h", T::Float, 0, kKey},
    {"heightRandom", "hr", T::Float, 0, kKey | kMin, 0},
    {"userOffset", "usrof", T::Float, -1, kArray},
    {"followTerrain", "ftn", T::Bool, 0, kKey},
    {"radius", "r", T::Float, 0, kKey},
    {"agentPlace", "ap", T::Float, 0, kArray | kArrayBuilder},
    {"placement", "place", T::Compound, 0, kArray | kArrayBuilder, 0, 0, nullptr, 1},
    {"extraPlace", "expd", T::Float, 0, kArray},
    {"extraPlacement", "expl", T::Compound, 0, kArray, 0, 0, nullptr, 1},
    {"parentSet", "pnt", T::String, 0, kArray | kHidden},
    {"boundMode", "bbxmd", T::Bool, 0, kBox},
    {"formationEntity", "fmteti", T::Bool, 0},
    {"ptRadiusFactor", "ptrf", T::Float, 0, kBox},
    {"_EntryMsg", "_em", T::Bool, 0, kHidden},
    {"_SelfUpdateMsg", "_sum", T::Bool, 1, kHidden},
    {"_UpdatePlaceMsg", "_upm", T::Bool, 0, kHidden},
    {"_UpdateDataBlockMsg", "_icupm", T::Bool, 0, kHidden},
    // The user edits the records hold, saved with the scene (see AppliedEdit below).
    {"appliedOffset", "apof", T::Float, 0, kArray | kHidden},
};
static_assert(sizeof kRows / sizeof kRows[0] == kRowCount, "one row per attribute");
static_assert(HrdPlace::kTypeIdValue == kHrdPlaceTypeId, "the scene look-ups' id");

MObject gAttributes[kRowCount];

// The inputs whose change recomputes the placement (the locator's local position besides).
const Row kLayoutInputs[] = {kInTerrain, kInCurve,     kInPolygon, kPlaceType, kNumOfAgent,   kShowDigi,
                             kNoise,     kAngle,       kOrient,    kOrientRandom, kColumn,    kDistance,
                             kRowOffset, kColOffset,   kRowNoise,  kColNoise,  kFollowTerrain, kHeight,
                             kHeightRandom, kUserOffset, kEntry};

// The proportion readers' ends of list: the computation's and the draw's.
constexpr float kDealThreshold = 0.001f;
constexpr float kDrawThreshold = 0.01f;

constexpr const char* kPlacerMarker = "PlacerShape_";

constexpr float kPolygonRayTolerance = 1.0e-4f;

MPlug plugOf(const MObject& node, Row row) {
  return MFnDependencyNode(node).findPlug(gAttributes[row], false);
}

void writeFloatElements(MDataBlock& block, Row row, const std::vector<float>& values, size_t count) {
  MArrayDataHandle handle = block.outputArrayValue(gAttributes[row]);
  MArrayDataBuilder builder(&block, gAttributes[row], static_cast<unsigned>(count));
  for (size_t i = 0; i < count; ++i) builder.addElement(static_cast<unsigned>(i)).set(values[i]);
  handle.set(builder);
  handle.setAllClean();
}

PlaceSettings readSettings(MDataBlock& block) {
  PlaceSettings s;
  s.count = std::max(block.inputValue(gAttributes[kNumOfAgent]).asInt(), 0);
  s.distance = block.inputValue(gAttributes[kDistance]).asFloat();
  s.noise = block.inputValue(gAttributes[kNoise]).asFloat();
  s.orient = block.inputValue(gAttributes[kOrient]).asShort();
  s.orientRandom = block.inputValue(gAttributes[kOrientRandom]).asShort();
  s.angle = block.inputValue(gAttributes[kAngle]).asShort();
  s.column = block.inputValue(gAttributes[kColumn]).asShort();
  s.rowOffset = block.inputValue(gAttributes[kRowOffset]).asFloat();
  s.colOffset = block.inputValue(gAttributes[kColOffset]).asFloat();
  s.rowNoise = block.inputValue(gAttributes[kRowNoise]).asFloat();
  s.colNoise = block.inputValue(gAttributes[kColNoise]).asFloat();
  return s;
}

// ---- user edits held by the records ----

// One record that a computation edited: its index, elements 1 to 6 before the edits (the base)
// and as written. Kept in `appliedOffset`, kAppliedWidth floats a record, so that the next
// computation, in this session or after the scene is reopened, takes the edits off exactly once:
// a record that still holds what was written goes back to its base; one that someone rewrote
// since (the inverse placement, a script) is a new base.
constexpr size_t kAppliedWidth = 13;
struct AppliedEdit {
  int record = 0;
  std::array<float, 6> base{}, written{};
};

std::vector<AppliedEdit> readAppliedEdits(const std::vector<float>& values) {
  std::vector<AppliedEdit> edits;
  for (size_t g = 0; g + kAppliedWidth <= values.size(); g += kAppliedWidth) {
    AppliedEdit edit;
    edit.record = static_cast<int>(values[g]);
    for (size_t k = 0; k < 6; ++k) {
      edit.base[k] = values[g + 1 + k];
      edit.written[k] = values[g + 7 + k];
    }
    edits.push_back(edit);
  }
  return edits;
}

std::vector<float> appliedEditValues(const std::vector<AppliedEdit>& edits) {
  std::vector<float> values;
  for (const AppliedEdit& edit : edits) {
    values.push_back(static_cast<float>(edit.record));
    values.insert(values.end(), edit.base.begin(), edit.base.end());
    values.insert(values.end(), edit.written.begin(), edit.written.end());
  }
  return values;
}

bool holdsWritten(const PlaceRecord& r, const AppliedEdit& edit) {
  for (size_t k = 0; k < 6; ++k)
    if (r[k + 1] != edit.written[k]) return false;
  return true;
}

// Takes the kept edits off the records; answers the edits of records beyond `records`, which this
// computation leaves alone and which stay kept.
std::vector<AppliedEdit> takeOffAppliedEdits(const std::vector<AppliedEdit>& kept, PlaceRecords* records) {
  std::vector<AppliedEdit> beyond;
  for (const AppliedEdit& edit : kept) {
    if (edit.record < 0) continue;
    const size_t i = static_cast<size_t>(edit.record);
    if (i >= records->size()) {
      beyond.push_back(edit);
      continue;
    }
    PlaceRecord& r = (*records)[i];
    if (!holdsWritten(r, edit)) continue;
    for (size_t k = 0; k < 6; ++k) r[k + 1] = edit.base[k];
  }
  return beyond;
}

// Adds the user's edits and answers what they did, one entry per edited record.
std::vector<AppliedEdit> applyEdits(const std::vector<UserOffset>& offsets, PlaceRecords* records) {
  std::vector<AppliedEdit> edits;
  for (const UserOffset& offset : offsets) {
    if (offset.record < 0 || static_cast<size_t>(offset.record) >= records->size()) continue;
    bool listed = false;
    for (const AppliedEdit& edit : edits) listed = listed || edit.record == offset.record;
    if (listed) continue;
    AppliedEdit edit;
    edit.record = offset.record;
    const PlaceRecord& r = (*records)[static_cast<size_t>(offset.record)];
    std::copy(r.begin() + 1, r.begin() + 7, edit.base.begin());
    edits.push_back(edit);
  }
  applyUserOffsets(offsets, records);
  for (AppliedEdit& edit : edits) {
    const PlaceRecord& r = (*records)[static_cast<size_t>(edit.record)];
    std::copy(r.begin() + 1, r.begin() + 7, edit.written.begin());
  }
  return edits;
}

// A partner's records moved by the group step after its own computation added its edits: the
// moves become part of their base, so that its next computation takes off only the edits.
void moveAppliedBases(const MObject& place, const PlaceRecords& records) {
  const MPlug plug = plugOf(place, kAppliedOffset);
  std::vector<AppliedEdit> edits = readAppliedEdits(readFloatElements(plug, 0.0f));
  bool moved = false;
  for (AppliedEdit& edit : edits) {
    if (edit.record < 0 || static_cast<size_t>(edit.record) >= records.size()) continue;
    const PlaceRecord& r = records[static_cast<size_t>(edit.record)];
    for (size_t k = 0; k < 6; ++k) {
      if (r[k + 1] == edit.written[k]) continue;
      edit.base[k] += r[k + 1] - edit.written[k];
      edit.written[k] = r[k + 1];
      moved = true;
    }
  }
  if (!moved) return;
  const std::vector<float> values = appliedEditValues(edits);
  for (size_t i = 0; i < values.size(); ++i) plug.elementByLogicalIndex(static_cast<unsigned>(i)).setValue(values[i]);
}

// ---- the place group ----

// A place as the group passes see it: a partner's records read through its plugs, the computing
// node's own records as it holds them.
struct GroupMember {
  MObject node;
  PlaceRecords* own = nullptr;  ///< the computing node's records; null for a partner
  PlaceRecords records;
  SpacingPlace spacing;
};

void loadMember(GroupMember* member) {
  const MObject& node = member->node;
  const int count = std::max(plugInt(node, "numOfAgent"), 0);
  if (member->own == nullptr) member->records = readPlaceRecords(node, count);
  member->spacing.records = member->own != nullptr ? member->own : &member->records;
  member->spacing.count = count;
  member->spacing.localX = plugFloat(node, "localPositionX");
  member->spacing.localZ = plugFloat(node, "localPositionZ");
  member->spacing.distance = plugFloat(node, "distance");
}

void setHeightsFromTerrain(GroupMember* member) {
  const MObject& node = member->node;
  const MPlug terrainPlug = namedPlug(node, "inTerrain");
  const std::vector<float> seeds = readFloatElements(namedPlug(node, "seed"), 0.0f);
  const float localY = plugFloat(node, "localPositionY");
  const float height = plugFloat(node, "height");
  const float heightRandom = plugFloat(node, "heightRandom");
  MObject mesh;
  if (!terrainPlug.isNull() && terrainPlug.isConnected()) mesh = terrainPlug.asMObject();
  MStatus status;
  MFnMesh fn(mesh, &status);
  if (mesh.isNull() || !status) {
    applyTerrainHeights(member->spacing, localY, height, heightRandom, seeds, nullptr);
    return;
  }
  const VerticalRay ray = [&fn](float x, float z, float* y) {
    MFloatPoint hit;
    const bool found = fn.anyIntersection(MFloatPoint(x, 0.0f, z), MFloatVector(0.0f, 1.0f, 0.0f), nullptr, nullptr,
                                          false, MSpace::kObject, 8888.0f, true, nullptr, hit, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, 0.1f);
    if (found) *y = hit.y;
    return found;
  };
  applyTerrainHeights(member->spacing, localY, height, heightRandom, seeds, &ray);
}

// ---- the draw's placeholder meshes ----

struct PlacerMesh {
  std::vector<float> vertices;
  std::vector<float> normals;
  std::vector<uint32_t> indices;
};

PlacerMesh readPlacerMesh(const MObject& meshNode) {
  PlacerMesh mesh;
  MFnMesh fn(meshNode);
  MFloatPointArray points;
  fn.getPoints(points, MSpace::kObject);
  MFloatVectorArray normals;
  fn.getVertexNormals(true, normals, MSpace::kObject);
  for (unsigned i = 0; i < points.length(); ++i) {
    mesh.vertices.insert(mesh.vertices.end(), {points[i].x, points[i].y, points[i].z});
    const MFloatVector n = i < normals.length() ? normals[i] : MFloatVector(0, 1, 0);
    mesh.normals.insert(mesh.normals.end(), {n.x, n.y, n.z});
  }
  MIntArray counts, vertices;
  fn.getTriangles(counts, vertices);
  for (unsigned i = 0; i < vertices.length(); ++i) mesh.indices.push_back(static_cast<uint32_t>(vertices[i]));
  return mesh;
}

// The meshes at or below the first node under `group` (depth first) whose name holds the marker.
std::vector<PlacerMesh> collectPlacerMeshes(const MObject& group) {
  std::vector<PlacerMesh> meshes;
  MItDag it;
  it.reset(group, MItDag::kDepthFirst);
  MObject marker;
  for (; !it.isDone(); it.next()) {
    const MObject node = it.currentItem();
    if (std::string(MFnDependencyNode(node).name().asChar()).find(kPlacerMarker) != std::string::npos) {
      marker = node;
      break;
    }
  }
  if (marker.isNull()) return meshes;
  MItDag below;
  below.reset(marker, MItDag::kDepthFirst, MFn::kMesh);
  for (; !below.isDone(); below.next()) meshes.push_back(readPlacerMesh(below.currentItem()));
  return meshes;
}

// The types the proportion list names and their placeholder meshes, by type.
struct ListedTypes {
  std::vector<int> types;
  std::vector<std::vector<PlacerMesh>> meshes;
  bool anyMesh = false;
};

ListedTypes collectListedTypes(const MObject& place) {
  ListedTypes listed;
  std::vector<MObject> groups;
  for (MItDependencyNodes it(MFn::kDagNode); !it.isDone(); it.next())
    if (hasTypeId(it.item(), kHrdAgentGroupTypeId)) groups.push_back(it.item());
  const std::vector<ProportionTriple> triples =
      readProportionTriples(readFloatElements(plugOf(place, kProportion), 0.0f), kDrawThreshold);
  for (const ProportionTriple& t : triples) {
    const int type = static_cast<int>(t.type);
    if (type < 0 || static_cast<size_t>(type) >= groups.size()) continue;
    listed.types.push_back(type);
    listed.meshes.push_back(collectPlacerMeshes(groups[static_cast<size_t>(type)]));
    if (!listed.meshes.back().empty()) listed.anyMesh = true;
  }
  return listed;
}

// The scene's active agent type as a point names types: the settings node's `activeAgent` where
// it has one, else the position among all agent groups of the group "Agent_" + `activeAgentName`;
// 0 without either.
int activeAgentPosition() {
  const MObject global = findGlobalNode();
  if (global.isNull()) return 0;
  if (hasAttribute(global, "activeAgent")) return plugInt(global, "activeAgent");
  const std::string wanted = std::string("Agent_") + MFnDependencyNode(global).findPlug("activeAgentName", false).asString().asChar();
  int position = 0;
  for (MItDependencyNodes it(MFn::kDagNode); !it.isDone(); it.next()) {
    if (!hasTypeId(it.item(), kHrdAgentGroupTypeId)) continue;
    if (MFnDependencyNode(it.item()).name() == wanted.c_str()) return position;
    ++position;
  }
  return 0;
}

void drawArrow() {
  glBegin(GL_LINES);
  glVertex3f(0.0f, 0.0f, 1.0f);
  glVertex3f(0.5f, 0.0f, -0.5f);
  glVertex3f(0.0f, 0.0f, 1.0f);
  glVertex3f(-0.5f, 0.0f, -0.5f);
  glVertex3f(0.5f, 0.0f, -0.5f);
  glVertex3f(-0.5f, 0.0f, -0.5f);
  glEnd();
}

}  // namespace

const MTypeId HrdPlace::kTypeId(HrdPlace::kTypeIdValue);
const char* const HrdPlace::kTypeName = "HrdPlace";

HrdPlace::~HrdPlace() = default;

void* HrdPlace::creator() {
  return new (std::nothrow) HrdPlace;
}

MStatus HrdPlace::initialize() {
  MStatus status = createAttributes(kRows, gAttributes);
  if (!status) return status;
  const MObject local[] = {localPositionX, localPositionY, localPositionZ};
  for (const MObject& input : local) {
    status = attributeAffects(input, gAttributes[kUpdatePlace]);
    if (!status) return status;
  }
  for (Row input : kLayoutInputs) {
    status = attributeAffects(gAttributes[input], gAttributes[kUpdatePlace]);
    if (!status) return status;
  }
  return attributeAffects(gAttributes[kEntry], gAttributes[kUpdateDataBlock]);
}

AttrTable HrdPlace::attributeTable() {
  return AttrTable(kRows);
}

MStatus HrdPlace::compute(const MPlug& plug, MDataBlock& block) {
  drawCacheValid_ = false;
  if (plug != gAttributes[kUpdatePlace]) return MS::kSuccess;
  const Kind kind = static_cast<Kind>(block.inputValue(gAttributes[kPlaceType]).asShort());
  if (kind == kCustom) {
    block.setClean(plug);
    return MS::kSuccess;
  }
  const MObject self = thisMObject();
  const PlaceSettings settings = readSettings(block);
  const int n = settings.count;
  randoms_.growTo(n);
  writeFloatElements(block, kSeed, randoms_.signedValues, static_cast<size_t>(n));
  writeFloatElements(block, kColorSeed, randoms_.unsignedValues, static_cast<size_t>(n));

  PlaceRecords records = readPlaceRecords(self, n);
  std::vector<AppliedEdit> applied =
      takeOffAppliedEdits(readAppliedEdits(readFloatElements(plugOf(self, kAppliedOffset), 0.0f)), &records);
  distribute(kind, settings, block, &records);
  if (kind == kPoint || kind == kFormation || kind == kPosLock || curveFellBack_) applyHeadings(settings, randoms_, &records);
  if (block.inputValue(gAttributes[kSelfUpdate]).asBool()) runPlaceGroup(kind, &records);

  assignAgentTypes(n, readProportionTriples(readFloatElements(plugOf(self, kProportion), 0.0f), kDealThreshold),
                   activeAgentPosition(), randoms_, &records);

  const std::vector<AppliedEdit> edits =
      applyEdits(readUserOffsets(readFloatElements(plugOf(self, kUserOffset), -1.0f), n), &records);
  applied.insert(applied.begin(), edits.begin(), edits.end());
  writePlaceRecords(self, records, n);
  const std::vector<float> appliedValues = appliedEditValues(applied);
  writeFloatElements(block, kAppliedOffset, appliedValues, appliedValues.size());

  block.setClean(plug);
  block.outputValue(gAttributes[kSelfUpdate]).set(true);
  return MS::kSuccess;
}

void HrdPlace::distribute(Kind kind, const PlaceSettings& settings, MDataBlock& block, PlaceRecords* records) {
  const MObject self = thisMObject();
  auto spaceOut = [&](float distance) {
    SpacingPlace place{records, settings.count, 0.0f, 0.0f, settings.distance};
    place.localX = block.inputValue(localPositionX).asFloat();
    place.localZ = block.inputValue(localPositionZ).asFloat();
    separatePlacePoints(place, distance);
  };
  auto rings = [&]() {
    if (distributeRingPoints(settings, randoms_, records)) spaceOut(settings.distance);
  };
  const MString name = MFnDependencyNode(self).name();
  switch (kind) {
    case kPoint:
      rings();
      break;
    case kPolygon: {
      if (!plugOf(self, kInPolygon).isConnected()) {
        rings();
        MGlobal::displayWarning("No mesh detected for HrdPlace node, attach mesh or change distribution type.");
        break;
      }
      MFnMesh mesh(block.inputValue(gAttributes[kInPolygon]).asMesh());
      MFloatPointArray points;
      mesh.getPoints(points, MSpace::kObject);
      PlanBounds box;
      for (unsigned i = 0; i < points.length(); ++i) {
        if (i == 0) box = {points[i].x, points[i].x, points[i].z, points[i].z};
        box.xMin = std::min(box.xMin, points[i].x);
        box.xMax = std::max(box.xMax, points[i].x);
        box.zMin = std::min(box.zMin, points[i].z);
        box.zMax = std::max(box.zMax, points[i].z);
      }
      MMeshIsectAccelParams accel = MFnMesh::autoUniformGridParams();
      // A tight tolerance: a wide one widens every triangle and lets agents stand in the holes
      // and notches of the area.
      const DownwardRay ray = [&](float x, float z) {
        MFloatPoint hit;
        return mesh.anyIntersection(MFloatPoint(x, 8888.0f, z), MFloatVector(0.0f, -1.0f, 0.0f), nullptr, nullptr, true,
                                    MSpace::kObject, 17500.0f, false, &accel, hit, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, kPolygonRayTolerance);
      };
      const int found = points.length() == 0 ? 0 : distributePolygonPoints(settings, box, ray, randoms_, records);
      if (found == 0) {
        rings();
        MGlobal::displayWarning("No agent found room on the mesh of " + name +
                                ": no downward ray meets it. The agents stand in rings instead.");
        break;
      }
      if (found < settings.count) {
        const std::string text = "Only " + std::to_string(found) + " of " + std::to_string(settings.count) +
                                 " agents found a place of their own on the mesh of " + name.asChar() +
                                 "; the others share those places.";
        MGlobal::displayWarning(text.c_str());
      }
      spaceOut(settings.distance);
      break;
    }
    case kCurve: {
      if (!plugOf(self, kInCurve).isConnected()) {
        curveFellBack_ = true;
        rings();
        MGlobal::displayWarning("No curve detected for HrdPlace node, attach curve or change distribution type.");
        break;
      }
      curveFellBack_ = false;
      const MObject data = block.inputValue(gAttributes[kInCurve]).asNurbsCurve();
      MFnNurbsCurve fn(data);
      CurveSampler curve;
      fn.getKnotDomain(curve.domainStart, curve.domainEnd);
      curve.length = fn.length(0.001);
      curve.pointAt = [&fn](double u) {
        MPoint p;
        fn.getPointAtParam(u, p, MSpace::kObject);
        return std::array<double, 3>{p.x, p.y, p.z};
      };
      curve.tangentAt = [&fn](double u) {
        const MVector t = fn.tangent(u, MSpace::kObject);
        return std::array<double, 3>{t.x, t.y, t.z};
      };
      float spacing = settings.distance;
      if (distributeCurvePoints(settings, curve, randoms_, records, &spacing)) spaceOut(spacing);
      break;
    }
    case kFormation:
      if (distributeFormationPoints(settings, randoms_, records)) spaceOut(settings.distance);
      break;
    default:  // circle and locked places keep their positions
      ensureRecordCount(records, settings.count);
      break;
  }
}

void HrdPlace::runPlaceGroup(Kind kind, PlaceRecords* records) {
  const MObject self = thisMObject();
  const MObject home = parentOf(parentOf(self));
  std::vector<GroupMember> group;
  for (MItDependencyNodes it(MFn::kLocator); !it.isDone(); it.next()) {
    const MObject node = it.item();
    if (node == self) {
      if (kind != kPosLock) group.push_back({node, records, {}, {}});
      continue;
    }
    const MPlug type = namedPlug(node, "placeType");
    if (!type.isNull() && (type.asShort() == kCustom || type.asShort() == kPosLock)) continue;
    if (parentOf(parentOf(node)) != home) continue;
    MPlug selfUpdate = namedPlug(node, "_SelfUpdateMsg");
    if (selfUpdate.isNull()) continue;
    selfUpdate.setValue(false);
    MPlug entry = namedPlug(node, "_EntryMsg");
    if (!entry.isNull()) entry.setValue(!entry.asBool());
    pullPlug(node, "_UpdatePlaceMsg");
    group.push_back({node, nullptr, {}, {}});
  }
  for (GroupMember& member : group) loadMember(&member);
  std::vector<SpacingPlace> spacing;
  for (GroupMember& member : group) spacing.push_back(member.spacing);
  separateLinkedPlaces(spacing);
  for (GroupMember& member : group) {
    setHeightsFromTerrain(&member);
    if (member.own != nullptr) continue;
    writePlaceRecords(member.node, member.records, member.spacing.count);
    moveAppliedBases(member.node, member.records);
  }
}

void HrdPlace::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle style, M3dView::DisplayStatus status) {
  const MObject self = thisMObject();
  const bool showDigits = plugOf(self, kShowDigi).asBool();
  const ListedTypes listed = collectListedTypes(self);

  pullPlug(self, "_UpdatePlaceMsg");
  const int n = std::max(plugOf(self, kNumOfAgent).asInt(), 0);
  const float scale = plugOf(self, kScale).asFloat();
  const short kind = plugOf(self, kPlaceType).asShort();
  const bool disabled = plugOf(self, kDisable).asBool();

  if (!drawCacheValid_) {
    drawRecords_ = readPlaceRecords(self, n);
    bounds_.clear();
    for (int i = 0; i < n; ++i) {
      const PlaceRecord& r = drawRecords_[static_cast<size_t>(i)];
      bounds_.expand(MPoint(r[1], r[2], r[3]));
    }
    MPoint low = bounds_.min(), high = bounds_.max();
    for (int axis = 0; axis < 3; ++axis) {
      if (high[axis] - low[axis] < 0.01) {
        low[axis] -= 1.0;
        high[axis] += 1.0;
      }
    }
    bounds_ = MBoundingBox(low, high);
    drawCacheValid_ = true;
  }

  GlDrawScope scope(view, listed.anyMesh);
  const bool shaded = style == M3dView::kFlatShaded || style == M3dView::kGouraudShaded;
  if (listed.anyMesh) {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
  if (isSelectedStatus(status)) glLineWidth(2.0f);
  for (int i = 0; i < n && static_cast<size_t>(i) < drawRecords_.size(); ++i) {
    const PlaceRecord& r = drawRecords_[static_cast<size_t>(i)];
    glPushMatrix();
    glTranslatef(r[1], r[2], r[3]);
    if (kind == kCustom) {
      glRotatef(r[6], 0.0f, 0.0f, 1.0f);
      glRotatef(r[5], 0.0f, 1.0f, 0.0f);
      glRotatef(r[4], 1.0f, 0.0f, 0.0f);
    } else {
      glRotatef(r[5], 0.0f, 1.0f, 0.0f);
    }
    const float s = listed.anyMesh ? 1.0f : scale;
    glScalef(s, s, s);
    std::array<float, 3> colour = placeColorFromIndex(r[7]);
    if (disabled) colour = {0.0f, 0.0f, 0.0f};
    if (listed.anyMesh) {
      const float diffuse[4] = {colour[0], colour[1], colour[2], 1.0f};
      glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
      const auto at = std::find(listed.types.begin(), listed.types.end(), static_cast<int>(r[7]));
      if (at != listed.types.end()) {
        for (const PlacerMesh& mesh : listed.meshes[static_cast<size_t>(at - listed.types.begin())]) {
          const int indexCount = static_cast<int>(mesh.indices.size());
          if (shaded) {
            drawTriangleArrays(indexCount, mesh.vertices.data(), mesh.normals.data(), mesh.indices.data());
          } else {
            drawTriangleWire(indexCount, mesh.vertices.data(), mesh.indices.data());
            glEnable(GL_LIGHTING);
          }
        }
      }
    }
    glColor3f(colour[0], colour[1], colour[2]);
    drawArrow();
    if (showDigits) {
      const std::string digits = std::to_string(i);
      glScalef(0.006f, 0.006f, 0.006f);
      glTranslatef(-60.0f * static_cast<float>(digits.size()), 0.0f, 0.0f);
      drawStrokeText(digits);
    }
    glPopMatrix();
  }

  if (listed.anyMesh) glDisable(GL_LIGHTING);
  const std::vector<std::array<float, 3>> outline =
      placementOutline(kind, plugOf(self, kAngle).asShort(), drawRecords_, std::min<int>(n, static_cast<int>(drawRecords_.size())));
  if (!outline.empty()) {
    const std::array<float, 3> colour = disabled ? std::array<float, 3>{0, 0, 0} : placeColorFromIndex(drawRecords_[0][7]);
    glColor3f(colour[0], colour[1], colour[2]);
    glBegin(GL_LINE_LOOP);
    for (const auto& p : outline) glVertex3f(p[0], p[1], p[2]);
    glEnd();
  }
  glLineWidth(1.0f);
}

// ---- records on plugs ----

PlaceRecords readPlaceRecords(const MObject& place, int count) {
  PlaceRecords records(static_cast<size_t>(std::max(count, 0)), PlaceRecord{});
  const MPlug placement = namedPlug(place, "placement");
  if (placement.isNull()) return records;
  for (int i = 0; i < count; ++i) {
    const MPlug values = placement.elementByLogicalIndex(static_cast<unsigned>(i)).child(0);
    for (unsigned k = 0; k < 8; ++k) records[static_cast<size_t>(i)][k] = values.elementByLogicalIndex(k).asFloat();
  }
  return records;
}

void writePlaceRecords(const MObject& place, const PlaceRecords& records, int count) {
  const MPlug placement = namedPlug(place, "placement");
  if (placement.isNull()) return;
  for (int i = 0; i < count && static_cast<size_t>(i) < records.size(); ++i) {
    const MPlug values = placement.elementByLogicalIndex(static_cast<unsigned>(i)).child(0);
    for (unsigned k = 0; k < 8; ++k) values.elementByLogicalIndex(k).setValue(records[static_cast<size_t>(i)][k]);
  }
}

std::vector<float> readExtraPlace(const MObject& place, int index, int width) {
  std::vector<float> values(static_cast<size_t>(std::max(width, 0)), 0.0f);
  const MPlug extra = namedPlug(place, "extraPlacement");
  if (extra.isNull()) return values;
  const MPlug element = extra.elementByLogicalIndex(static_cast<unsigned>(index)).child(0);
  for (int k = 0; k < width; ++k) values[static_cast<size_t>(k)] = element.elementByLogicalIndex(static_cast<unsigned>(k)).asFloat();
  return values;
}

std::vector<float> readFloatElements(const MPlug& array, float fill) {
  std::vector<float> values;
  if (array.isNull()) return values;
  MIntArray indices;
  array.getExistingArrayAttributeIndices(indices);
  int highest = -1;
  for (unsigned i = 0; i < indices.length(); ++i) highest = std::max(highest, indices[i]);
  values.assign(static_cast<size_t>(highest + 1), fill);
  for (unsigned i = 0; i < indices.length(); ++i)
    values[static_cast<size_t>(indices[i])] = array.elementByLogicalIndex(static_cast<unsigned>(indices[i])).asFloat();
  return values;
}

}  // namespace throng
