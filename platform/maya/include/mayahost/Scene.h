#pragma once
/// The one scene of the process: nodes in creation order, names, connections, and the rules by
/// which plugs are read (compute on pull) and written (dirty propagation).

#include <mayahost/Node.h>

class MPlug;

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mhost {

class Scene {
 public:
  static Scene& current();

  // ---- nodes ----
  /// Creates a node of the type. An empty name gives the type's default name; a taken name is
  /// changed by the host's clash rule. Runs the type's creator and the node's postConstructor.
  NodePtr createNode(NodeClass* cls, const std::string& name, MStatus* status = nullptr);
  /// Breaks the node's connections, runs its destructor and marks every handle to it dead.
  MStatus deleteNode(Node* node);
  /// Live nodes in creation order.
  const std::vector<NodePtr>& nodes() const { return nodes_; }
  Node* findNode(const std::string& name) const;
  NodePtr shared(Node* node) const;
  /// A free name: `wanted` itself, else its trailing number incremented (past any suffix already
  /// handed out for the same stem), else a number appended.
  std::string uniqueName(const std::string& wanted, const Node* ignore = nullptr) const;
  MStatus renameNode(Node* node, const std::string& wanted);
  /// Deletes every node (newest first).
  void clear();
  /// Empties the scene and makes the host's default nodes again, in the order their makers were
  /// registered (the DAG world, time1, the startup cameras …).
  void newScene();
  /// Makers of default nodes, run by newScene(); the host's layers register theirs at load.
  std::vector<std::function<void()>> defaultNodeMakers;

  // ---- plugs ----
  /// Brings the plug up to date: pulls connected sources and runs compute for dirty outputs.
  /// `asked`, when given, is the caller's MPlug of this very plug: a compute of the plug gets it
  /// as it is rather than a new one.
  void evaluate(const PlugRef& plug, const MPlug* asked = nullptr);
  /// The leaf value of a plug after evaluation (null when the instance does not exist).
  const Value* valueOf(const PlugRef& plug, const MPlug* asked = nullptr);
  /// The numbers of three leaf children of one top-level compound that is no array (a
  /// transform's translate), as valueOf and numberValue give them, read in one visit of the
  /// compound's store. False, with nothing read, where that visit does not apply: a node that a
  /// connection feeds, or a child that is a dirty output.
  bool childNumbersOf(Node* node, Attribute* const (&children)[3], double out[3]);
  /// Writes a leaf value from outside a compute and propagates dirtiness. Fails for compound and
  /// array plugs and for plugs that are the destination of a connection.
  MStatus setValue(const PlugRef& plug, const Value& value);
  /// Dirtiness after a change of `plug`: what it affects and what its connections feed.
  void propagateDirty(const PlugRef& plug);
  /// Marks the plug clean (and everything inside it).
  void setClean(const PlugRef& plug);
  bool isDirty(const PlugRef& plug);

  // ---- connections ----
  MStatus connect(const PlugRef& source, const PlugRef& destination, std::string* error = nullptr);
  MStatus disconnect(const PlugRef& source, const PlugRef& destination);
  /// The connection feeding this plug or one of its ancestors.
  Connection* feedingConnection(const PlugRef& plug) const;
  /// Connections in creation order where the plug (or a plug inside it) is source or destination.
  std::vector<Connection*> connectionsOf(const PlugRef& plug, bool asDestination, bool asSource) const;

  // ---- hooks for the host's other layers ----
  std::vector<std::function<void(Node*)>> nodeAddedHooks;
  std::vector<std::function<void(Node*)>> nodeRemovedHooks;  ///< before the node dies
  /// Asked by connect() once its checks have passed, before it makes the connection: a hook that
  /// makes the connection its own way (through an inserted conversion node) sets *result and
  /// answers true.
  std::vector<std::function<bool(const PlugRef& source, const PlugRef& destination, MStatus* result)>> connectHooks;

  /// Called with the plug of every value read through MPlug, before the read (tests count a
  /// plug-in's reads with it); empty by default.
  std::function<void(const PlugRef&)> plugReadObserver;

  /// Times compute has been called in this process (for diagnostics and benchmarks).
  unsigned long long computeCount() const { return computeCount_; }

 private:
  void runCompute(const PlugRef& plug, const MPlug* asked);
  void pullConnection(Connection* connection, const PlugRef& plug);
  void dirtyAndSpread(const PlugRef& plug);
  /// propagateDirty of a component written to a node's kept block, skipped where the node knows
  /// it would change nothing (Node::componentTargetsDirty).
  void spreadComponentChange(const PlugRef& plug);
  void removeConnection(Connection* connection, bool keepValue);

  std::vector<NodePtr> nodes_;
  std::unordered_map<std::string, Node*> byName_;
  mutable std::unordered_map<std::string, unsigned long long> nextSuffix_;  ///< per name stem
  std::vector<std::unique_ptr<Connection>> connections_;
  unsigned long long nextSerial_ = 1;
  unsigned long long nextConnectionSerial_ = 1;
  unsigned long long computeCount_ = 0;
};

/// Converts a value to a number with the attribute's rules (default when empty).
double numberValue(const Value& value, const Attribute* attr);
/// Coerces a number to what the attribute stores (float precision, integer truncation, bool).
double coerceNumber(double value, const Attribute* attr);

}  // namespace mhost
