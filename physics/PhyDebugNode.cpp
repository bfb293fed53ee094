/*
 * Draws the physics scene's dynamic actors through a Maya locator, using OpenGL. A draw reads the
 * colour index and the body switch from the node, loads a world-space view matrix, and then
 * fetches the actors from the shared physics manager. Each actor with a single box, sphere or
 * convex shape is copied into a small drawing record that the helper functions turn into lines or
 * points. The scene is only read, and the node keeps nothing between draws but its last colour.
 */
#include "physics/PhyDebugNode.h"

#include "core/GlDraw.h"
#include "physics/HelperDrawing.h"
#include "physics/KinePrimNode.h"
#include "physics/PhysicsManager.h"

#include <PxRigidDynamic.h>
#include <PxScene.h>
#include <PxShape.h>
#include <geometry/PxBoxGeometry.h>
#include <geometry/PxConvexMesh.h>
#include <geometry/PxConvexMeshGeometry.h>
#include <geometry/PxSphereGeometry.h>
#include <maya/MFnDependencyNode.h>

#include <new>
#include <vector>

namespace throng {
namespace {

using T = AttrType;

// Long name, short name, type, default, settings: in creation order.
const AttrRow kPhyDebugRows[] = {
    {"colorIndex", "cid", T::Short, 2, kChannelBox},  {"showBody", "sbdy", T::Bool, 1, kChannelBox},
    {"showTerrain", "sTrn", T::Bool, 1, kChannelBox}, {"showJoint", "sjnt", T::Bool, 1, kChannelBox},
    {"showCloth", "sclh", T::Bool, 1, kChannelBox},
};

// Indexed by `colorIndex`, 0 to 14. The default index 2 gives the same colour that the node's
// colour member starts with.
const std::array<float, 3> kPalette[] = {
    {{1.0f, 0.7f, 0.7f}},       {{1.0f, 0.74f, 0.15f}}, {{0.87f, 0.93f, 0.36f}}, {{0.6f, 0.88f, 0.4f}},
    {{0.356f, 0.923f, 0.411f}}, {{0.16f, 0.92f, 0.6f}}, {{0.33f, 0.9f, 0.88f}},  {{0.72f, 0.88f, 1.0f}},
    {{0.85f, 0.78f, 1.0f}},     {{0.99f, 0.85f, 0.9f}}, {{1.0f, 0.53f, 0.96f}},  {{1.0f, 0.84f, 0.935f}},
    {{0.93f, 0.93f, 0.93f}},    {{0.4f, 0.4f, 0.4f}},   {{0.0f, 0.0f, 0.0f}},
};
constexpr std::array<float, 3> kOtherColor{{0.41f, 0.67f, 1.0f}};

// What the drawing reads of an actor with one shape; false for any other actor.
bool readSingleShapeActor(const physx::PxRigidActor& actor, GlActor* out) {
  // The output is written only on success, so a false return leaves it as it was.
  if (actor.getNbShapes() != 1) return false;
  physx::PxShape* shape = nullptr;
  if (actor.getShapes(&shape, 1) != 1 || shape == nullptr) return false;
  GlActorShape read;
  // Only a start value: each accepted branch below replaces it with the drawing code's own
  // constant.
  read.geometryType = static_cast<int>(shape->getGeometryType());
  read.localPose = shape->getLocalPose();
  physx::PxBoxGeometry box;
  physx::PxSphereGeometry sphere;
  physx::PxConvexMeshGeometry convex;
  // Each of these getters answers false when the shape is of another type, so the chain both tests
  // the type and reads the geometry.
  if (shape->getBoxGeometry(box)) {
    read.geometryType = kGlGeometryBox;
    read.halfExtents = box.halfExtents;
  } else if (shape->getSphereGeometry(sphere)) {
    read.geometryType = kGlGeometrySphere;
    read.radius = sphere.radius;
  } else if (shape->getConvexMeshGeometry(convex) && convex.convexMesh != nullptr) {
    read.geometryType = kGlGeometryConvexMesh;
    // This array belongs to the convex mesh and is not copied by the SDK, so the record must be
    // used while the mesh lives; the caller draws it at once.
    read.convexVertices = convex.convexMesh->getVertices();
    read.convexVertexCount = convex.convexMesh->getNbVertices();
  } else {
    return false;
  }
  out->globalPose = actor.getGlobalPose();
  out->shapes.assign(1, read);
  return true;
}

// Kinematic actors are rigid dynamics too in PhysX, so the kinematic primitives are drawn along
// with the simulated bodies.
void drawDynamicActors() {
  PhysicsManager* manager = getPhysicsManager();
  physx::PxScene* scene = manager != nullptr ? manager->scene() : nullptr;
  if (scene == nullptr) return;
  const physx::PxActorTypeSelectionFlags dynamics(physx::PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
  std::vector<physx::PxActor*> actors(scene->getNbActors(dynamics));
  if (actors.empty()) return;
  // Trims the list to the number of pointers the SDK really wrote.
  actors.resize(scene->getActors(dynamics, actors.data(), static_cast<physx::PxU32>(actors.size())));
  for (physx::PxActor* actor : actors) {
    const physx::PxRigidActor* rigid = actor != nullptr ? actor->isRigidActor() : nullptr;
    GlActor read;
    if (rigid == nullptr || !readSingleShapeActor(*rigid, &read)) continue;
    drawActorWireBoxes(read);
    drawActorSphere(read);
    drawActorConvexPoints(read);
  }
}

}  // namespace

// Index 14 gives black, the last palette entry; 15 or -1 gives the fallback colour, so no value
// reads outside the table.
std::array<float, 3> phyDebugColor(int index) {
  if (index < 0 || index >= static_cast<int>(sizeof kPalette / sizeof kPalette[0])) return kOtherColor;
  return kPalette[index];
}

const MTypeId HrdPhyDebug::kTypeId(HrdPhyDebug::kTypeIdValue);
const char* const HrdPhyDebug::kTypeName = "HrdPhyDebug";

HrdPhyDebug::~HrdPhyDebug() = default;

void* HrdPhyDebug::creator() {
  // When memory runs out this yields null instead of throwing an exception through Maya.
  return new (std::nothrow) HrdPhyDebug;
}

MStatus HrdPhyDebug::initialize() {
  return createAttributes(kPhyDebugRows, nullptr);
}

AttrTable HrdPhyDebug::attributeTable() {
  // Built from the same rows as initialize() uses, so a change to the rows reaches both.
  return AttrTable(kPhyDebugRows);
}

MStatus HrdPhyDebug::compute(const MPlug&, MDataBlock&) {
  return MS::kSuccess;
}

void HrdPhyDebug::draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle, M3dView::DisplayStatus) {
  const MFnDependencyNode node(thisMObject());
  // Set before the switch is tested, so drawColor() follows the attribute even when no bodies are
  // drawn.
  color_ = phyDebugColor(node.findPlug("colorIndex", false).asShort());
  // Leaves before beginGL(), which would otherwise lack its matching endGL().
  if (!node.findPlug("showBody", false).asBool()) return;
  view.beginGL();
  {
    // The inner braces end both scope objects before endGL(), while the view's GL context is still
    // current.
    GlAttributeScope attributes(kGlPrimitiveAttributes | GL_LINE_BIT | GL_POINT_BIT);
    GlMatrixScope matrix;
    glDisable(GL_LIGHTING);
    // Actor poses are in world space, so the locator's own transform must not apply to them. If
    // the matrix cannot be loaded, nothing is drawn.
    if (loadWorldModelView(view, path)) {
      glColor3fv(color_.data());
      drawDynamicActors();
    }
  }
  view.endGL();
}

MBoundingBox HrdPhyDebug::boundingBox() const {
  return helperNodeBox();
}

}  // namespace throng
