#pragma once
// Shared between the geometry layer's sources: the attributes of the host's geometry types and
// the small plug helpers their computes use.

#include <maya/MMatrix.h>
#include <mayahost/Node.h>
#include <mayahost/Scene.h>

#include <functional>
#include <map>
#include <string>

namespace mhost {

struct MeshAttributes {
  Attribute* inMesh = nullptr;
  Attribute* outMesh = nullptr;
  Attribute* worldMesh = nullptr;
  Attribute* pnts = nullptr;
  Attribute* pnt[3] = {};
};

struct CurveAttributes {
  Attribute* create = nullptr;
  Attribute* local = nullptr;
  Attribute* worldSpace = nullptr;
};

struct SkinAttributes {
  Attribute* input = nullptr;
  Attribute* inputGeometry = nullptr;
  Attribute* groupId = nullptr;
  Attribute* outputGeometry = nullptr;
  Attribute* matrix = nullptr;
  Attribute* bindPreMatrix = nullptr;
  Attribute* weightList = nullptr;
  Attribute* weights = nullptr;
  Attribute* envelope = nullptr;
};

/// Valid once the built-in types exist.
const MeshAttributes& meshAttributes();
const CurveAttributes& curveAttributes();
const SkinAttributes& skinAttributes();

/// A skin cluster's stored weights: vertex, then influence logical index, then weight.
std::map<int, std::map<int, double>> skinWeights(Node* cluster);

/// A plug with every array on its path at `element` (-1: the array itself).
inline PlugRef plugAt(Node* node, Attribute* attr, int element = -1) {
  PlugRef r{node, attr, {}};
  r.indices.resize(attr->arrayDepth, element);
  return r;
}

/// The data a plug holds after evaluation (null when it holds none).
DataPtr readData(const PlugRef& plug);
/// Stores a value into a plug's storage from inside a compute, and marks the plug clean.
void storeOutput(const PlugRef& plug, const Value& value);
/// A number read through the plug rules (default when unset).
double readNumberPlug(const PlugRef& plug);

/// The node part of a function set's create for a shape type (the owner is not geometry data):
/// with a null `parent`, `makeWhole` makes a transform with the shape under it, which is
/// answered; under a transform `parent`, a new shape of type `typeName` named `shapeName` is made
/// and given its geometry by `fill`, and the shape is answered. *shape receives the shape, *status
/// the outcome (kInvalidParameter for a parent that is no transform, kFailure when making fails).
MObject createShapeNode(const MObject& parent, const std::string& typeName, const std::string& shapeName,
                        const std::function<NodePtr()>& makeWhole, Node* (*shapeOf)(Node*),
                        const std::function<bool(Node*)>& fill, MObject* shape, MStatus* status);

}  // namespace mhost
