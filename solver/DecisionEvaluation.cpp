#include "solver/DecisionEvaluation.h"

#include <algorithm>
#include <cmath>

namespace throng {

namespace {

// Where the maximum over a term's values starts.
constexpr float kNoMembership = -999999.0f;

float membershipOf(float x, const float k[4], float rise, float fall) {
  if (x <= k[0] || x >= k[3]) return 0.0f;
  if (k[1] <= x && x <= k[2]) return 1.0f;
  if (x < k[1]) return (x - k[0]) / rise;
  if (x > k[2]) return (k[3] - x) / fall;
  return 0.0f;
}

// One agent's walk over its type's records; the cursor is the index of the next record.
class DecisionWalk {
 public:
  DecisionWalk(const DecisionRecords& records, const DecisionAgent& agent, const SensorChannel& sensors,
               FiredOutputs* fired, DecisionTrace* trace, SensorReading* reading)
      : records_(records), agent_(agent), sensors_(sensors), fired_(fired), trace_(trace), reading_(*reading) {}

  void run() {
    // Each top-level decision with everything below it; the records left after the last tree
    // (decisions compiled below plain nodes) are as constructed and skipped.
    while (cursor_ < records_.size()) {
      const size_t root = cursor_;
      const float left = evaluateDecision(1.0f);
      evaluateChildren(root, left);
    }
  }

 private:
  // Evaluates the record under the cursor with the strength `x` of its level, fires its outputs
  // and answers the strength it leaves to the level below.
  float evaluateDecision(float x) {
    const size_t index = cursor_++;
    const CompiledDecisionData& record = records_[index];
    sensors_.startDecision(agent_.index);
    if (!record.enabled) return 1.0f;
    if (record.dynamicsOnly && agent_.muteDynamics) return 1.0f;
    if (record.inputCount == 0) {
      if (record.outputCount == 0) return 1.0f;
      if (trace_) trace_->inputCounts.push_back(0);
      fire(record, index, x);
      return 0.0f;
    }
    const float v = combineInputTerms(record);
    fire(record, index, v * x);
    return 1.0f - v;
  }

  // The decision children of record `parent` lie at the cursor, one after the other; each is
  // evaluated with `x`, then what lies below each of them with x times the smallest strength the
  // children left.
  void evaluateChildren(size_t parent, float x) {
    const size_t first = cursor_;
    const size_t count = std::min<size_t>(records_[parent].decisionChildren, records_.size() - first);
    if (count == 0) return;
    float least = 1.0f;
    for (size_t c = 0; c < count; ++c) least = std::min(least, evaluateDecision(x));
    for (size_t c = 0; c < count; ++c) evaluateChildren(first + c, least * x);
  }

  float combineInputTerms(const CompiledDecisionData& record) {
    if (trace_) trace_->inputCounts.push_back(record.inputCount);
    const size_t terms = std::min<size_t>(record.termOrder.size(), record.termLogic.size());
    float result = 1.0f;
    size_t k = 0;
    for (size_t g = 0; g < record.priorityGroupSizes.size(); ++g) {
      const int32_t size = record.priorityGroupSizes[g];
      const int32_t groupLogic = k < terms ? record.termLogic[k] : 0;
      float group = 1.0f;
      for (int32_t t = 0; t < size && k < terms; ++t, ++k) {
        float m = evaluateInputTerm(record, record.termOrder[k], static_cast<int16_t>(t),
                                    static_cast<int16_t>(groupLogic));
        if (t > 0) m = combineByLogic(record.termLogic[k], m, group);
        group = m;
      }
      if (g > 0) group = combineByLogic(groupLogic, group, result);
      result = group;
    }
    return result;
  }

  float evaluateInputTerm(const CompiledDecisionData& record, int32_t input, int16_t position, int16_t groupLogic) {
    const size_t b = static_cast<size_t>(input);
    if (input < 0 || b >= record.inputText.size() || 4 * b + 3 >= record.breakpoints.size()) return 0.0f;
    const float* k = &record.breakpoints[4 * b];
    if (trace_) trace_->inputNames.push_back(record.inputText[b]);

    reading_.maximum = !(b < record.inputType.size() && record.inputType[b] == 1);
    reading_.k0 = k[0];
    reading_.k1 = k[1];
    reading_.k2 = k[2];
    reading_.k3 = k[3];
    reading_.hit = false;
    reading_.values.clear();
    SensorTerm term;
    term.decision = &record;
    term.input = static_cast<uint16_t>(b);
    term.agent = agent_.index;
    term.type = agent_.type;
    term.termPosition = position;
    term.groupLogic = groupLogic;
    sensors_.read(term, &reading_);
    if (trace_) trace_->inputRawValues.push_back(reading_.values.empty() ? 0.0f : reading_.values.front());

    const bool negated = b < record.inputNot.size() && record.inputNot[b] != 0;
    float value;
    if (reading_.hit) {
      value = negated ? 0.0f : 1.0f;
    } else {
      const float sensed[4] = {reading_.k0, reading_.k1, reading_.k2, reading_.k3};
      value = fuzzyMembership(record.inputText[b], sensed, reading_.values, widthOf(record.riseWidth, b),
                              widthOf(record.fallWidth, b), widthOf(record.riseSquaredWidth, b),
                              widthOf(record.fallSquaredWidth, b), reading_.maximum);
      if (negated) value = 1.0f - value;
    }
    if (trace_) trace_->inputValues.push_back(value);
    return value;
  }

  static float widthOf(const std::vector<float>& widths, size_t b) { return b < widths.size() ? widths[b] : 0.0f; }

  // Every output with a word fires, even with strength 0: the output phase weighs them.
  void fire(const CompiledDecisionData& record, size_t index, float strength) {
    if (trace_) {
      trace_->decisions.push_back(index);
      trace_->outputCounts.push_back(record.outputCount);
    }
    const size_t outputs = std::min<size_t>(
        {record.outputCount, record.outputWord.size(), record.outputValue.size(), record.outputFilter.size()});
    for (size_t i = 0; i < outputs; ++i) {
      const std::string& word = record.outputWord[i];
      if (word.empty()) continue;
      fired_->append(word, record.outputValue[i], strength, record.outputFilter[i]);
      if (trace_) {
        trace_->outputNames.push_back(word);
        trace_->outputValues.push_back(record.outputValue[i]);
      }
    }
  }

  const DecisionRecords& records_;
  const DecisionAgent& agent_;
  const SensorChannel& sensors_;
  FiredOutputs* fired_;
  DecisionTrace* trace_;
  SensorReading& reading_;
  size_t cursor_ = 0;
};

}  // namespace

float fuzzyMembership(const std::string& inputText, const float k[4], const std::vector<float>& values,
                      float w1, float w2, float s1, float s2, bool maximum) {
  if (values.empty()) return 0.0f;
  float edges[4] = {k[0], k[1], k[2], k[3]};
  float rise = w1, fall = w2;
  if (deliversSquaredDistance(inputText)) {
    edges[0] = squaredBreakpoint(k[0], false);
    edges[1] = squaredBreakpoint(k[1], false);
    edges[2] = squaredBreakpoint(k[2], true);
    edges[3] = squaredBreakpoint(k[3], true);
    rise = s1;
    fall = s2;
  }
  if (maximum) {
    float best = kNoMembership;
    for (float x : values) {
      const float m = membershipOf(x, edges, rise, fall);
      if (static_cast<double>(m) > kFullMembership) return 1.0f;
      best = std::max(best, m);
    }
    return best;
  }
  float sum = 0.0f;
  for (float x : values) sum += membershipOf(x, edges, rise, fall);
  return sum / static_cast<float>(values.size());
}

float combineByLogic(int32_t logic, float value, float before) {
  if (logic == 0) return std::min(value, before);
  if (logic == 1) return std::max(value, before);
  return std::fabs(before - value);
}

void evaluateAgentDecisions(const DecisionRecords& records, const DecisionAgent& agent,
                            const SensorChannel& sensors, FiredOutputs* fired, DecisionTrace* trace) {
  // The task's reading, whose list of values keeps its storage from agent to agent.
  thread_local SensorReading reading;
  DecisionWalk(records, agent, sensors, fired, trace, &reading).run();
}

}  // namespace throng
