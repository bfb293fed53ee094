// The host's DAG node types: the world, the base every DAG node has, transforms, joints and
// locators, with the matrices they compute.

#include <maya/MEulerRotation.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPoint.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxTransform.h>
#include <maya/MPxTransformationMatrix.h>
#include <maya/MTransformationMatrix.h>
#include <mayahost/Dag.h>
#include <mayahost/DataTypes.h>
#include <mayahost/NodeClass.h>
#include <mayahost/Scene.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DagInternal.h"

namespace mhost {

namespace {

// These classes are what the type factories at the end of the registration create. They override
// nothing, since the DAG matrices come from computeDagPlug and not from a compute of their own.
class BuiltinNode : public MPxNode {};
class BuiltinTransform : public MPxTransform {};
class BuiltinLocator : public MPxLocatorNode {};

// Filled in while the built-in types are being defined and read by the code below through raw
// pointers, so the reading functions need the types to be registered first.
DagAttributes dagAttrs;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCheckComponents = true;
#else
constexpr bool kCheckComponents = false;
#endif

using ComponentTriple = Attribute* const (*)[3];

// The transform's component triples in slot order (rotate order after them).
std::array<ComponentTriple, 9> componentTriples() {
  // The order here decides the slot numbers given out in transformAttributes, and keptComponents
  // fills the block by walking the same list. A joint's jointOrient and inverseScale are not
  // listed and get no slot there.
  return {&dagAttrs.translate,   &dagAttrs.rotate,      &dagAttrs.scale,
          &dagAttrs.shear,       &dagAttrs.rotateAxis,  &dagAttrs.rotatePivot,
          &dagAttrs.rotatePivotTranslate, &dagAttrs.scalePivot, &dagAttrs.scalePivotTranslate};
}

const TransformComponents* keptComponents(Node* node);

void addDagTypesAttribute(NodeClass& cls, const MObject& attribute) {
  // The cast is unchecked, so the object passed in must hold an attribute.
  cls.addAttribute(std::static_pointer_cast<Attribute>(mhost::sharedObjectOf(attribute)));
}

// A three-number compound "<long>X/Y/Z" ("<short>x/y/z"); unit kInvalid gives plain doubles.
MObject triple(const char* longName, const char* shortName, MFnUnitAttribute::Type unit, double defaultValue,
               MObject* x, MObject* y, MObject* z, const char* const suffixes[3] = nullptr,
               const char* const shortSuffixes[3] = nullptr) {
  MFnUnitAttribute u;
  MFnNumericAttribute n;
  static const char* const axes[] = {"X", "Y", "Z"};
  static const char* const shortAxes[] = {"x", "y", "z"};
  // The three child attributes are handed back through x, y and z, which must not be null. For
  // shear the suffixes replace the axis letters, giving "shearXY" with the short name "shxy".
  MObject* out[] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    MString ln = MString(longName) + (suffixes ? suffixes : axes)[i];
    MString sn = MString(shortName) + (shortSuffixes ? shortSuffixes : shortAxes)[i];
    if (unit == MFnUnitAttribute::kInvalid) {
      *out[i] = n.create(ln, sn, MFnNumericData::kDouble, defaultValue);
    } else {
      *out[i] = u.create(ln, sn, unit, defaultValue);
    }
    MFnAttribute(*out[i]).setKeyable(true);
  }
  MObject compound = n.create(longName, shortName, *x, *y, *z);
  n.setKeyable(true);
  return compound;
}

// Remembers the three children as plain pointers for quick reads; the slots do not own the
// attributes.
void keep(Attribute* (&slots)[3], const MObject& x, const MObject& y, const MObject& z) {
  slots[0] = attributeOf(x);
  slots[1] = attributeOf(y);
  slots[2] = attributeOf(z);
}

MObject matrixAttribute(const char* longName, const char* shortName, bool array, bool worldSpace) {
  MFnMatrixAttribute m;
  MObject a = m.create(longName, shortName);
  // Matrices made here are results of the host's compute, so they are neither saved nor open to
  // being set or connected into. World space ones are arrays, and the code uses element 0 of them.
  m.setArray(array);
  m.setStorable(false);
  m.setWritable(false);
  m.setWorldSpace(worldSpace);
  return a;
}

MObject boolAttribute(const char* longName, const char* shortName, bool defaultValue, bool keyable = false) {
  MFnNumericAttribute n;
  MObject a = n.create(longName, shortName, MFnNumericData::kBoolean, defaultValue ? 1 : 0);
  n.setKeyable(keyable);
  return a;
}

// ---- reading inputs and storing results inside the host's compute ----

PlugRef plugOf(Node* node, Attribute* attr, int element = -1) {
  PlugRef r{node, attr, {}};
  // One index for each array level, all set to the same element. With the default of -1 an array
  // plug stands for the whole array; an attribute outside any array has no indices, so the element
  // does not matter there.
  r.indices.resize(attr->arrayDepth, element);
  return r;
}

double storedNumber(Node* node, Attribute* attr) {
  const Value* v = Scene::current().valueOf(plugOf(node, attr));
  // Without a stored value, numberValue gets an empty Value and has the attribute to go by.
  return numberValue(v ? *v : Value(), attr);
}

// Reads through the stores, never the kept components.
void storedTriple(Node* node, Attribute* const (&slots)[3], double out[3]) {
  // Tries to get all three numbers in one lookup and goes through the children one at a time when
  // that does not succeed.
  if (Scene::current().childNumbersOf(node, slots, out)) return;
  for (int i = 0; i < 3; ++i) out[i] = storedNumber(node, slots[i]);
}

// The transform's kept components, made from the stores at the first read; null where none are
// kept (see TransformComponents). Sanitizer builds check every use against the stores.
const TransformComponents* keptComponents(Node* node) {
  // The host's own transforms (groups, the transforms above shapes): no compute of theirs writes
  // a component, where a plug-in's might.
  if (!node || !node->Node::isAlive() || !node->incoming().empty() || node->cls()->fnType != MFn::kTransform ||
      node->cls()->plugin != nullptr)
    return nullptr;
  // Taken before the block is filled, since it separates the first read, which fills the block,
  // from later reads, which may check it.
  const bool made = node->components != nullptr;
  // Checked only while the stores are up to date: reading them would bring them up to date.
  const bool check = kCheckComponents && made && node->staleComponents() == 0;
  TransformComponents fresh;
  if (!made || check) {
    // Has to use storedTriple: readTriple would call back into this function. Writing three
    // numbers from the first child's slot relies on the slots of a triple being consecutive, as
    // transformAttributes hands them out.
    for (ComponentTriple triple : componentTriples()) storedTriple(node, *triple, fresh.values + (*triple)[0]->componentSlot);
    fresh.values[dagAttrs.rotateOrder->componentSlot] = storedNumber(node, dagAttrs.rotateOrder);
  }
  if (!made) {
    node->keepComponents(fresh);
  } else if (check) {
    for (int i = 0; i < TransformComponents::kCount; ++i) {
      // Compares bits and not values, so +0.0 against -0.0 counts as a difference, while two NaNs
      // with the same bits agree.
      if (std::memcmp(&fresh.values[i], &node->components->values[i], sizeof(double)) != 0) {
        std::fprintf(stderr, "host: the kept components of %s differ from its stores at slot %d\n",
                     node->name().c_str(), i);
        std::abort();
      }
    }
  }
  return node->components.get();
}

double readNumber(Node* node, Attribute* attr) {
  // An attribute with a slot is served from the kept block when the node has one; a joint or a
  // transform with incoming connections falls through to the stores.
  if (attr->componentSlot >= 0) {
    if (const TransformComponents* kept = keptComponents(node)) return kept->values[attr->componentSlot];
  }
  return storedNumber(node, attr);
}

void readTriple(Node* node, Attribute* const (&slots)[3], double out[3]) {
  // Leaves out untouched when it returns false, so the stores then supply all three numbers.
  if (componentNumbersOf(node, slots, out)) return;
  storedTriple(node, slots, out);
}

MVector readVector(Node* node, Attribute* const (&slots)[3]) {
  double v[3];
  readTriple(node, slots, v);
  return MVector(v[0], v[1], v[2]);
}

}  // namespace

MMatrix readMatrixPlug(Node* node, Attribute* attr) {
  // Array attributes such as worldMatrix are read at element 0, where storeMatrix writes them.
  const Value* v = Scene::current().valueOf(plugOf(node, attr, attr->array ? 0 : -1));
  if (v) {
    if (const DataPtr* d = std::get_if<DataPtr>(v)) {
      // Both the pointer and the data type are checked before the cast, so a plug holding
      // something other than a matrix reads as the identity.
      if (*d && (*d)->dataType() == MFnData::kMatrix) return static_cast<const MatrixData&>(**d).value;
    }
  }
  return MMatrix();
}

namespace {

MMatrix readMatrix(Node* node, Attribute* attr) {
  return readMatrixPlug(node, attr);
}

// Writes element 0 of an array attribute (or the plain value) and marks the whole plug clean.
PlugStore* storeFor(Node* node, Attribute* attr) {
  PlugStore* s = node->store(attr, plugOf(node, attr, attr->array ? 0 : -1).indices, true);
  return s;
}

void markClean(Node* node, Attribute* attr) {
  // Addresses the whole plug, not just element 0, so that after a compute no part of the attribute
  // stays dirty and triggers the same compute again.
  if (PlugStore* whole = node->store(attr, plugOf(node, attr).indices, true)) whole->markCleanTree();
}

void storeMatrix(Node* node, Attribute* attr, const MMatrix& m) {
  // Each store makes a new data object instead of changing the old one, so whoever still holds the
  // earlier pointer keeps the earlier matrix.
  if (PlugStore* s = storeFor(node, attr)) s->value = DataPtr(std::make_shared<MatrixData>(m));
  markClean(node, attr);
}

int rotateOrderOf(Node* node) {
  int ro = static_cast<int>(readNumber(node, dagAttrs.rotateOrder));
  // Keeps the later cast to a rotation order within its six values: 7 becomes 5 and -1 becomes 0.
  return std::clamp(ro, 0, 5);
}

MEulerRotation eulerOf(Node* node, Attribute* const (&slots)[3], MEulerRotation::RotationOrder order) {
  double r[3];
  readTriple(node, slots, r);
  return MEulerRotation(r[0], r[1], r[2], order);
}

MMatrix scaleMatrix(double x, double y, double z) {
  // Starts as the identity, so setting the diagonal is enough.
  MMatrix m;
  m.matrix[0][0] = x;
  m.matrix[1][1] = y;
  m.matrix[2][2] = z;
  return m;
}

// S x RO(rotateAxis) x R(rotate, rotateOrder) x JO(jointOrient) x IS x T, IS undoing the parent's
// scale fed into inverseScale while segment scale compensation is on.
MMatrix jointMatrix(Node* n) {
  double s[3], is[3] = {1.0, 1.0, 1.0};
  readTriple(n, dagAttrs.scale, s);
  // With the parent's scale of 2 fed into inverseScale, the factor becomes 1 / 2 = 0.5 and cancels
  // that scale for this joint. When compensation is off the factor stays 1 and has no effect.
  if (readNumber(n, dagAttrs.segmentScaleCompensate) != 0.0) {
    readTriple(n, dagAttrs.inverseScale, is);
    // A zero inverse scale has no inverse; it is left out rather than turned into infinities.
    for (double& v : is) v = v == 0.0 ? 1.0 : 1.0 / v;
  }
  MVector t = readVector(n, dagAttrs.translate);
  MMatrix tm;
  // The translation sits in the fourth row because points are row vectors multiplied from the
  // left.
  tm.matrix[3][0] = t.x;
  tm.matrix[3][1] = t.y;
  tm.matrix[3][2] = t.z;
  auto order = static_cast<MEulerRotation::RotationOrder>(rotateOrderOf(n));
  // With row vectors the leftmost factor acts first: scale, then the axis rotation, the rotation
  // and the orientation, then the inverse scale and last the translation. Swapping factors changes
  // the result.
  return scaleMatrix(s[0], s[1], s[2]) * eulerOf(n, dagAttrs.rotateAxis, MEulerRotation::kXYZ).asMatrix() *
         eulerOf(n, dagAttrs.rotate, order).asMatrix() *
         eulerOf(n, dagAttrs.jointOrient, MEulerRotation::kXYZ).asMatrix() * scaleMatrix(is[0], is[1], is[2]) *
         tm;
}

MMatrix parentWorldMatrix(Node* n) {
  Node* parent = dagParent(n);
  // A node directly under the world, or without a parent, has the identity as its parent matrix.
  // The world has no matrix plugs to read, because its type does not derive from dagNode.
  if (!parent || isWorld(parent)) return MMatrix();
  // Bringing the parent's plug up to date computes its own parent matrix if needed, so a read
  // climbs only as far as there are dirty matrices.
  return readMatrix(parent, dagAttrs.worldMatrix);
}

// The host's own compute of the DAG matrices; every other plug is left to the node.
bool computeDagPlug(const PlugRef& plug) {
  Node* n = plug.node;
  Attribute* a = plug.attr;
  const DagAttributes& A = dagAttrs;
  // A request for one coordinate computes the whole point, since the three come from the same
  // product.
  if (a == A.worldPosition || (a->parent && a->parent == A.worldPosition)) {
    MPoint p = MPoint(readVector(n, A.localPosition)) * readMatrix(n, A.worldMatrix);
    PlugStore* s = storeFor(n, A.worldPosition);
    if (s) {
      // The children are given their size first, as a store made for this plug may not have them
      // yet.
      s->children.resize(3);
      s->children[0].value = p.x;
      s->children[1].value = p.y;
      s->children[2].value = p.z;
    }
    markClean(n, A.worldPosition);
    return true;
  }
  MMatrix m;
  // Each result is built from plugs closer to the inputs: matrix from the components, parentMatrix
  // from the parent node, and the rest from those. Reading through the plugs lets a clean
  // intermediate result be used again.
  if (a == A.matrix) {
    m = localMatrixOf(n);
  } else if (a == A.inverseMatrix) {
    m = readMatrix(n, A.matrix).inverse();
  } else if (a == A.parentMatrix) {
    m = parentWorldMatrix(n);
  } else if (a == A.parentInverseMatrix) {
    m = readMatrix(n, A.parentMatrix).inverse();
  } else if (a == A.worldMatrix) {
    // Local first, then parent: a local translation of (1, 0, 0) under a parent moved by (0, 2, 0)
    // ends at (1, 2, 0).
    m = readMatrix(n, A.matrix) * readMatrix(n, A.parentMatrix);
  } else if (a == A.worldInverseMatrix) {
    m = readMatrix(n, A.worldMatrix).inverse();
  } else {
    // Not a plug the host computes; nothing has been stored or marked clean.
    return false;
  }
  storeMatrix(n, a, m);
  return true;
}

// A node's world matrix feeds its children's parent matrices, as if through a connection.
void spreadDagDirt(const PlugRef& plug) {
  // Other plugs do not cross from parent to child. Each child's parentMatrix dirties its
  // worldMatrix through the affects declared below, and that carries the change on to the next
  // level.
  if (plug.attr != dagAttrs.worldMatrix) return;
  for (Node* child : plug.node->children()) markParentChanged(child);
}

// ---- the types ----

void dagNodeAttributes(NodeClass& cls) {
  MObject visibility = boolAttribute("visibility", "v", true, true);
  MObject intermediate = boolAttribute("intermediateObject", "io", false);
  MObject overrideEnabled = boolAttribute("overrideEnabled", "ove", false);
  MObject overrideVisibility = boolAttribute("overrideVisibility", "ovv", true);
  MObject matrix = matrixAttribute("matrix", "m", false, false);
  MObject inverseMatrix = matrixAttribute("inverseMatrix", "im", false, false);
  MObject worldMatrix = matrixAttribute("worldMatrix", "wm", true, true);
  MObject worldInverseMatrix = matrixAttribute("worldInverseMatrix", "wim", true, true);
  MObject parentMatrix = matrixAttribute("parentMatrix", "pm", true, true);
  MObject parentInverseMatrix = matrixAttribute("parentInverseMatrix", "pim", true, true);
  for (const MObject* a :
       {&visibility, &intermediate, &overrideEnabled, &overrideVisibility, &matrix, &inverseMatrix,
        &worldMatrix, &worldInverseMatrix, &parentMatrix, &parentInverseMatrix}) {
    addDagTypesAttribute(cls, *a);
  }
  // Transforms and locators both inherit from dagNode, so the two classes must name the very same
  // attribute objects; separate ones would not match the plugs on the nodes.
  MPxTransform::visibility = MPxLocatorNode::visibility = visibility;
  MPxTransform::intermediateObject = MPxLocatorNode::intermediateObject = intermediate;
  MPxTransform::overrideEnabled = MPxLocatorNode::overrideEnabled = overrideEnabled;
  MPxTransform::overrideVisibility = MPxLocatorNode::overrideVisibility = overrideVisibility;
  MPxTransform::matrix = MPxLocatorNode::matrix = matrix;
  MPxTransform::inverseMatrix = MPxLocatorNode::inverseMatrix = inverseMatrix;
  MPxTransform::worldMatrix = MPxLocatorNode::worldMatrix = worldMatrix;
  MPxTransform::worldInverseMatrix = MPxLocatorNode::worldInverseMatrix = worldInverseMatrix;
  MPxTransform::parentMatrix = MPxLocatorNode::parentMatrix = parentMatrix;
  MPxTransform::parentInverseMatrix = MPxLocatorNode::parentInverseMatrix = parentInverseMatrix;
  // Has to be filled before the addAffects calls below and before the derived types are defined,
  // which use dagAttrs.matrix and dagAttrs.worldMatrix.
  dagAttrs.visibility = attributeOf(visibility);
  dagAttrs.intermediateObject = attributeOf(intermediate);
  dagAttrs.matrix = attributeOf(matrix);
  dagAttrs.inverseMatrix = attributeOf(inverseMatrix);
  dagAttrs.worldMatrix = attributeOf(worldMatrix);
  dagAttrs.worldInverseMatrix = attributeOf(worldInverseMatrix);
  dagAttrs.parentMatrix = attributeOf(parentMatrix);
  dagAttrs.parentInverseMatrix = attributeOf(parentInverseMatrix);
  // These pairs follow the reads in computeDagPlug. A new input to one of those matrices needs its
  // pair here too, or the result stays clean with an old value when the input changes.
  cls.addAffects(dagAttrs.matrix, dagAttrs.inverseMatrix);
  cls.addAffects(dagAttrs.matrix, dagAttrs.worldMatrix);
  cls.addAffects(dagAttrs.matrix, dagAttrs.worldInverseMatrix);
  cls.addAffects(dagAttrs.parentMatrix, dagAttrs.worldMatrix);
  cls.addAffects(dagAttrs.parentMatrix, dagAttrs.worldInverseMatrix);
  cls.addAffects(dagAttrs.parentMatrix, dagAttrs.parentInverseMatrix);
  cls.addAffects(dagAttrs.worldMatrix, dagAttrs.worldInverseMatrix);
  // Set membership of each instance: connected into the sets' dagSetMembers (mayahost/Shading.h).
  MFnMessageAttribute groups;
  MObject instObjGroups = groups.create("instObjGroups", "iog");
  groups.setArray(true);
  // The element number carries no meaning, so a connection can take any free element.
  groups.setIndexMatters(false);
  addDagTypesAttribute(cls, instObjGroups);
  cls.host.compute = computeDagPlug;
  cls.host.spread = spreadDagDirt;
  // No addAffects call here leads into parentMatrix, since its input is another node, so it is
  // named as an output by hand.
  cls.host.outputs.push_back(dagAttrs.parentMatrix);
}

void transformAttributes(NodeClass& cls) {
  using T = MPxTransform;
  using U = MFnUnitAttribute;
  // Shear children are named for pairs of axes, so they need their own suffixes in place of X, Y
  // and Z.
  static const char* const shearSuffixes[] = {"XY", "XZ", "YZ"};
  static const char* const shearShort[] = {"xy", "xz", "yz"};
  T::translate = triple("translate", "t", U::kDistance, 0.0, &T::translateX, &T::translateY, &T::translateZ);
  T::rotate = triple("rotate", "r", U::kAngle, 0.0, &T::rotateX, &T::rotateY, &T::rotateZ);
  T::scale = triple("scale", "s", U::kInvalid, 1.0, &T::scaleX, &T::scaleY, &T::scaleZ);
  T::shear = triple("shear", "sh", U::kInvalid, 0.0, &T::shearXY, &T::shearXZ, &T::shearYZ, shearSuffixes,
                    shearShort);
  MFnEnumAttribute e;
  T::rotateOrder = e.create("rotateOrder", "ro", 0);
  // The position is the stored value, and it is cast straight to MEulerRotation::RotationOrder, so
  // this list must keep the order of that enum: 0 is xyz, 3 is xzy and 5 is zyx.
  const char* orders[] = {"xyz", "yzx", "zxy", "xzy", "yxz", "zyx"};
  for (short i = 0; i < 6; ++i) e.addField(orders[i], i);
  T::rotateAxis =
      triple("rotateAxis", "ra", U::kAngle, 0.0, &T::rotateAxisX, &T::rotateAxisY, &T::rotateAxisZ);
  T::rotatePivot =
      triple("rotatePivot", "rp", U::kDistance, 0.0, &T::rotatePivotX, &T::rotatePivotY, &T::rotatePivotZ);
  T::rotatePivotTranslate =
      triple("rotatePivotTranslate", "rpt", U::kDistance, 0.0, &T::rotatePivotTranslateX,
             &T::rotatePivotTranslateY, &T::rotatePivotTranslateZ);
  T::scalePivot =
      triple("scalePivot", "sp", U::kDistance, 0.0, &T::scalePivotX, &T::scalePivotY, &T::scalePivotZ);
  T::scalePivotTranslate = triple("scalePivotTranslate", "spt", U::kDistance, 0.0, &T::scalePivotTranslateX,
                                  &T::scalePivotTranslateY, &T::scalePivotTranslateZ);
  T::displayHandle = boolAttribute("displayHandle", "dh", false);
  // Everything that changes the local matrix of a plain transform. displayHandle is added
  // separately because it does not, and so has no affects pair.
  const MObject* inputs[] = {&T::translate,   &T::rotate,
                             &T::scale,       &T::shear,
                             &T::rotateOrder, &T::rotateAxis,
                             &T::rotatePivot, &T::rotatePivotTranslate,
                             &T::scalePivot,  &T::scalePivotTranslate};
  for (const MObject* a : inputs) addDagTypesAttribute(cls, *a);
  addDagTypesAttribute(cls, T::displayHandle);
  // Uses dagAttrs.matrix, which dagNodeAttributes must have set already.
  for (const MObject* a : inputs) cls.addAffects(attributeOf(*a), dagAttrs.matrix);
  keep(dagAttrs.translate, T::translateX, T::translateY, T::translateZ);
  keep(dagAttrs.rotate, T::rotateX, T::rotateY, T::rotateZ);
  keep(dagAttrs.scale, T::scaleX, T::scaleY, T::scaleZ);
  keep(dagAttrs.shear, T::shearXY, T::shearXZ, T::shearYZ);
  keep(dagAttrs.rotateAxis, T::rotateAxisX, T::rotateAxisY, T::rotateAxisZ);
  keep(dagAttrs.rotatePivot, T::rotatePivotX, T::rotatePivotY, T::rotatePivotZ);
  keep(dagAttrs.rotatePivotTranslate, T::rotatePivotTranslateX, T::rotatePivotTranslateY,
       T::rotatePivotTranslateZ);
  keep(dagAttrs.scalePivot, T::scalePivotX, T::scalePivotY, T::scalePivotZ);
  keep(dagAttrs.scalePivotTranslate, T::scalePivotTranslateX, T::scalePivotTranslateY, T::scalePivotTranslateZ);
  dagAttrs.rotateOrder = attributeOf(T::rotateOrder);
  // Numbers the children one after another, so translate gets 0, 1, 2 and rotate 3, 4, 5 as long
  // as the rotate order slot does not come before them.
  int slot = 0;
  for (ComponentTriple triple : componentTriples()) {
    // Steps over the reserved slot just between triples. That slot must therefore not fall inside
    // a triple, or a component and the rotate order would share it.
    if (slot == TransformComponents::kRotateOrderSlot) ++slot;
    for (int i = 0; i < 3; ++i) {
      // The table leads from slot to attribute, and componentSlot leads back; both must be set
      // together to stay in agreement.
      TransformComponents::attributes[slot] = (*triple)[i];
      (*triple)[i]->componentSlot = slot++;
    }
    (*triple)[0]->parent->storeWatch |= Attribute::kHoldsComponent;
  }
  slot = TransformComponents::kRotateOrderSlot;
  TransformComponents::attributes[slot] = dagAttrs.rotateOrder;
  dagAttrs.rotateOrder->componentSlot = slot;
  // rotateOrder has no compound above it, so the flag goes on the attribute itself, while for the
  // triples it goes on the parent compound.
  dagAttrs.rotateOrder->storeWatch |= Attribute::kHoldsComponent;
}

void jointAttributes(NodeClass& cls) {
  using U = MFnUnitAttribute;
  // Local handles are enough: the class holds the attributes once they are added, and later reads
  // go through dagAttrs.
  MObject jo[3], is[3];
  MObject jointOrient = triple("jointOrient", "jo", U::kAngle, 0.0, &jo[0], &jo[1], &jo[2]);
  MObject inverseScale = triple("inverseScale", "is", U::kInvalid, 1.0, &is[0], &is[1], &is[2]);
  // On by default, so a joint undoes the inverse scale fed to it unless this is switched off. With
  // inverseScale at its default of 1 that changes nothing.
  MObject compensate = boolAttribute("segmentScaleCompensate", "ssc", true);
  for (const MObject* a : {&jointOrient, &inverseScale, &compensate}) {
    addDagTypesAttribute(cls, *a);
    // The joint adds its own inputs to the matrix it inherits; the transform's inputs were already
    // declared on the base type.
    cls.addAffects(attributeOf(*a), dagAttrs.matrix);
  }
  keep(dagAttrs.jointOrient, jo[0], jo[1], jo[2]);
  keep(dagAttrs.inverseScale, is[0], is[1], is[2]);
  dagAttrs.segmentScaleCompensate = attributeOf(compensate);
}

void locatorAttributes(NodeClass& cls) {
  using L = MPxLocatorNode;
  using U = MFnUnitAttribute;
  L::localPosition = triple("localPosition", "lp", U::kDistance, 0.0, &L::localPositionX, &L::localPositionY,
                            &L::localPositionZ);
  L::localScale =
      triple("localScale", "los", U::kDistance, 1.0, &L::localScaleX, &L::localScaleY, &L::localScaleZ);
  L::worldPosition = triple("worldPosition", "wp", U::kDistance, 0.0, &L::worldPositionX, &L::worldPositionY,
                            &L::worldPositionZ);
  // Attaches to the attribute just made by triple() to turn it into a computed world space array,
  // which triple() itself does not do.
  MFnNumericAttribute n(L::worldPosition);
  n.setArray(true);
  n.setStorable(false);
  n.setWritable(false);
  n.setWorldSpace(true);
  addDagTypesAttribute(cls, L::localPosition);
  addDagTypesAttribute(cls, L::localScale);
  addDagTypesAttribute(cls, L::worldPosition);
  keep(dagAttrs.localPosition, L::localPositionX, L::localPositionY, L::localPositionZ);
  // Just the compound is kept, because computeDagPlug recognizes the children by their parent.
  dagAttrs.worldPosition = attributeOf(L::worldPosition);
  // The world position is the local position times the world matrix, so a change to either has to
  // dirty it. localScale plays no part in it.
  cls.addAffects(attributeOf(L::localPosition), dagAttrs.worldPosition);
  cls.addAffects(dagAttrs.worldMatrix, dagAttrs.worldPosition);
}

// The constant exists for its initializer, which registers the module when the library's statics
// are set up. The inner function holds the definitions, so they run when the registry calls it and
// not here.
const bool registeredDagTypes = [] {
  registerBuiltinModule(10, [] {
    // The world derives from "node" and not from "dagNode", so it has none of the DAG attributes.
    // That is why the matrix functions treat it as a special case.
    NodeClass* world = defineBuiltinType(
        "world", MFn::kWorld, "node", [] { return static_cast<MPxNode*>(new BuiltinNode); }, nullptr);
    if (world) world->isDag = true;
    // Has no factory and serves as a base. It comes before the types derived from it, because
    // their attribute functions use the matrix attributes it puts into dagAttrs.
    defineBuiltinType("dagNode", MFn::kDagNode, "node", nullptr, dagNodeAttributes);
    NodeClass* t = defineBuiltinType(
        "transform", MFn::kTransform, "dagNode", [] { return static_cast<MPxNode*>(new BuiltinTransform); },
        transformAttributes);
    if (t) t->isDag = true;
    // Uses the same class as a transform; the joint's different matrix comes from the kJoint test
    // in localMatrixOf.
    NodeClass* joint = defineBuiltinType(
        "joint", MFn::kJoint, "transform", [] { return static_cast<MPxNode*>(new BuiltinTransform); },
        jointAttributes);
    if (joint) joint->isDag = true;
    // Adds no attributes and has no factory; it gives shape types a common base that isShapeClass
    // and canParent can recognize.
    NodeClass* shape = defineBuiltinType("shape", MFn::kShape, "dagNode", nullptr, nullptr);
    if (shape) shape->isDag = true;
    NodeClass* loc = defineBuiltinType(
        "locator", MFn::kLocator, "shape", [] { return static_cast<MPxNode*>(new BuiltinLocator); },
        locatorAttributes);
    if (loc) loc->isDag = true;
    // Installed after the types, since the world's maker and the parenting hook look up "world"
    // and "transform" by name.
    installDagSceneHooks();
  });
  return true;
}();

}  // namespace

const DagAttributes& dagAttributes() {
  return dagAttrs;
}

MMatrix localMatrixOf(Node* node) {
  // Anything that is not a transform, such as a shape, has the identity, so its world matrix
  // equals its parent matrix.
  if (!node || !node->isAlive() || !node->hasFn(MFn::kTransform)) return MMatrix();
  // Joints go first because they are transforms as well; the general path would leave out the
  // inverse scale.
  if (node->hasFn(MFn::kJoint)) return jointMatrix(node);
  return transformationOf(node).asMatrix();
}

namespace {

// A transform's components, from the block it keeps when it keeps one (looked up once), else
// through the stores.
class ComponentReader {
 public:
  // The block is looked up once here, so the several reads that make up one transformation do not
  // repeat the tests in keptComponents.
  explicit ComponentReader(Node* node) : node_(node), kept_(keptComponents(node)) {}
  void triple(Attribute* const (&slots)[3], double out[3]) const {
    // Checking the first child is enough, as slots are given to whole triples. jointOrient has no
    // slot and is read from the stores.
    if (kept_ && slots[0]->componentSlot >= 0) {
      for (int i = 0; i < 3; ++i) out[i] = kept_->values[slots[i]->componentSlot];
      return;
    }
    storedTriple(node_, slots, out);
  }
  MVector vector(Attribute* const (&slots)[3]) const {
    double v[3];
    triple(slots, v);
    return MVector(v[0], v[1], v[2]);
  }
  MEulerRotation euler(Attribute* const (&slots)[3], MEulerRotation::RotationOrder order) const {
    double r[3];
    triple(slots, r);
    return MEulerRotation(r[0], r[1], r[2], order);
  }
  /// False when the node keeps its components and no pivot is set: the pivots are +0.0.
  bool mayHavePivots() const { return !kept_ || node_->componentPivots(); }
  int rotateOrder() const {
    // Clamped as in rotateOrderOf, so that the casts to the rotation order enums stay in range.
    const double ro = kept_ ? kept_->values[dagAttrs.rotateOrder->componentSlot] : storedNumber(node_, dagAttrs.rotateOrder);
    return std::clamp(static_cast<int>(ro), 0, 5);
  }

 private:
  Node* node_;
  // Borrowed from the node, which owns the block; a reader is meant to live for a single read of
  // the transformation.
  const TransformComponents* kept_;
};

MTransformationMatrix readTransformation(Node* n, bool withPivots) {
  MTransformationMatrix tm;
  // An invalid node, or one that is not a transform, gives the identity instead of an error.
  if (!n || !n->isAlive() || !n->hasFn(MFn::kTransform)) return tm;
  const DagAttributes& A = dagAttrs;
  const ComponentReader read(n);
  double v[3];
  int ro = read.rotateOrder();
  if (n->hasFn(MFn::kJoint)) {
    // A joint's orientation follows its rotation; folding it in keeps asMatrix() equal to the
    // joint's matrix wherever the inverse scale is 1.
    auto order = static_cast<MEulerRotation::RotationOrder>(ro);
    MEulerRotation r = read.euler(A.rotate, order);
    MEulerRotation jo = read.euler(A.jointOrient, MEulerRotation::kXYZ);
    // Turns the two rotations into one set of angles in the joint's own order: 30 degrees about X
    // followed by an orientation of 20 degrees about X becomes 50 about X. The resulting angles
    // are thus not those on the rotate plugs.
    MEulerRotation combined = MEulerRotation::decompose(r.asMatrix() * jo.asMatrix(), order);
    v[0] = combined.x;
    v[1] = combined.y;
    v[2] = combined.z;
    // MTransformationMatrix counts its orders from 1, with 0 as invalid, while MEulerRotation
    // counts from 0. An order of 0, xyz, is therefore passed as 1.
    tm.setRotation(v, static_cast<MTransformationMatrix::RotationOrder>(ro + 1));
  } else {
    read.triple(A.rotate, v);
    tm.setRotation(v, static_cast<MTransformationMatrix::RotationOrder>(ro + 1));
    // Read for plain transforms only, because jointMatrix has no shear factor.
    read.triple(A.shear, v);
    tm.setShear(v, MSpace::kTransform);
  }
  // Joints leave their pivots out here just as jointMatrix does. When the kept components show no
  // pivot set, the four reads are skipped, as a new transformation already has zero pivots.
  if (withPivots && !n->hasFn(MFn::kJoint) && read.mayHavePivots()) {
    // The false turns off balancing, which would otherwise adjust the pivot translation to keep
    // the matrix unchanged. That translation has its own plug and is set from it.
    tm.setScalePivot(MPoint(read.vector(A.scalePivot)), MSpace::kTransform, false);
    tm.setScalePivotTranslation(read.vector(A.scalePivotTranslate), MSpace::kTransform);
    tm.setRotatePivot(MPoint(read.vector(A.rotatePivot)), MSpace::kTransform, false);
    tm.setRotatePivotTranslation(read.vector(A.rotatePivotTranslate), MSpace::kTransform);
  }
  // Unbalanced for the same reason: balancing would alter the rotation set above to make up for
  // the orientation.
  tm.setRotationOrientation(read.euler(A.rotateAxis, MEulerRotation::kXYZ).asQuaternion(), false);
  read.triple(A.scale, v);
  tm.setScale(v, MSpace::kTransform);
  tm.setTranslation(read.vector(A.translate), MSpace::kTransform);
  return tm;
}

}  // namespace

MTransformationMatrix transformationOf(Node* n) {
  // Includes the pivots, so its asMatrix() is the full local matrix of a plain transform.
  return readTransformation(n, true);
}

bool componentNumbersOf(Node* node, Attribute* const (&slots)[3], double out[3]) {
  // An attribute without a slot, or a node that keeps no block, gives false and leaves out as it
  // was; the caller then has to read the stores.
  if (slots[0]->componentSlot < 0) return false;
  const TransformComponents* kept = keptComponents(node);
  if (!kept) return false;
  for (int i = 0; i < 3; ++i) out[i] = kept->values[slots[i]->componentSlot];
  return true;
}

bool componentNumberOf(Node* node, Attribute* attr, double* out) {
  // The same contract as componentNumbersOf, for one attribute: false means that nothing was
  // written.
  if (attr->componentSlot < 0) return false;
  const TransformComponents* kept = keptComponents(node);
  if (!kept) return false;
  *out = kept->values[attr->componentSlot];
  return true;
}

MTransformationMatrix linearTransformationOf(Node* n) {
  // Skips the pivots. With pivots set, its asMatrix() can differ from the local matrix in
  // translation, so it suits callers that need rotation, scale and shear.
  return readTransformation(n, false);
}

void markParentChanged(Node* node) {
  PlugRef r = plugOf(node, dagAttrs.parentMatrix);
  bool changed = false;
  // Notes whether a store was still clean before marking it, because after the loop they are all
  // dirty. When there is no store at all, changed stays false and nothing is passed on.
  node->forEachStore(r.attr, r.indices, [&](PlugStore& s) {
    if (!s.dirty) changed = true;
    s.markDirtyTree();
  });
  // A parent matrix already dirty has told everything below it.
  if (changed) Scene::current().propagateDirty(r);
}

}  // namespace mhost

// ---- base classes ----

MObject MPxLocatorNode::underWorldObject;
// These handles are empty until dagNodeAttributes and locatorAttributes fill them during type
// registration, so code that uses them has to run after that.
MObject MPxLocatorNode::localPosition;
MObject MPxLocatorNode::localPositionX;
MObject MPxLocatorNode::localPositionY;
MObject MPxLocatorNode::localPositionZ;
MObject MPxLocatorNode::worldPosition;
MObject MPxLocatorNode::worldPositionX;
MObject MPxLocatorNode::worldPositionY;
MObject MPxLocatorNode::worldPositionZ;
MObject MPxLocatorNode::localScale;
MObject MPxLocatorNode::localScaleX;
MObject MPxLocatorNode::localScaleY;
MObject MPxLocatorNode::localScaleZ;
MObject MPxLocatorNode::nodeBoundingBox;
MObject MPxLocatorNode::visibility;
MObject MPxLocatorNode::intermediateObject;
MObject MPxLocatorNode::overrideEnabled;
MObject MPxLocatorNode::overrideVisibility;
MObject MPxLocatorNode::matrix;
MObject MPxLocatorNode::inverseMatrix;
MObject MPxLocatorNode::worldMatrix;
MObject MPxLocatorNode::worldInverseMatrix;
MObject MPxLocatorNode::parentMatrix;
MObject MPxLocatorNode::parentInverseMatrix;

MPxLocatorNode::MPxLocatorNode() = default;
MPxLocatorNode::~MPxLocatorNode() = default;
// Draws nothing; a locator with something to show overrides it.
void MPxLocatorNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}
bool MPxLocatorNode::isBounded() const {
  // Unbounded by default, so objectBounds gives an empty box unless a locator overrides both this
  // and boundingBox().
  return false;
}
MBoundingBox MPxLocatorNode::boundingBox() const {
  return MBoundingBox();
}

// Filled by transformAttributes and, from visibility on, by dagNodeAttributes. Joints use the same
// handles, since their type inherits these attributes.
MObject MPxTransform::translate;
MObject MPxTransform::translateX;
MObject MPxTransform::translateY;
MObject MPxTransform::translateZ;
MObject MPxTransform::rotate;
MObject MPxTransform::rotateX;
MObject MPxTransform::rotateY;
MObject MPxTransform::rotateZ;
MObject MPxTransform::rotateOrder;
MObject MPxTransform::scale;
MObject MPxTransform::scaleX;
MObject MPxTransform::scaleY;
MObject MPxTransform::scaleZ;
MObject MPxTransform::shear;
MObject MPxTransform::shearXY;
MObject MPxTransform::shearXZ;
MObject MPxTransform::shearYZ;
MObject MPxTransform::rotateAxis;
MObject MPxTransform::rotateAxisX;
MObject MPxTransform::rotateAxisY;
MObject MPxTransform::rotateAxisZ;
MObject MPxTransform::rotatePivot;
MObject MPxTransform::rotatePivotX;
MObject MPxTransform::rotatePivotY;
MObject MPxTransform::rotatePivotZ;
MObject MPxTransform::rotatePivotTranslate;
MObject MPxTransform::rotatePivotTranslateX;
MObject MPxTransform::rotatePivotTranslateY;
MObject MPxTransform::rotatePivotTranslateZ;
MObject MPxTransform::scalePivot;
MObject MPxTransform::scalePivotX;
MObject MPxTransform::scalePivotY;
MObject MPxTransform::scalePivotZ;
MObject MPxTransform::scalePivotTranslate;
MObject MPxTransform::scalePivotTranslateX;
MObject MPxTransform::scalePivotTranslateY;
MObject MPxTransform::scalePivotTranslateZ;
MObject MPxTransform::displayHandle;
MObject MPxTransform::visibility;
MObject MPxTransform::intermediateObject;
MObject MPxTransform::overrideEnabled;
MObject MPxTransform::overrideVisibility;
MObject MPxTransform::matrix;
MObject MPxTransform::inverseMatrix;
MObject MPxTransform::worldMatrix;
MObject MPxTransform::worldInverseMatrix;
MObject MPxTransform::parentMatrix;
MObject MPxTransform::parentInverseMatrix;

MPxTransform::MPxTransform() = default;
// Takes ownership of the matrix, which the destructor deletes, so the caller must pass one made
// with new and must not delete it.
MPxTransform::MPxTransform(MPxTransformationMatrix* matrix) : baseTransformationMatrix(matrix) {}
MPxTransform::~MPxTransform() {
  delete baseTransformationMatrix;
}

void MPxTransform::adoptTransformationMatrix(MPxTransformationMatrix* matrix) {
  // Without this test, adopting the matrix already held would delete it and then keep a pointer to
  // freed memory.
  if (matrix == baseTransformationMatrix) return;
  // Pointers to the earlier matrix are invalid from here on. Passing null drops the matrix without
  // a replacement.
  delete baseTransformationMatrix;
  baseTransformationMatrix = matrix;
}

MPxTransformationMatrix::MPxTransformationMatrix() = default;
MPxTransformationMatrix::~MPxTransformationMatrix() = default;
