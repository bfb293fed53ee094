#pragma once
/// The weights with which one playback step poses an action together with the blend actions that
/// the decisions asked for, and the list of single poses that make up the step. Host-free.
///
/// A full blend action blends its whole pose: the main pose is set with weight (1 - wmax) x weight
/// and each blend j is added with weight (w_j / S) x min(wmax, 1) x weight, where w_j are the
/// request weights, S their sum and wmax the largest; the rotations are turned towards each blend
/// in turn by sequential factors, which gives the weighted mean of the poses. A partial blend
/// action only turns the bones its `blendList` selects. The thresholds 0.001 and 0.0005 are those
/// below which a weight counts as nothing.

#include <vector>

namespace throng {

/// The weights of the main pose and of the full blends.
struct BlendWeights {
  float rate = 1.0f;           ///< the step's rate blended with the blends' rates
  float mainWeight = 0.0f;     ///< (1 - wmax) x weight, at least 0
  float mainFactor = 0.0f;     ///< the main pose's rotation factor
  std::vector<float> weights;  ///< per blend
  std::vector<float> factors;  ///< per blend, sequential
};

/// Weights for blends of rates `rates` and request weights `requestWeights` (the same length),
/// with the step's `weight` and `rate`. Request weights that sum to 0.001 or less leave the rate
/// as it is and give every blend weight and factor 0.
BlendWeights computeBlendWeights(const std::vector<float>& rates, const std::vector<float>& requestWeights,
                                 float weight, float rate);

/// The factors of the two poses of a loop's cross-fade (the closing cycle in set mode, then the
/// opening one added): the running total starts at mainWeight (set mode) or at 1 - weight +
/// mainWeight (additive) instead of at 1 - weight + mainWeight for both; the main factor is 1 in
/// set mode and mainWeight / (1 - weight + mainWeight) in additive mode (0 when that is 0).
void crossFadeBlendFactors(BlendWeights* blends, float weight, bool additive);

/// Which action a planned pose poses.
enum class PoseSource { kMain, kFullBlend, kPartialBlend };

/// One pose of a step (the arguments of one pose of an action).
struct PlannedPose {
  PoseSource source = PoseSource::kMain;
  int index = 0;  ///< the blend's position in its list
  float rate = 1.0f;
  float frameOffset = 0.0f;
  bool outgoing = false;  ///< the outgoing action of a transition (see StepRequest::outgoing)
  float weight = 1.0f;
  bool additive = false;
  bool useFactor = false;
  float factor = 0.0f;
  bool partial = false;
  float partialFactor = 0.0f;
};

/// The arguments of one step of an action.
struct StepRequest {
  float rate = 1.0f;
  float frameOffset = 0.0f;
  /// The pose samples the action that a transition leaves: its frame is frameOffset plus the frames
  /// elapsed since the transition began.
  bool outgoing = false;
  float weight = 1.0f;
  bool additive = false;
  /// The step is one of the two poses of a loop's cross-fade whose second, added pose is due.
  bool crossFade = false;
};

/// The blend actions of one step, as the agent's blend requests and its action's shell give them.
struct StepBlends {
  bool requested = false;          ///< the step's action state holds blend requests
  std::vector<float> fullRates;    ///< per full blend action, its `rate`
  std::vector<float> fullWeights;  ///< per full blend action, its request weight
  std::vector<float> partialWeights;
};

/// Appends the poses of one step to `out`, in order: the main pose (with the blended rate when
/// full blends are used), each full blend whose weight or factor is above 0.0005, then the partial
/// blends whose request weight is above 0.01 (clamped to [0, 1]). Answers the step's rate: the
/// request's, blended with the full blends' rates when there are any.
float planStepPoses(const StepRequest& request, const StepBlends& blends, std::vector<PlannedPose>* out);

}  // namespace throng
