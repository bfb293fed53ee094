#include "motion/BlendWeights.h"

#include <algorithm>

namespace throng {
namespace {

bool aboveThousandth(float value) {
  return static_cast<double>(value) > 0.001;
}

// blendFactor_j = blendWeight_j / (running total), the total starting at `total`.
void sequentialFactors(BlendWeights* blends, float total, bool singlePrecision) {
  for (size_t j = 0; j < blends->weights.size(); ++j) {
    total += blends->weights[j];
    const bool usable = singlePrecision ? total > 0.001f : aboveThousandth(total);
    blends->factors[j] = usable ? blends->weights[j] / total : 0.0f;
  }
}

PlannedPose mainPose(const StepRequest& request, float rate) {
  PlannedPose pose;
  pose.source = PoseSource::kMain;
  pose.rate = rate;
  pose.frameOffset = request.frameOffset;
  pose.outgoing = request.outgoing;
  pose.weight = request.weight;
  pose.additive = request.additive;
  return pose;
}

PlannedPose partialPose(int index, float frameOffset, bool outgoing, float factor) {
  PlannedPose pose;
  pose.source = PoseSource::kPartialBlend;
  pose.index = index;
  pose.rate = 1.0f;
  pose.frameOffset = frameOffset;
  pose.outgoing = outgoing;
  pose.weight = 0.0f;
  pose.additive = true;
  pose.partial = true;
  pose.partialFactor = factor;
  return pose;
}

void appendPartialPoses(const StepRequest& request, const std::vector<float>& weights,
                        std::vector<PlannedPose>* out) {
  for (size_t j = 0; j < weights.size(); ++j) {
    float w = weights[j];
    if (!(w > 0.01f)) continue;
    w = std::min(w, 1.0f);
    const int index = static_cast<int>(j);
    if (!request.crossFade) {
      out->push_back(partialPose(index, request.frameOffset, request.outgoing,
                                 request.additive ? w * request.weight : w));
    } else if (request.additive) {
      out->push_back(partialPose(index, 0.0f, false, w));
      out->push_back(partialPose(index, request.frameOffset, request.outgoing, w * request.weight));
    }
  }
}

// computeBlendWeights into `blends`, whose lists keep their room from one call to the next.
void fillBlendWeights(const std::vector<float>& rates, const std::vector<float>& requestWeights, float weight,
                      float rate, BlendWeights* out) {
  BlendWeights& blends = *out;
  const size_t n = std::min(rates.size(), requestWeights.size());
  float wmax = 0.0f;
  float sum = 0.0f;
  for (size_t j = 0; j < n; ++j) {
    wmax = std::max(wmax, requestWeights[j]);
    sum += requestWeights[j];
  }
  blends.rate = rate;
  if (aboveThousandth(sum)) {
    float blended = (1.0f - wmax) * rate;
    for (size_t j = 0; j < n; ++j) blended += (requestWeights[j] / sum) * wmax * rates[j];
    blends.rate = blended;
  }
  blends.mainWeight = std::max((1.0f - wmax) * weight, 0.0f);
  const float e = 1.0f - weight + blends.mainWeight;
  blends.mainFactor = aboveThousandth(e) ? blends.mainWeight / e : 0.0f;
  const float c = std::min(wmax, 1.0f);
  blends.weights.assign(n, 0.0f);
  blends.factors.assign(n, 0.0f);
  if (aboveThousandth(c) && aboveThousandth(sum)) {
    for (size_t j = 0; j < n; ++j) blends.weights[j] = (requestWeights[j] / sum) * c * weight;
    sequentialFactors(&blends, e, false);
  }
}

}  // namespace

BlendWeights computeBlendWeights(const std::vector<float>& rates, const std::vector<float>& requestWeights,
                                 float weight, float rate) {
  BlendWeights blends;
  fillBlendWeights(rates, requestWeights, weight, rate, &blends);
  return blends;
}

void crossFadeBlendFactors(BlendWeights* blends, float weight, bool additive) {
  const float opening = 1.0f - weight + blends->mainWeight;
  sequentialFactors(blends, additive ? opening : blends->mainWeight, true);
  if (!additive)
    blends->mainFactor = 1.0f;
  else
    blends->mainFactor = opening != 0.0f ? blends->mainWeight / opening : 0.0f;
}

float planStepPoses(const StepRequest& request, const StepBlends& blends, std::vector<PlannedPose>* out) {
  if (!blends.requested || (blends.fullRates.empty() && blends.partialWeights.empty())) {
    out->push_back(mainPose(request, request.rate));
    return request.rate;
  }
  if (blends.fullRates.empty()) {
    out->push_back(mainPose(request, request.rate));
    appendPartialPoses(request, blends.partialWeights, out);
    return request.rate;
  }
  // One set per thread, so that a step allocates nothing once the lists have grown.
  thread_local BlendWeights weights;
  fillBlendWeights(blends.fullRates, blends.fullWeights, request.weight, request.rate, &weights);
  if (request.crossFade) crossFadeBlendFactors(&weights, request.weight, request.additive);
  PlannedPose main = mainPose(request, weights.rate);
  main.weight = weights.mainWeight;
  main.useFactor = true;
  main.factor = weights.mainFactor;
  out->push_back(main);
  for (size_t j = 0; j < weights.weights.size(); ++j) {
    if (!(weights.weights[j] > 0.0005f || weights.factors[j] > 0.0005f)) continue;
    PlannedPose blend = mainPose(request, weights.rate);
    blend.source = PoseSource::kFullBlend;
    blend.index = static_cast<int>(j);
    blend.weight = weights.weights[j];
    blend.additive = true;
    blend.useFactor = true;
    blend.factor = weights.factors[j];
    out->push_back(blend);
  }
  appendPartialPoses(request, blends.partialWeights, out);
  return weights.rate;
}

}  // namespace throng
