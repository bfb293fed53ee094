#pragma once
// A decision node compiled for the decision pass: flat lists that every agent's evaluation reads
// each frame, with the sensor keywords resolved to codes and the fuzzy ranges turned into
// trapezoid breakpoints.
//
// Invariants once compiled: inputNot, inputText, the six keyword lists, inputType and the four
// width lists hold inputCount entries, indexed by input number; termOrder and termLogic hold
// inputCount entries in evaluation order; priorityGroupSizes add up to inputCount; breakpoints
// holds four entries per input (K0, K1, K2, K3 of input i at 4i .. 4i+3); outputWord,
// outputValue and outputFilter hold outputCount entries. A record is filled once, right after it
// is made, and never changed afterwards: the decision tasks read it from several threads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace throng {

/// Everything of a compiled decision but the handle of its node.
struct CompiledDecisionData {
  uint8_t enabled = 1;       ///< the node's `enable`; a disabled record never fires
  uint8_t dynamicsOnly = 0;  ///< every output word is a dynamics word ("namics.")
  uint16_t inputCount = 0;
  uint16_t outputCount = 0;
  /// How many decision children the node had when it was compiled: they are the records that
  /// follow in the record order (BrainDecisions.h). The evaluation walks the tree by these counts
  /// alone, so it always agrees with the records, whatever happened to the scene since.
  uint32_t decisionChildren = 0;
  std::vector<int32_t> termOrder;           ///< input indices, priority descending, ties in input order
  std::vector<int32_t> termLogic;           ///< `logic` of each input of termOrder
  std::vector<int32_t> priorityGroupSizes;  ///< inputs per distinct priority, highest first
  std::vector<int32_t> inputNot;
  std::vector<std::string> inputText;  ///< the keyword as written
  std::vector<int32_t> inputCategory;  ///< a SensorCategory
  std::vector<int32_t> inputSubcode;
  std::vector<int32_t> inputIndex;
  std::vector<float> inputNumberA;
  std::vector<float> inputNumberB;
  std::vector<std::string> inputArgument;
  std::vector<int32_t> inputType;  ///< 1: mean membership over the sensed values, else the maximum
  std::vector<std::string> outputWord;
  std::vector<float> outputValue;  ///< per frame (rates) and radians (rotations)
  std::vector<int32_t> outputFilter;
  std::vector<float> breakpoints;
  std::vector<float> riseWidth;         ///< K1 - K0
  std::vector<float> fallWidth;         ///< K3 - K2
  std::vector<float> riseSquaredWidth;  ///< between the squared K0 and K1, see squaredBreakpoint
  std::vector<float> fallSquaredWidth;  ///< between the squared K2 and K3
};

/// One compiled decision node. `Node` is the host's node handle; the record holds a copy of it
/// and no other reference into the scene.
template <class Node>
struct BasicCompiledDecision : CompiledDecisionData {
  Node decisionNode{};
};

/// Lower breakpoints (K0, K1) at or below kOpenLowerLimit and upper ones (K2, K3) at or above
/// kOpenUpperLimit stand for an open end of a range; they are never squared.
constexpr float kOpenLowerLimit = -900000.0f;
constexpr float kOpenUpperLimit = 900000.0f;

/// A breakpoint as the channels that deliver squared distances ("sound.d", "vision.z") compare
/// it: an open end stays as it is; a finite one is squared after a negative value is raised to 0,
/// because no distance is negative and squaring a negative edge would push the nearest
/// neighbours out of the range. `upper` tells K2 and K3 from K0 and K1.
float squaredBreakpoint(float k, bool upper);

/// True for the keywords whose sensors deliver squared distances.
bool deliversSquaredDistance(const std::string& keyword);

}  // namespace throng
