#pragma once
/// Base class of the plug-in's dependency nodes. A node type pairs a creator (returning a new
/// instance) with a static initialize that creates attributes, adds them with addAttribute and
/// declares attributeAffects. compute() runs when a dirty output plug is read.

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class MPlug;
class MPlugArray;
class MDataBlock;
class MDataHandle;

namespace mhost {
class Node;
struct Access;
}

class MPxNode {
 public:
  enum Type {
    kDependNode,
    kLocatorNode,
    kDeformerNode,
    kManipContainer,
    kSurfaceShape,
    kFieldNode,
    kEmitterNode,
    kSpringNode,
    kIkSolverNode,
    kHardwareShader,
    kHwShaderNode,
    kTransformNode,
    kObjectSet,
    kFluidEmitterNode,
    kImagePlaneNode,
    kParticleAttributeMapperNode,
    kCameraSetNode,
    kConstraintNode,
    kManipulatorNode,
    kClientDeviceNode,
    kThreadedDeviceNode,
    kLast
  };

  MPxNode();
  virtual ~MPxNode();

  /// Runs once the node exists in the scene (thisMObject() is valid).
  virtual void postConstructor();
  /// Brings `plug` up to date from the data block. The default answers kUnknownParameter.
  virtual MStatus compute(const MPlug& plug, MDataBlock& dataBlock);
  virtual Type type() const;
  virtual bool isAbstractClass() const;
  virtual bool getInternalValue(const MPlug& plug, MDataHandle& handle);
  virtual bool setInternalValue(const MPlug& plug, const MDataHandle& handle);
  virtual MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc);
  virtual MStatus connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc);
  virtual MStatus setDependentsDirty(const MPlug& plug, MPlugArray& plugArray);
  virtual MStatus shouldSave(const MPlug& plug, bool& isSaving);

  MObject thisMObject() const;
  MString name() const;
  MTypeId typeId() const;
  MString typeName() const;
  void setMPSafe(bool flag) { mpSafe_ = flag; }
  bool isMPSafe() const { return mpSafe_; }

  /// Adds an attribute to the node type being initialized.
  static MStatus addAttribute(const MObject& attribute);
  /// Declares that a change of `whenChanges` makes `isAffected` dirty (type being initialized).
  static MStatus attributeAffects(const MObject& whenChanges, const MObject& isAffected);
  static MStatus inheritAttributesFrom(const MString& parentClassName);

  // Attributes every node has.
  static MObject message;
  static MObject caching;
  static MObject isHistoricallyInteresting;
  static MObject state;
  static MObject binMembership;

 private:
  friend struct mhost::Access;
  /// The host's node record (set by the host right after the creator returns).
  mhost::Node* node_ = nullptr;
  bool mpSafe_ = false;
};
