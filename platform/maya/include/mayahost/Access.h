#pragma once
/// The stand-in's own access to what the host classes keep from plug-ins: the node record behind
/// a plug, a data block or a plug-in node, a plug made from the host's plug reference, the last
/// node of a DAG path, the arguments of a command as the host holds them. Plug-ins have the host
/// classes' own interface only; the stand-in and the tests reach the rest through here.

#include <maya/MArgList.h>
#include <maya/MArgParser.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MPlug.h>
#include <maya/MPxCommand.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxNode.h>
#include <maya/MSyntax.h>
#include <mayahost/Node.h>

#include <string>
#include <vector>

namespace mhost {

struct Access {
  static const PlugRef& ref(const MPlug& plug) { return plug.ref(); }
  static MPlug plug(const PlugRef& ref) { return MPlug(ref); }
  static Node* node(const MDataBlock& block) { return block.node_; }
  static MDataBlock block(Node* node) { return MDataBlock(node); }
  static MDataHandle handle(Node* node, const Attribute* attribute, PlugStore* store) {
    return MDataHandle(node, attribute, store);
  }
  static Node* node(const MPxNode& user) { return user.node_; }
  static void attach(MPxNode& user, Node* node) { user.node_ = node; }
  static Node* lastNode(const MDagPath& path) { return path.lastNode(); }

  using ArgItem = MArgList::Item;
  static const std::vector<ArgItem>& items(const MArgList& list) { return list.items(); }
  static void add(MArgList& list, const ArgItem& item) { list.addItem(item); }
  static const std::string& errorText(const MArgParser& parser) { return parser.errorText(); }
  static void setContextParser(MPxContextCommand& command, const MArgParser& parser) { command.parser_ = parser; }
  static void setSyntax(MPxCommand& command, const MSyntax& syntax) { command.syntax_ = syntax; }
};

/// One command argument as the caller gave it.
using ArgItem = Access::ArgItem;

/// The plug's node, attribute and indices.
inline const PlugRef& plugRefOf(const MPlug& plug) {
  return Access::ref(plug);
}
/// The plug for a reference.
inline MPlug plugFor(const PlugRef& ref) {
  return Access::plug(ref);
}
/// The node a data block belongs to.
inline Node* nodeOf(const MDataBlock& block) {
  return Access::node(block);
}
/// The data block through which the host hands `node`'s data to its compute.
inline MDataBlock dataBlockOf(Node* node) {
  return Access::block(node);
}
/// A handle on the value `store` holds for `attribute` of `node`.
inline MDataHandle dataHandleOf(Node* node, const Attribute* attribute, PlugStore* store) {
  return Access::handle(node, attribute, store);
}
/// The node record of a plug-in node (null until the host attaches it).
inline Node* nodeOf(const MPxNode& user) {
  return Access::node(user);
}
/// Ties a plug-in node to its record, right after the creator returns.
inline void attachNode(MPxNode& user, Node* node) {
  Access::attach(user, node);
}
/// The last node of the path (null for an empty path).
inline Node* lastNodeOf(const MDagPath& path) {
  return Access::lastNode(path);
}
/// The arguments as the caller gave them.
inline const std::vector<ArgItem>& argItems(const MArgList& list) {
  return Access::items(list);
}
inline void addArgItem(MArgList& list, const ArgItem& item) {
  Access::add(list, item);
}
/// Gives a command the syntax it was registered with, before the host runs it.
inline void setCommandSyntax(MPxCommand& command, const MSyntax& syntax) {
  Access::setSyntax(command, syntax);
}
/// Why parsing failed ("" after success).
inline const std::string& parseErrorOf(const MArgParser& parser) {
  return Access::errorText(parser);
}

}  // namespace mhost
