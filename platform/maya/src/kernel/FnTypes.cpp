/*
 * Defines the parent links between MFn types and answers whether one type is, or descends from,
 * another. fnParent is the source of the hierarchy; bit masks of ancestors are derived from it on
 * first use and then shared by the queries. fnIsA tests a bit in those masks, or walks the parents
 * when the masks cannot serve. fnAncestorBit and fnAncestry hand out the same bits, so a caller
 * can do the test itself.
 */
#include <mayahost/Object.h>

#include <array>
#include <cstdint>

namespace mhost {

// Gives the direct parent, with kInvalid as the end of a chain. Chains must reach kInvalid,
// because walkIsA and the table build loop until they see it; a cycle added here would hang them.
// For example, kSpotLight climbs through kNonExtendedLight, kNonAmbientLight, kLight, kShape,
// kDagNode, kDependencyNode and kNamedObject to kBase.
MFn::Type fnParent(MFn::Type type) {
  switch (type) {
    case MFn::kBase:
    case MFn::kInvalid:
      return MFn::kInvalid;
    case MFn::kNamedObject:
      return MFn::kBase;
    case MFn::kDependencyNode:
      return MFn::kNamedObject;
    case MFn::kDagNode:
    case MFn::kPluginDependNode:
    case MFn::kTime:
    case MFn::kUnitConversion:
    case MFn::kAnimCurve:
    case MFn::kGeometryFilt:
    case MFn::kLambert:
    case MFn::kDisplacementShader:
    case MFn::kFileTexture:
    case MFn::kSet:
      return MFn::kDependencyNode;
    case MFn::kTimeToUnitConversion:
      return MFn::kUnitConversion;
    case MFn::kAnimCurveTimeToDistance:
    case MFn::kAnimCurveTimeToAngular:
    case MFn::kAnimCurveTimeToUnitless:
      return MFn::kAnimCurve;
    case MFn::kSkinClusterFilter:
      return MFn::kGeometryFilt;
    case MFn::kBlinn:
    case MFn::kPhong:
      return MFn::kLambert;
    case MFn::kShadingEngine:
      return MFn::kSet;
    case MFn::kWorld:
    case MFn::kTransform:
    case MFn::kShape:
      return MFn::kDagNode;
    case MFn::kJoint:
    case MFn::kPluginTransformNode:
    case MFn::kField:  // a field is a transform of its own
      return MFn::kTransform;
    case MFn::kLocator:
    case MFn::kMesh:
    case MFn::kNurbsCurve:
    case MFn::kNurbsSurface:
    case MFn::kLattice:
    case MFn::kParticle:
    case MFn::kFluid:
    case MFn::kCamera:
    case MFn::kLight:
      return MFn::kShape;
    case MFn::kPluginLocatorNode:
      return MFn::kLocator;
    case MFn::kAir:
    case MFn::kDrag:
    case MFn::kGravity:
    case MFn::kNewton:
    case MFn::kRadial:
    case MFn::kTurbulence:
    case MFn::kUniform:
    case MFn::kVortex:
    case MFn::kVolumeAxis:
      return MFn::kField;
    case MFn::kAmbientLight:
    case MFn::kNonAmbientLight:
      return MFn::kLight;
    case MFn::kNonExtendedLight:
      return MFn::kNonAmbientLight;
    case MFn::kDirectionalLight:
    case MFn::kPointLight:
    case MFn::kSpotLight:
      return MFn::kNonExtendedLight;
    case MFn::kPlugin:
      return MFn::kBase;
    case MFn::kAttribute:
      return MFn::kBase;
    case MFn::kNumericAttribute:
    case MFn::kTypedAttribute:
    case MFn::kCompoundAttribute:
    case MFn::kEnumAttribute:
    case MFn::kMatrixAttribute:
    case MFn::kUnitAttribute:
    case MFn::kMessageAttribute:
    case MFn::kLightDataAttribute:
    case MFn::kGenericAttribute:
      return MFn::kAttribute;
    case MFn::kAttribute3Float:
    case MFn::kAttribute3Double:
    case MFn::kAttribute3Short:
    case MFn::kAttribute3Int:
    case MFn::kAttribute2Float:
    case MFn::kAttribute2Double:
    case MFn::kAttribute2Short:
    case MFn::kAttribute2Int:
      return MFn::kCompoundAttribute;
    case MFn::kDoubleLinearAttribute:
    case MFn::kDoubleAngleAttribute:
    case MFn::kTimeAttribute:
      return MFn::kUnitAttribute;
    case MFn::kFloatMatrixAttribute:
      return MFn::kMatrixAttribute;
    case MFn::kData:
      return MFn::kBase;
    case MFn::kNumericData:
    case MFn::kStringData:
    case MFn::kStringArrayData:
    case MFn::kDoubleArrayData:
    case MFn::kIntArrayData:
    case MFn::kFloatArrayData:
    case MFn::kPointArrayData:
    case MFn::kVectorArrayData:
    case MFn::kMatrixData:
    case MFn::kMeshData:
    case MFn::kNurbsCurveData:
    case MFn::kNurbsSurfaceData:
    case MFn::kLatticeData:
    case MFn::kComponentListData:
    case MFn::kUInt64ArrayData:
      return MFn::kData;
    case MFn::kComponent:
      return MFn::kBase;
    case MFn::kSingleIndexedComponent:
    case MFn::kDoubleIndexedComponent:
    case MFn::kTripleIndexedComponent:
      return MFn::kComponent;
    case MFn::kMeshVertComponent:
    case MFn::kMeshEdgeComponent:
    case MFn::kMeshPolygonComponent:
    case MFn::kCurveCVComponent:
      return MFn::kSingleIndexedComponent;
    case MFn::kSurfaceCVComponent:
      return MFn::kDoubleIndexedComponent;
    case MFn::kLast:
      return MFn::kInvalid;
  }
  // A value without a case becomes a direct child of kBase. The table build casts plain integers
  // to MFn::Type, so it relies on an answer for values that have no case.
  return MFn::kBase;
}

namespace {

// Starts at the type itself, so a type matches itself. A wanted kInvalid finds no match, as the
// loop ends before comparing it.
bool walkIsA(MFn::Type type, MFn::Type wanted) {
  for (MFn::Type t = type; t != MFn::kInvalid; t = fnParent(t)) {
    if (t == wanted) return true;
  }
  return false;
}

// Every type's ancestors as a mask over the types that have descendants (a few dozen), built
// once: asking whether a node is of a type is asked on every function set attached to it.
struct AncestorTables {
  // Type values serve as array indices, so the arrays need room for kLast itself.
  static constexpr int kTypes = MFn::kLast + 1;
  // A mask leaves out the type's own bit: fnIsA settles equality before looking here, and
  // fnAncestry adds the bit itself.
  std::array<std::uint64_t, kTypes> ancestors{};
  std::array<std::int8_t, kTypes> bit{};  ///< the type's bit in the masks; -1: nobody's ancestor
  bool complete = true;                   ///< false if the ancestors did not fit the masks

  AncestorTables() {
    // Must run before the loop, since a leftover zero would read as bit 0 already assigned.
    bit.fill(-1);
    int used = 0;
    // Ends early once complete turns false. The masks are then partial, so readers must test
    // complete before using them.
    for (int v = 0; v < kTypes && complete; ++v) {
      std::uint64_t mask = 0;
      for (MFn::Type t = fnParent(static_cast<MFn::Type>(v)); t != MFn::kInvalid; t = fnParent(t)) {
        const int i = static_cast<int>(t);
        // The parent is about to be used as an index. One outside the arrays gives up on the
        // masks, and queries fall back to walking.
        if (i < 0 || i >= kTypes) {
          complete = false;
          break;
        }
        // A type gets its bit when it first turns up as an ancestor. The numbering therefore
        // follows enum order and fnParent, and can shift when either changes.
        if (bit[static_cast<size_t>(i)] < 0) {
          // Bits 0 to 63 fill the mask, so a 65th distinct ancestor has no place and the tables
          // are marked incomplete.
          if (used == 64) {
            complete = false;
            break;
          }
          bit[static_cast<size_t>(i)] = static_cast<std::int8_t>(used++);
        }
        // The one is 64 bits wide because the shift can reach 63, too far for a plain int. For
        // kJoint the mask gathers kTransform, kDagNode, kDependencyNode, kNamedObject and kBase.
        mask |= std::uint64_t{1} << bit[static_cast<size_t>(i)];
      }
      ancestors[static_cast<size_t>(v)] = mask;
    }
  }
};

const AncestorTables& ancestorTables() {
  // Built on the first call; C++ makes that initialisation happen once even with several threads,
  // and the tables are const afterwards.
  static const AncestorTables tables;
  return tables;
}

bool inTables(MFn::Type type) {
  const int t = static_cast<int>(type);
  return t >= 0 && t < AncestorTables::kTypes;
}

}  // namespace

bool fnIsA(MFn::Type type, MFn::Type wanted) {
  // Comes before the equality test, so kInvalid does not even count as a kInvalid.
  if (wanted == MFn::kInvalid || type == MFn::kInvalid) return false;
  if (type == wanted) return true;
  const AncestorTables& tables = ancestorTables();
  // The walk reads the same parent links, so it gives the same kind of answer, only more slowly.
  if (!tables.complete || !inTables(type) || !inTables(wanted)) return walkIsA(type, wanted);
  const int b = tables.bit[static_cast<size_t>(wanted)];
  // A bit of -1 means no type descends from wanted, and equality is already ruled out, so the
  // answer is no; the check also keeps the shift count from being negative. kMesh asked for kShape
  // finds the bit set, while kShape asked for kMesh stops at -1.
  return b >= 0 && ((tables.ancestors[static_cast<size_t>(type)] >> b) & 1U) != 0;
}

// A result of -1 means either that the type has no descendants or that the tables cannot serve it,
// so it does not by itself prove that nothing is of that type.
int fnAncestorBit(MFn::Type type) {
  const AncestorTables& tables = ancestorTables();
  if (!tables.complete || !inTables(type)) return -1;
  return tables.bit[static_cast<size_t>(type)];
}

// On success the mask includes the type's own bit if it has one. A type without descendants, such
// as kMesh, has none, so a caller must compare for equality separately. On false, *bits is left
// unwritten.
bool fnAncestry(MFn::Type type, std::uint64_t* bits) {
  const AncestorTables& tables = ancestorTables();
  if (!tables.complete || !inTables(type) || type == MFn::kInvalid) return false;
  const size_t t = static_cast<size_t>(type);
  *bits = tables.ancestors[t] | (tables.bit[t] >= 0 ? std::uint64_t{1} << tables.bit[t] : 0);
  return true;
}

// Returns string literals, which the caller must not free. Types without an entry, such as kBlinn,
// share one fallback text, so the name is not a unique key.
const char* fnName(MFn::Type type) {
  switch (type) {
#define MHOST_FN_NAME(k) \
  case MFn::k:           \
    return #k;
    MHOST_FN_NAME(kInvalid)
    MHOST_FN_NAME(kBase)
    MHOST_FN_NAME(kNamedObject)
    MHOST_FN_NAME(kDependencyNode)
    MHOST_FN_NAME(kDagNode)
    MHOST_FN_NAME(kWorld)
    MHOST_FN_NAME(kTransform)
    MHOST_FN_NAME(kJoint)
    MHOST_FN_NAME(kShape)
    MHOST_FN_NAME(kLocator)
    MHOST_FN_NAME(kPluginLocatorNode)
    MHOST_FN_NAME(kPluginDependNode)
    MHOST_FN_NAME(kPluginTransformNode)
    MHOST_FN_NAME(kMesh)
    MHOST_FN_NAME(kNurbsCurve)
    MHOST_FN_NAME(kNurbsSurface)
    MHOST_FN_NAME(kLattice)
    MHOST_FN_NAME(kParticle)
    MHOST_FN_NAME(kField)
    MHOST_FN_NAME(kFluid)
    MHOST_FN_NAME(kFileTexture)
    MHOST_FN_NAME(kCamera)
    MHOST_FN_NAME(kLight)
    MHOST_FN_NAME(kShadingEngine)
    MHOST_FN_NAME(kSet)
    MHOST_FN_NAME(kTime)
    MHOST_FN_NAME(kTimeToUnitConversion)
    MHOST_FN_NAME(kUnitConversion)
    MHOST_FN_NAME(kAnimCurve)
    MHOST_FN_NAME(kSkinClusterFilter)
    MHOST_FN_NAME(kPlugin)
    MHOST_FN_NAME(kAttribute)
    MHOST_FN_NAME(kNumericAttribute)
    MHOST_FN_NAME(kTypedAttribute)
    MHOST_FN_NAME(kCompoundAttribute)
    MHOST_FN_NAME(kEnumAttribute)
    MHOST_FN_NAME(kMatrixAttribute)
    MHOST_FN_NAME(kUnitAttribute)
    MHOST_FN_NAME(kMessageAttribute)
    MHOST_FN_NAME(kData)
    MHOST_FN_NAME(kMeshData)
    MHOST_FN_NAME(kNurbsCurveData)
    MHOST_FN_NAME(kMatrixData)
    MHOST_FN_NAME(kComponent)
    MHOST_FN_NAME(kMeshVertComponent)
#undef MHOST_FN_NAME
    default:
      return "kUnknown";
  }
}

}  // namespace mhost
