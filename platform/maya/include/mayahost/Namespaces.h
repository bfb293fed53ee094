#pragma once
/// Namespaces as the host keeps them: names before ":" in node names ("agent0:body" is the node
/// "body" in the namespace "agent0"; "a:b:body" lies in "b" inside "a"). The root namespace is ":"
/// and holds every name without one. Nodes made while a namespace is current take it in front of
/// their names. Namespace names here are absolute, without the leading ":". Main thread only.

#include <string>
#include <vector>

namespace mhost {

/// The current namespace ("" for the root).
const std::string& currentNamespace();
/// Every namespace but the root, in the order they were added (parents before children).
std::vector<std::string> allNamespaces();
bool namespaceExists(const std::string& name);
/// Adds a namespace and the parents it lacks; false with the reason in *error for a bad name or
/// one that exists.
bool addNamespace(const std::string& name, std::string* error);
/// Makes a namespace current ("" the root); false with the reason when it does not exist.
bool setCurrentNamespace(const std::string& name, std::string* error);
/// Renames a namespace, the namespaces inside it and every node in them; fails, changing
/// nothing, when `from` does not exist or `to` does (or is not a valid name).
bool renameNamespace(const std::string& from, const std::string& to, std::string* error);
/// Removes an empty namespace; false with the reason otherwise.
bool removeNamespace(const std::string& name, std::string* error);

/// The name a new node takes for `wanted`: in the current namespace unless it names one itself
/// (whose namespaces are added when missing).
std::string nameInCurrentNamespace(const std::string& wanted);
/// Back to the root namespace alone (a new scene).
void resetNamespaces();

}  // namespace mhost
