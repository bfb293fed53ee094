/*
 * Carries out the pulls by reading a plug's boolean value, and re-arms a message by negating its
 * entry plug. The look-ups by name share one helper that answers a failure with a null plug, which
 * the callers test.
 */
#include "core/Messages.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

namespace throng {
namespace {

// The node's plug of that name; a null plug when there is none.
MPlug messagePlug(const MObject& node, const MString& name) {
  if (node.isNull()) return MPlug();
  MStatus s;
  MFnDependencyNode fn(node, &s);
  if (!s) return MPlug();
  return fn.findPlug(name, false, &s);
}

}  // namespace

void pullPlug(const MObject& node, const MString& name) {
  MPlug plug = messagePlug(node, name);
  if (plug.isNull()) return;
  bool ignored = false;
  plug.getValue(ignored);
}

void pullPlug(const MObject& node, const MObject& attribute) {
  MPlug plug(node, attribute);
  if (plug.isNull()) return;
  bool ignored = false;
  plug.getValue(ignored);
}

void flipEntryMessage(const MObject& node, const MString& entry) {
  MPlug plug = messagePlug(node, entry);
  if (plug.isNull()) return;
  // The stored value alternates between true and false from call to call, so each write is a real
  // change.
  plug.setValue(!plug.asBool());
}

}  // namespace throng
