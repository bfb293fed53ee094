/*
 * Turns computed placement points into agent nodes in the Maya scene. A table of the crowd's agent
 * types is read first, with each type's ranges, bounds and position in the table, and that
 * position is the type number used afterwards. For each point, creation looks up the type,
 * converts the point's position and rotation to the values its transform needs, builds a transform
 * with an agent shape under it, and fills the shape's plugs. Conversion and node creation meet in
 * one shared creation template that each new agent overwrites, so agents have to be made one after
 * another.
 */
#include "world/PlacedAgents.h"

#include "core/AgentCreationTemplate.h"
#include "core/HostMath.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/Random.h"
#include "core/SceneGraph.h"

#include <maya/MDagModifier.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MItDag.h>
#include <maya/MPlug.h>
#include <maya/MTransformationMatrix.h>

#include <cmath>
#include <string>

namespace throng {
namespace {

// Seeds of the per-agent draws: the same point index gives the same values.
constexpr float kStartDelayDraw = 29.573f;
// Delay and scale are drawn with the same seed, the point index, so this constant must differ from
// the delay's or an agent's size would be tied to its delay.
constexpr float kScaleDraw = 37.787f;

// A type's own sound range is used from this size on; below it the bound box's diagonal.
constexpr float kSmallestSoundRange = 0.5f;

// Particle radii give agents their scale only above this `ptRadiusFactor`.
constexpr float kSmallestRadiusFactor = 0.01f;

// Returns the node directly above the bound box, not the box itself, because its matrix carries
// the size. Only the first child whose name holds the marker is searched; if no box is found
// there, later children are not tried and the result is null.
MObject boundHolderOf(const MObject& group) {
  MFnDagNode fn(group);
  for (unsigned i = 0; i < fn.childCount(); ++i) {
    const MObject child = fn.child(i);
    if (std::string(MFnDependencyNode(child).name().asChar()).find(kOriginalAgentMarker) == std::string::npos) continue;
    MItDag it;
    it.reset(child, MItDag::kDepthFirst);
    for (; !it.isDone(); it.next()) {
      MFnDagNode node(it.currentItem());
      // Only the first child is tested, so a bound box that comes after a sibling is not found.
      if (node.childCount() > 0 && hasTypeId(node.child(0), kHrdBoundBoxTypeId)) return it.currentItem();
    }
    return MObject();
  }
  return MObject();
}

// Writes one attribute of a node made by the placement; a missing attribute is skipped.
template <typename Value>
void setPlug(const MObject& node, const char* name, Value value) {
  // The type of `value` picks the MPlug::setValue overload, which is why callers cast to short,
  // int or double to suit the attribute.
  MPlug plug = namedPlug(node, name);
  if (!plug.isNull()) plug.setValue(value);
}

}  // namespace

// Converts a group position to an index into `types`, the kind of number createPlacedAgent expects
// in `point.type`. The first match wins; -1 means no type has that position and must not be used
// as an index.
int PlacementTypeTables::typeOfGroupPosition(int groupPosition) const {
  for (size_t k = 0; k < types.size(); ++k)
    if (types[k].entry.groupPosition == groupPosition) return static_cast<int>(k);
  return -1;
}

// An empty table also answers true.
bool PlacementTypeTables::everyTypeHasBounds() const {
  for (const PlacementType& t : types)
    if (t.boundHolder.isNull()) return false;
  return true;
}

PlacementTypeTables readPlacementTypeTables(const MObject& globalNode) {
  PlacementTypeTables tables;
  for (const AgentTypeEntry& entry : collectAgentTypes()) {
    PlacementType t;
    t.entry = entry;
    const MObject& g = entry.group;
    t.colorId = plugShort(g, "colorId");
    t.visionX = plugFloat(g, "visionX");
    t.visionY = plugFloat(g, "visionY");
    t.soundFreq = plugShort(g, "soundFreq");
    t.soundRange = plugFloat(g, "soundRange");
    t.scaleMin = plugFloat(g, "scaleMin");
    t.scaleMax = plugFloat(g, "scaleMax");
    t.startDelayRand = plugShort(g, "startDelayRand");
    t.roadProbe = plugFloat(g, "roadProbe");
    t.smallestRRatio = plugFloat(g, "smallestRRatio");
    t.boundHolder = boundHolderOf(g);
    if (!t.boundHolder.isNull()) {
      // The box is a unit cube centred on the origin, sized by the holder's own matrix; transforms
      // above the holder are not included. An unrotated holder scaled 3 in x and 4 in z gives
      // corners at -1.5, -2 and 1.5, 2, so the diagonal is 5. Under rotation these are two
      // opposite corners, not a minimum and a maximum.
      const MMatrix local = MFnDagNode(t.boundHolder).transformationMatrix();
      t.boundCorners[0] = MPoint(-0.5, -0.5, -0.5) * local;
      t.boundCorners[1] = MPoint(0.5, 0.5, 0.5) * local;
      const double dx = t.boundCorners[0].x - t.boundCorners[1].x;
      const double dz = t.boundCorners[0].z - t.boundCorners[1].z;
      t.diagonalXZ = static_cast<float>(std::sqrt(dx * dx + dz * dz));
    }
    tables.types.push_back(t);
  }
  // Without a global node or its attribute, the range keeps the defaults of the table.
  if (!globalNode.isNull()) {
    const MPlug range = namedPlug(globalNode, "placeAgent");
    if (!range.isNull()) {
      tables.placeAgentRange[0] = range.elementByLogicalIndex(0).asInt();
      tables.placeAgentRange[1] = range.elementByLogicalIndex(1).asInt();
    }
  }
  return tables;
}

// Writes the same number to the group that createPlacedAgent writes to the shape's `tempTypeId`,
// so both must work from the same table for agents and groups to match.
void numberAgentGroups(const PlacementTypeTables& tables) {
  for (size_t k = 0; k < tables.types.size(); ++k) setPlug(tables.types[k].entry.group, "tempTypeId", static_cast<short>(k));
}

void placedAgentTransform(const PlacementSource& source, const MMatrix& parentWorld, const float position[3],
                          const float rotation[3], float outPosition[3], float outRotation[3]) {
  MTransformationMatrix local;
  composeTransform(position[0], position[1], position[2], rotation[0], rotation[1], rotation[2], 1, 1, 1, &local);
  const bool throughParent = source.perAgentParents && !source.parent.isNull();
  // Maya multiplies row vectors, so the leftmost matrix applies first. The parent's inverse brings
  // the point into the parent's space: x = 12 under a parent at x = 10, with an identity place
  // matrix, becomes 2.
  const MMatrix w =
      throughParent ? local.asMatrix() * parentWorld.inverse() * source.placeMatrix : local.asMatrix() * source.placeMatrix;
  const MTransformationMatrix placed(w);
  const MVector t = placed.getTranslation(MSpace::kTransform);
  MEulerRotation r;  // order xyz
  r = w;
  outPosition[0] = static_cast<float>(t.x);
  outPosition[1] = static_cast<float>(t.y);
  outPosition[2] = static_cast<float>(t.z);
  outRotation[0] = static_cast<float>(r.x);
  // Without per-agent parents the caller's y angle passes through unchanged, while x and z are
  // read back from the matrix. The angles are in radians, so the caller's must be too.
  outRotation[1] = throughParent ? static_cast<float>(r.y) : rotation[1];
  outRotation[2] = static_cast<float>(r.z);
}

// `point.type` must be a valid index into the table, as it is not checked. Returns null if the
// transform can't be made; if only the shape fails, the bare transform comes back, so a non-null
// result does not prove there is a shape.
MObject createPlacedAgent(const PlacementTypeTables& tables, const PlacementSource& source, const PlacementPoint& point) {
  const PlacementType& type = tables.types[static_cast<size_t>(point.type)];
  AgentCreationTemplate& tmpl = agentCreationTemplate;
  fillTemplateAgentType(type.entry.group, type.entry.rootJoint, type.boundHolder, point.index, &tmpl);

  // Starts as identity and stays so when the parent has no path, which leaves the point unchanged
  // by the parent step.
  MMatrix parentWorld;
  if (source.perAgentParents && !source.parent.isNull()) {
    MDagPath path;
    if (MDagPath::getAPathTo(source.parent, path)) parentWorld = path.inclusiveMatrix();
  }
  placedAgentTransform(source, parentWorld, point.position, point.rotation, tmpl.position, tmpl.rotation);

  const std::string name = "HrdAgent" + std::to_string(point.number);
  MStatus status;
  const MObject transform = MFnDagNode().create("transform", name.c_str(), MObject::kNullObj, &status);
  if (!status || transform.isNull()) return MObject();
  // Keeps the node out of saved scene files; the shape needs its own call.
  MFnDependencyNode(transform).setDoNotWrite(true);
  const MObject shape = MFnDagNode().create("HrdAgent", (name + "Shape").c_str(), transform, &status);
  if (!status || shape.isNull()) return transform;
  MFnDependencyNode(shape).setDoNotWrite(true);

  const char* const kTranslate[] = {"translateX", "translateY", "translateZ"};
  const char* const kRotate[] = {"rotateX", "rotateY", "rotateZ"};
  for (int a = 0; a < 3; ++a) {
    setPlug(transform, kTranslate[a], static_cast<double>(tmpl.position[a]));
    setPlug(transform, kRotate[a], static_cast<double>(tmpl.rotation[a]));
  }

  const std::uint32_t seed = static_cast<std::uint32_t>(point.index);
  float delayLow = 0.0f, delayHigh = static_cast<float>(type.startDelayRand);
  float scaleLow = type.scaleMin, scaleHigh = type.scaleMax;
  // Agents on particles take their particle's size; a point beyond the particles keeps the
  // type's range.
  const size_t particle = static_cast<size_t>(point.index);
  // A negative index turns into a huge unsigned number and fails the size test, so it also falls
  // back to the type's range.
  if (source.ptRadiusFactor > kSmallestRadiusFactor && particle < source.particleRadii.size()) {
    // Both ends get the same value, leaving the draw no spread: factor 2 and radius 0.3 give a
    // scale of 0.6.
    scaleLow = scaleHigh = static_cast<float>(static_cast<double>(source.ptRadiusFactor) * source.particleRadii[particle]);
  }
  setPlug(shape, "colorIndex", type.colorId);
  setPlug(shape, "agentId", static_cast<int>(point.number));
  setPlug(shape, "tempTypeId", static_cast<short>(point.type));
  // With a diagonal of 5, a type range of 0.4 is replaced by 5, while 0.5 is kept.
  setPlug(shape, "soundRange", type.soundRange >= kSmallestSoundRange ? type.soundRange : type.diagonalXZ);
  setPlug(shape, "smRRatio", type.smallestRRatio);
  setPlug(shape, "soundFreq", type.soundFreq);
  setPlug(shape, "visionX", static_cast<short>(type.visionX));
  setPlug(shape, "visionY", static_cast<short>(type.visionY));
  // The fraction is dropped, so a draw of 7.9 is stored as 7.
  setPlug(shape, "startDelay",
          static_cast<short>(std::trunc(seededRandomInRange(seed, kStartDelayDraw, &delayLow, &delayHigh))));
  setPlug(shape, "roadProbe", type.roadProbe);
  setPlug(shape, "boundMode", source.boundMode);
  setPlug(shape, "placeId", source.placeId);
  setPlug(shape, "placeAgentId", point.index);
  const float scale = seededRandomInRange(seed, kScaleDraw, &scaleLow, &scaleHigh);
  setPlug(shape, "agentScale", scale);
  setPlug(shape, "agentScaleOrg", scale);
  if (point.muteDynamics) setPlug(shape, "muteDynamic", true);
  // Must follow the write of the source's `boundMode`, since a point can switch the mode on for
  // itself but never off.
  if (point.boundMode) setPlug(shape, "boundMode", true);

  if (!source.parent.isNull()) {
    MDagModifier modifier;
    if (modifier.reparentNode(transform, source.parent)) modifier.doIt();
  }
  // Pulled last, so that whatever it computes finds the plugs filled and the parent in place.
  pullPlug(shape, "_InitPMsg");
  return transform;
}

}  // namespace throng
