#pragma once
// HrdDecision: one fuzzy decision rule of an agent type, placed in the DAG under the type's
// group; a decision child of a decision is a sub-decision. The node computes nothing: the solver
// compiles it into a CompiledDecision record once per step (DecisionScene.h).

#include <maya/MPxTransform.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include <vector>

namespace throng {

class HrdDecision : public MPxTransform {
 public:
  static constexpr unsigned int kTypeIdValue = 1140890;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  /// A new node object, owned by the host from then on.
  static void* creator();
  /// Adds the attributes of decisionAttributeTable() in order; stops at the first failure and
  /// returns its status.
  static MStatus initialize();
};

/// How an attribute of HrdDecision holds its value.
enum class DecisionAttributeKind { kBoolean, kShort, kFloat, kString };

/// One attribute of HrdDecision. Array attributes hold one element per input or output number.
struct DecisionAttributeSpec {
  const char* longName;
  const char* shortName;
  DecisionAttributeKind kind;
  double defaultValue;  // numeric kinds only; strings start empty
  bool array;
  bool channelBox;   // shown in the channel box
  bool nonNegative;  // minimum 0
};

/// The attributes of HrdDecision, in the order the node type adds them.
const std::vector<DecisionAttributeSpec>& decisionAttributeTable();

}  // namespace throng
