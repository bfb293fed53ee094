#pragma once
// The fuzzy evaluation of one agent's decision trees for one frame.
//
// Every compiled decision of the agent's type gets a value v in [0, 1] from its inputs: each
// input term's membership in its trapezoid (the largest over the sensed values, or their mean),
// combined group by group in priority order by each term's logic (minimum, maximum or absolute
// difference). A decision fires its outputs with v times the strength handed to its level and
// leaves 1 - v to what lies below it; the children of a node are handed the node's strength times
// the smallest 1 - v among them, so sub-decisions act only as far as no decision of the level
// above them fired. Top-level decisions do not influence each other.
//
// Records are walked in the compiler's record order (perception/BrainDecisions.h) by their child
// counts, so the walk always agrees with the records it was given. Nothing here touches the scene:
// sensor values come through a SensorChannel, fired outputs go to the agent's FiredOutputs, and
// the evaluation keeps no state between calls, so worker threads may evaluate different agents at
// once.

#include "agent/FiredOutputs.h"
#include "perception/CompiledDecision.h"
#include "perception/SensorChannel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace throng {

/// The compiled decisions of one agent type in record order, whatever node handle each holds.
/// A view: the records must outlive it and stay unchanged while it is used.
class DecisionRecords {
 public:
  DecisionRecords() = default;
  template <class Record>
  DecisionRecords(const std::vector<Record>& records)  // NOLINT: a view of any record array
      : base_(records.data()), size_(records.size()), at_(&recordAt<Record>) {
    static_assert(std::is_base_of<CompiledDecisionData, Record>::value, "records must be compiled decisions");
  }

  size_t size() const { return size_; }
  const CompiledDecisionData& operator[](size_t i) const { return at_(base_, i); }

 private:
  template <class Record>
  static const CompiledDecisionData& recordAt(const void* base, size_t i) {
    return static_cast<const Record*>(base)[i];
  }

  const void* base_ = nullptr;
  size_t size_ = 0;
  const CompiledDecisionData& (*at_)(const void*, size_t) = nullptr;
};

/// The agent under evaluation.
struct DecisionAgent {
  size_t index = 0;           ///< in the step's per-agent lists
  size_t type = 0;            ///< in the step's per-type tables
  bool muteDynamics = false;  ///< `muteDynamic`: decisions that only fire dynamics words are skipped
};

/// What one evaluation appends for the brain viewer, when asked (one list per list of the agent
/// info node it feeds). A skipped decision leaves nothing.
struct DecisionTrace {
  std::vector<size_t> decisions;          ///< record index of each decision that fired (desNdNames)
  std::vector<int32_t> inputCounts;       ///< per such decision, its input count, 0 without inputs (nbInEach)
  std::vector<std::string> inputNames;    ///< per term evaluated, the keyword (inNsOfNds)
  std::vector<float> inputRawValues;      ///< its first sensed value, 0 when none (inRsOfNds)
  std::vector<float> inputValues;         ///< its membership after `not` (inVsOfNds)
  std::vector<int32_t> outputCounts;      ///< per decision that fired, its output count (nbOutEach)
  std::vector<std::string> outputNames;   ///< each non-empty word fired (outNsOfNds)
  std::vector<float> outputValues;        ///< its compiled value (outVsOfNds)
};

/// Membership at or above this (in double precision) counts as full: the maximum over a term's
/// values stops there.
constexpr double kFullMembership = 0.996;

/// The membership of a term's values in the trapezoid k[0] <= k[1], k[2] <= k[3], with the ramp
/// widths w1 = k1 - k0 and w2 = k3 - k2 and their squared forms s1 and s2 (CompiledDecisionData).
/// For "sound.d" and "vision.z", whose values are squared distances, the breakpoints are taken
/// by squaredBreakpoint and the ramps divided by s1 and s2. One value: 0 at or beyond k0 and k3,
/// 1 from k1 to k2, linear between. With `maximum` the largest membership (exactly 1 as soon as
/// one exceeds kFullMembership), otherwise the mean; 0 for no values.
float fuzzyMembership(const std::string& inputText, const float k[4], const std::vector<float>& values,
                      float w1, float w2, float s1, float s2, bool maximum);

/// How a term joins the value before it: 0 the minimum, 1 the maximum, any other code the
/// absolute difference.
float combineByLogic(int32_t logic, float value, float before);

/// Evaluates every compiled decision of the agent's type, appending each fired output to `fired`
/// (and, when `trace` is not null, what the brain viewer shows).
void evaluateAgentDecisions(const DecisionRecords& records, const DecisionAgent& agent,
                            const SensorChannel& sensors, FiredOutputs* fired, DecisionTrace* trace = nullptr);

}  // namespace throng
