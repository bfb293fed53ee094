#pragma once
/// Queues changes to the dependency graph and applies them, in order, on doIt(). A failed
/// operation makes doIt() report failure; the operations before and after it are still applied.

#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <functional>
#include <vector>

class MDGModifier {
 public:
  MDGModifier() = default;
  virtual ~MDGModifier() = default;

  /// Creates the node at once (the returned object is valid before doIt()).
  MObject createNode(const MTypeId& typeId, MStatus* status = nullptr);
  MObject createNode(const MString& type, MStatus* status = nullptr);
  MStatus deleteNode(const MObject& node);
  MStatus renameNode(const MObject& node, const MString& newName);
  MStatus connect(const MPlug& source, const MPlug& destination);
  MStatus connect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                  const MObject& destAttr);
  MStatus disconnect(const MPlug& source, const MPlug& destination);
  MStatus disconnect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                     const MObject& destAttr);
  MStatus addAttribute(const MObject& node, const MObject& attribute);
  MStatus removeAttribute(const MObject& node, const MObject& attribute);
  MStatus newPlugValueBool(const MPlug& plug, bool value);
  MStatus newPlugValueInt(const MPlug& plug, int value);
  MStatus newPlugValueShort(const MPlug& plug, short value);
  MStatus newPlugValueFloat(const MPlug& plug, float value);
  MStatus newPlugValueDouble(const MPlug& plug, double value);
  MStatus newPlugValueString(const MPlug& plug, const MString& value);
  MStatus newPlugValue(const MPlug& plug, const MObject& value);
  MStatus commandToExecute(const MString& command);
  MStatus pythonCommandToExecute(const MString& command);

  /// Applies the queued operations in order and empties the queue.
  MStatus doIt();
  /// Undo is not offered by this host; answers success and changes nothing.
  MStatus undoIt() { return MS::kSuccess; }

 protected:
  void queue(std::function<MStatus()> operation) { operations_.push_back(std::move(operation)); }

 private:
  std::vector<std::function<MStatus()>> operations_;
};
