// Particle shapes as far as the plug-in reads them: their positions, radii and count, kept with
// the scene. Nothing here simulates: particles stay where they were emitted.

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnParticleSystem.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayahost/Dag.h>
#include <mayahost/Geometry.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>

namespace {

using mhost::Node;
using mhost::NodeClass;
using mhost::NodePtr;
using mhost::Registry;

// Filled in by particleAttributes when the particle type is defined. The shape's compute and
// MFnParticleSystem both reach their plugs through these objects, so the two agree on where
// positions, radii and the count are kept.
struct ParticleAttributes {
  MObject position;
  MObject radiusPP;
  MObject count;
} gParticle;

// The radius of a particle that has no radius of its own.
constexpr double kDefaultRadius = 1.0;

// Returns a copy, so changing the array does not change the shape. A plug that cannot be found
// gives an empty array.
MVectorArray positionsOf(const MObject& shape) {
  MVectorArray out;
  const MPlug plug(shape, gParticle.position);
  if (plug.isNull()) return out;
  MFnVectorArrayData(plug.asMObject()).copyTo(out);
  return out;
}

// The count is never set by hand: it is the length of the position array, worked out when the
// count plug is read.
class ParticleShape : public MPxNode {
 public:
  MStatus compute(const MPlug& plug, MDataBlock& block) override {
    if (plug != gParticle.count) return MS::kUnknownParameter;
    MFnVectorArrayData positions(block.inputValue(gParticle.position).data());
    block.outputValue(gParticle.count).set(static_cast<int>(positions.length()));
    // Marks the count as up to date, so it is not computed again until position changes.
    block.setClean(plug);
    return MS::kSuccess;
  }
};

void particleAttributes(NodeClass& cls) {
  MFnTypedAttribute typed;
  MObject position = typed.create("position", "pos", MFnData::kVectorArray);
  MObject radiusPP = typed.create("radiusPP", "rpp", MFnData::kDoubleArray);
  MFnNumericAttribute numeric;
  MObject count = numeric.create("count", "cnt", MFnNumericData::kInt, 0);
  // The count follows from position, so it is neither saved nor open to being set.
  numeric.setStorable(false);
  numeric.setWritable(false);
  cls.addAttribute(std::static_pointer_cast<mhost::Attribute>(mhost::sharedObjectOf(position)));
  cls.addAttribute(std::static_pointer_cast<mhost::Attribute>(mhost::sharedObjectOf(radiusPP)));
  cls.addAttribute(std::static_pointer_cast<mhost::Attribute>(mhost::sharedObjectOf(count)));
  // Lets a change of position, such as the one emit makes, mark the count for recomputing.
  cls.addAffects(mhost::attributeOf(position), mhost::attributeOf(count));
  gParticle.position = position;
  gParticle.radiusPP = radiusPP;
  gParticle.count = count;
}

// Accepts the particle shape itself or a transform above it. Only direct children are searched,
// and the first live particle shape wins.
Node* particleShapeOf(Node* node) {
  if (!node || !node->isAlive()) return nullptr;
  if (node->hasFn(MFn::kParticle)) return node;
  if (!node->hasFn(MFn::kTransform)) return nullptr;
  for (Node* child : node->children())
    if (child->isAlive() && child->hasFn(MFn::kParticle)) return child;
  return nullptr;
}

const bool registeredParticles = [] {
  mhost::registerBuiltinModule(30, [] {
    NodeClass* particle = mhost::defineBuiltinType(
        "particle", MFn::kParticle, "shape", [] { return static_cast<MPxNode*>(new ParticleShape); },
        particleAttributes);
    if (particle) particle->isDag = true;
  });
  return true;
}();

}  // namespace

MFnParticleSystem::MFnParticleSystem(const MObject& object, MStatus* status) {
  setStatus(status, setObject(object));
}

MFnParticleSystem::MFnParticleSystem(const MDagPath& path, MStatus* status) {
  setStatus(status, setObject(path));
}

MStatus MFnParticleSystem::setObject(const MObject& object) {
  Node* shape = particleShapeOf(mhost::nodeOf(object));
  if (!shape) {
    // Detaches the function set on failure, so later calls take their null-object branches instead
    // of working on the previous shape.
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  // The shape is held even when a transform was given, because the particle attributes live on the
  // shape.
  object_ = mhost::objectHandle(shape->shared_from_this());
  return MS::kSuccess;
}

MStatus MFnParticleSystem::setObject(const MDagPath& path) {
  return setObject(path.node());
}

// Makes a transform with a particle shape under it. The function set is attached to the shape,
// while the returned object is the transform.
MObject MFnParticleSystem::create(MStatus* status) {
  NodeClass* transform = Registry::instance().findClass("transform");
  NodeClass* particle = Registry::instance().findClass("particle");
  if (!transform || !particle) {
    setStatus(status, MS::kFailure);
    return MObject();
  }
  NodePtr top = mhost::createDagNode(transform, "particle1", nullptr);
  // Uses the name the transform really has, which need not be the one asked for. For particle1 the
  // shape is named particleShape1.
  NodePtr shape = top ? mhost::createDagNode(particle, mhost::shapeNameFor(top->name()), top.get()) : nullptr;
  if (!shape) {
    setStatus(status, MS::kFailure);
    return MObject();
  }
  object_ = mhost::objectHandle(shape);
  setStatus(status, MS::kSuccess);
  return mhost::objectHandle(top);
}

MStatus MFnParticleSystem::emit(const MPoint& position) {
  return emit(MPointArray(1, position));
}

// Reads the whole position array, appends to it and writes it back, so existing particles keep
// their indices. Emitting 2 points into a shape that holds 3 gives 5, with the new ones at 3 and
// 4. For many points, one call with an array avoids copying everything per point.
MStatus MFnParticleSystem::emit(const MPointArray& positions) {
  if (object_.isNull()) return MS::kFailure;
  MVectorArray all = positionsOf(object_);
  for (unsigned int i = 0; i < positions.length(); ++i)
    all.append(MVector(positions[i].x, positions[i].y, positions[i].z));
  MPlug plug(object_, gParticle.position);
  return plug.setMObject(MFnVectorArrayData().create(all));
}

unsigned int MFnParticleSystem::count() const {
  if (object_.isNull()) return 0;
  // Read through the plug, so the shape's compute supplies the number.
  return static_cast<unsigned int>(MPlug(object_, gParticle.count).asInt());
}

void MFnParticleSystem::position(MVectorArray& positions) const {
  positions = object_.isNull() ? MVectorArray() : positionsOf(object_);
}

void MFnParticleSystem::radius(MDoubleArray& radii) const {
  radii.clear();
  if (object_.isNull()) return;
  const unsigned int n = count();
  MDoubleArray own;
  const MPlug plug(object_, gParticle.radiusPP);
  if (!plug.isNull()) MFnDoubleArrayData(plug.asMObject()).copyTo(own);
  // The result has one radius per particle whatever the length of radiusPP. With 5 particles and 2
  // stored radii, the last three get 1.0; stored radii beyond the count are ignored.
  for (unsigned int i = 0; i < n; ++i) radii.append(i < own.length() ? own[i] : kDefaultRadius);
}
