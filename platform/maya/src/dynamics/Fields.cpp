// Dynamics fields: the "field" base type (magnitude, attenuation, maximum distance) and the
// uniform field, with the function set that asks them for forces.

#include <maya/MFnDependencyNode.h>
#include <maya/MFnField.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxTransform.h>
#include <mayahost/Dag.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>
#include <mayahost/StatusOut.h>

#include <cmath>

using mhost::Node;

namespace {

class FieldNode : public MPxTransform {};

void addFieldsAttribute(mhost::NodeClass& cls, const MObject& attribute) {
  cls.addAttribute(std::static_pointer_cast<mhost::Attribute>(mhost::sharedObjectOf(attribute)));
}

void fieldAttributes(mhost::NodeClass& cls) {
  MFnNumericAttribute n;
  MFnUnitAttribute u;
  addFieldsAttribute(cls, n.create("magnitude", "mag", MFnNumericData::kDouble, 1.0));
  n.setKeyable(true);
  addFieldsAttribute(cls, n.create("attenuation", "att", MFnNumericData::kDouble, 0.0));
  n.setKeyable(true);
  addFieldsAttribute(cls, n.create("useMaxDistance", "umd", MFnNumericData::kBoolean, 0));
  addFieldsAttribute(cls, u.create("maxDistance", "max", MFnUnitAttribute::kDistance, 20.0));
  u.setKeyable(true);
}

void uniformFieldAttributes(mhost::NodeClass& cls) {
  MFnNumericAttribute n;
  MObject x = n.create("directionX", "dx", MFnNumericData::kDouble, 1.0);
  n.setKeyable(true);
  MObject y = n.create("directionY", "dy", MFnNumericData::kDouble, 0.0);
  n.setKeyable(true);
  MObject z = n.create("directionZ", "dz", MFnNumericData::kDouble, 0.0);
  n.setKeyable(true);
  addFieldsAttribute(cls, n.create("direction", "d", x, y, z));
}

const bool registeredFields = [] {
  mhost::registerBuiltinModule(20, [] {
    mhost::defineBuiltinType("field", MFn::kField, "transform", nullptr, fieldAttributes);
    mhost::NodeClass* uniform = mhost::defineBuiltinType(
        "uniformField", MFn::kUniform, "field", [] { return static_cast<MPxNode*>(new FieldNode); },
        uniformFieldAttributes);
    if (uniform) uniform->isDag = true;
  });
  return true;
}();

double readNumber(const MObject& node, const char* name, MStatus* status) {
  MStatus found;
  const MPlug plug = MFnDependencyNode(node).findPlug(name, true, &found);
  setStatus(status, found ? MS::kSuccess : MS::kFailure);
  return found ? plug.asDouble() : 0.0;
}

MStatus writeNumber(const MObject& node, const char* name, double value) {
  MStatus found;
  MPlug plug = MFnDependencyNode(node).findPlug(name, true, &found);
  return found ? plug.setDouble(value) : MS::kFailure;
}

// The uniform field's push on a point at `at` (world space).
MVector uniformForce(const MObject& node, const MPoint& at) {
  const double magnitude = readNumber(node, "magnitude", nullptr);
  MVector direction(readNumber(node, "directionX", nullptr), readNumber(node, "directionY", nullptr),
                    readNumber(node, "directionZ", nullptr));
  if (direction.length() == 0.0 || !std::isfinite(direction.length())) return MVector();
  if (readNumber(node, "useMaxDistance", nullptr) != 0.0) {
    const MMatrix world = mhost::worldMatrixOf(mhost::nodeOf(node));
    const MPoint origin(world[3][0], world[3][1], world[3][2]);
    if (at.distanceTo(origin) > readNumber(node, "maxDistance", nullptr)) return MVector();
  }
  return direction.normal() * magnitude;
}

}  // namespace

MFnField::MFnField(const MObject& object, MStatus* ReturnStatus) {
  setStatus(ReturnStatus, setObject(object));
}

MFnField::MFnField(const MDagPath& object, MStatus* ret) {
  setStatus(ret, setObject(object));
}

MStatus MFnField::setObject(const MObject& object) {
  Node* node = mhost::nodeOf(object);
  if (!node || !node->isAlive() || !node->hasFn(MFn::kField)) {
    object_ = MObject();
    return MS::kInvalidParameter;
  }
  object_ = object;
  return MS::kSuccess;
}

MStatus MFnField::setObject(const MDagPath& path) {
  return setObject(path.node());
}

MStatus MFnField::getForceAtPoint(const MPointArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                                  MVectorArray& force, double) {
  if (object_.isNull()) return MS::kFailure;
  const unsigned int count = point.length();
  if ((velocity.length() != 0 && velocity.length() != count) || (mass.length() != 0 && mass.length() != count)) {
    return MS::kInvalidParameter;
  }
  force.setLength(count);
  const bool uniform = object_.hasFn(MFn::kUniform);
  for (unsigned int i = 0; i < count; ++i) force[i] = uniform ? uniformForce(object_, point[i]) : MVector();
  return MS::kSuccess;
}

MStatus MFnField::getForceAtPoint(const MVectorArray& point, const MVectorArray& velocity, const MDoubleArray& mass,
                                  MVectorArray& force, double deltaTime) {
  MPointArray points;
  for (unsigned int i = 0; i < point.length(); ++i) points.append(MPoint(point[i]));
  return getForceAtPoint(points, velocity, mass, force, deltaTime);
}

double MFnField::magnitude(MStatus* ReturnStatus) const {
  return readNumber(object_, "magnitude", ReturnStatus);
}

MStatus MFnField::setMagnitude(double mag) {
  return writeNumber(object_, "magnitude", mag);
}

double MFnField::attenuation(MStatus* ReturnStatus) const {
  return readNumber(object_, "attenuation", ReturnStatus);
}

MStatus MFnField::setAttenuation(double atten) {
  return writeNumber(object_, "attenuation", atten);
}

double MFnField::maxDistance(MStatus* ReturnStatus) const {
  return readNumber(object_, "maxDistance", ReturnStatus);
}

MStatus MFnField::setMaxDistance(double maxDist) {
  return writeNumber(object_, "maxDistance", maxDist);
}

bool MFnField::useMaxDistance(MStatus* ReturnStatus) const {
  return readNumber(object_, "useMaxDistance", ReturnStatus) != 0.0;
}

MStatus MFnField::setUseMaxDistance(bool enable) {
  return writeNumber(object_, "useMaxDistance", enable ? 1.0 : 0.0);
}
