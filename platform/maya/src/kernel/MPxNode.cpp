#include <maya/MPxNode.h>

#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/Strings.h>

MObject MPxNode::message;
MObject MPxNode::caching;
MObject MPxNode::isHistoricallyInteresting;
MObject MPxNode::state;
MObject MPxNode::binMembership;

MPxNode::MPxNode() = default;
MPxNode::~MPxNode() = default;

void MPxNode::postConstructor() {}
MStatus MPxNode::compute(const MPlug&, MDataBlock&) { return MS::kUnknownParameter; }
MPxNode::Type MPxNode::type() const { return kDependNode; }
bool MPxNode::isAbstractClass() const { return false; }
bool MPxNode::getInternalValue(const MPlug&, MDataHandle&) { return false; }
bool MPxNode::setInternalValue(const MPlug&, const MDataHandle&) { return false; }
MStatus MPxNode::connectionMade(const MPlug&, const MPlug&, bool) { return MS::kUnknownParameter; }
MStatus MPxNode::connectionBroken(const MPlug&, const MPlug&, bool) { return MS::kUnknownParameter; }
MStatus MPxNode::setDependentsDirty(const MPlug&, MPlugArray&) { return MS::kSuccess; }
MStatus MPxNode::shouldSave(const MPlug&, bool&) { return MS::kUnknownParameter; }

MObject MPxNode::thisMObject() const {
  if (!node_ || !node_->isAlive()) return MObject();
  return mhost::objectHandle(node_->shared_from_this());
}

MString MPxNode::name() const {
  return node_ ? mhost::toMString(node_->name()) : MString();
}
MTypeId MPxNode::typeId() const { return node_ ? node_->cls()->id : MTypeId(); }
MString MPxNode::typeName() const {
  return node_ ? mhost::toMString(node_->cls()->name) : MString();
}

MStatus MPxNode::addAttribute(const MObject& attribute) {
  mhost::NodeClass* cls = mhost::Registry::instance().initializing;
  mhost::Attribute* a = mhost::attributeOf(attribute);
  if (!cls || !a) return MS::kFailure;
  return cls->addAttribute(std::static_pointer_cast<mhost::Attribute>(mhost::sharedObjectOf(attribute)));
}

MStatus MPxNode::attributeAffects(const MObject& whenChanges, const MObject& isAffected) {
  mhost::NodeClass* cls = mhost::Registry::instance().initializing;
  if (!cls) return MS::kFailure;
  return cls->addAffects(mhost::attributeOf(whenChanges), mhost::attributeOf(isAffected));
}

MStatus MPxNode::inheritAttributesFrom(const MString& parentClassName) {
  mhost::NodeClass* cls = mhost::Registry::instance().initializing;
  mhost::NodeClass* from = mhost::Registry::instance().findClass(mhost::str(parentClassName));
  if (!cls || !from || from == cls) return MS::kFailure;
  // Only possible before the type adds attributes of its own beyond what it already inherits.
  if (cls->base && cls->attributeCount() != cls->base->attributeCount()) return MS::kFailure;
  cls->inheritFrom(*from);
  return MS::kSuccess;
}
