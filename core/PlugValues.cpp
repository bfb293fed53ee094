#include "core/PlugValues.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MStatus.h>

namespace throng {

MPlug namedPlug(const MObject& node, const char* name) {
  if (node.isNull()) return MPlug();
  MStatus status;
  MFnDependencyNode fn(node, &status);
  if (!status) return MPlug();
  const MPlug plug = fn.findPlug(name, false, &status);
  return status ? plug : MPlug();
}

bool hasAttribute(const MObject& node, const char* name) {
  return !namedPlug(node, name).isNull();
}

float plugFloat(const MObject& node, const char* name, float fallback) {
  const MPlug plug = namedPlug(node, name);
  return plug.isNull() ? fallback : plug.asFloat();
}

double plugDouble(const MObject& node, const char* name, double fallback) {
  const MPlug plug = namedPlug(node, name);
  return plug.isNull() ? fallback : plug.asDouble();
}

MString plugString(const MObject& node, const char* name) {
  const MPlug plug = namedPlug(node, name);
  return plug.isNull() ? MString() : plug.asString();
}

int plugInt(const MObject& node, const char* name, int fallback) {
  const MPlug plug = namedPlug(node, name);
  return plug.isNull() ? fallback : plug.asInt();
}

short plugShort(const MObject& node, const char* name, short fallback) {
  const MPlug plug = namedPlug(node, name);
  return plug.isNull() ? fallback : plug.asShort();
}

bool plugBool(const MObject& node, const char* name, bool fallback) {
  const MPlug plug = namedPlug(node, name);
  return plug.isNull() ? fallback : plug.asBool();
}

bool plugElementBool(const MObject& node, const char* name, unsigned int index, bool fallback) {
  const MPlug plug = namedPlug(node, name);
  return plug.isNull() || !plug.isArray() ? fallback : plug.elementByLogicalIndex(index).asBool();
}

MMatrix plugMatrix(const MObject& node, const char* name) {
  const MPlug plug = namedPlug(node, name);
  if (plug.isNull()) return MMatrix();
  MObject data = plug.asMObject();
  if (data.isNull()) return MMatrix();
  MStatus status;
  MFnMatrixData fn(data, &status);
  return status ? fn.matrix() : MMatrix();
}

}  // namespace throng
