#pragma once
// Scene look-ups by name shared by the host's commands: nodes ("name", "|a|b", ":name") and plugs
// ("node.attr", "node.multi[3].child", ".attr" on the current node, "node.multi[0:4]").

#include <mayahost/Node.h>

#include <string>
#include <vector>

namespace mhost {

/// The node a name, DAG path or root-namespace name (":time1") names; null when none.
Node* findNodeNamed(const std::string& name);
/// As findNodeNamed, failing with the host's "No object matches name: X" (CommandError).
Node* requireNode(const std::string& name);

struct PlugName {
  PlugRef ref;
  /// A multi range "[a:b]" on the plug's last array: the elements a to b; -1 when none.
  int rangeFrom = -1;
  int rangeTo = -1;
};

/// Resolves a plug name (relative names use the MEL current node); false with the host's message
/// in *error when the node or an attribute on the path does not exist.
bool resolvePlug(const std::string& text, PlugName* out, std::string* error);
/// As resolvePlug, throwing CommandError.
PlugName requirePlug(const std::string& text);

/// Whether `text` matches a name pattern with "*" (any run) and "?" (any one character).
bool globMatch(const char* pattern, const char* text);

/// Leaf plugs of a plug in attribute order (the plug itself when it has no children).
std::vector<PlugRef> leafPlugs(const PlugRef& plug);
/// "node.attr[i].child" with long names (MPlug::name).
std::string plugText(const PlugRef& plug);

}  // namespace mhost
