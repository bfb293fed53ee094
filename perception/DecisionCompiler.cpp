#include "perception/DecisionCompiler.h"

#include "perception/SensorKeyword.h"
#include "core/Numeric.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>

namespace throng {

namespace {

constexpr double kPerSecondToPerFrame = 0.04167;

float toRadians(float degrees) {
  return static_cast<float>(degrees * kDegreesToRadians);
}

// The widths as the squared-distance channels compare: between the squared breakpoints (0 on an
// open side, whose breakpoints are not squared).
void setSquaredWidths(Trapezoid* t) {
  t->riseSquaredWidth = squaredBreakpoint(t->k[1], false) - squaredBreakpoint(t->k[0], false);
  t->fallSquaredWidth = squaredBreakpoint(t->k[3], true) - squaredBreakpoint(t->k[2], true);
}

// termOrder, termLogic and priorityGroupSizes: inputs by descending priority, equal priorities in
// input order, and the size of each run of equal priorities.
void orderTerms(const std::vector<DecisionInput>& inputs, CompiledDecisionData* record) {
  std::vector<int16_t> sorted;
  for (const DecisionInput& in : inputs) sorted.push_back(in.priority);
  std::sort(sorted.begin(), sorted.end(), std::greater<int16_t>());
  size_t searchStart = 0;
  for (size_t k = 0; k < sorted.size(); ++k) {
    if (k == 0 || sorted[k] != sorted[k - 1]) {
      searchStart = 0;
      record->priorityGroupSizes.push_back(0);
    }
    ++record->priorityGroupSizes.back();
    size_t i = searchStart;
    while (inputs[i].priority != sorted[k]) ++i;
    record->termOrder.push_back(static_cast<int32_t>(i));
    record->termLogic.push_back(inputs[i].logic);
    searchStart = i + 1;
  }
}

}  // namespace

Trapezoid placeTrapezoid(float m, bool openBelow, float M, bool openAbove, float fi, float fo,
                         bool absoluteMode) {
  // A negative edge would put K1 below K0 and give memberships outside [0, 1].
  fi = std::max(fi, 0.0f);
  fo = std::max(fo, 0.0f);
  if (absoluteMode) {
    if (openBelow) m = -kOpenBound;
    if (openAbove) M = kOpenBound;
    if (m > M) {
      std::swap(m, M);
      std::swap(fi, fo);
    }
    const float enteredMin = m;
    m = (m - fi + m) * 0.5f;
    fi = enteredMin - m;
    const float enteredMax = M;
    M = (fo + M + M) * 0.5f;
    fo = M - enteredMax;
  }
  Trapezoid t;
  if (openBelow || openAbove) {
    if (openBelow) {
      t.k[0] = t.k[1] = -kOpenBreakpoint;
    } else {
      t.k[0] = m - fi;
      t.k[1] = m + fi;
      t.riseWidth = fi * 2.0f;
    }
    if (openAbove) {
      t.k[2] = t.k[3] = kOpenBreakpoint;
    } else {
      t.k[2] = M - fo;
      t.k[3] = M + fo;
      t.fallWidth = fo * 2.0f;
    }
    setSquaredWidths(&t);
    return t;
  }
  if (m > M) {
    std::swap(m, M);
    std::swap(fi, fo);
  }
  t.k[0] = m - fi;
  t.k[3] = M + fo;
  const float p = std::min(m + fi, M);
  const float q = std::max(M - fo, m);
  if (p > q) {
    // The ramps overlap: they meet in one peak, kept inside the entered range.
    float peak = (q + p) * 0.5f;
    if (peak < m) peak = m;
    if (peak > M) peak = M;
    t.k[1] = t.k[2] = peak;
    t.riseWidth = peak - t.k[0];
    t.fallWidth = t.k[3] - peak;
  } else {
    t.k[1] = m + fi;
    t.k[2] = M - fo;
    t.riseWidth = fi * 2.0f;
    t.fallWidth = fo * 2.0f;
  }
  setSquaredWidths(&t);
  return t;
}

float scaleOutputValue(const std::string& word, float value) {
  if (word == "rx" || word == "ry" || word == "rz") {
    return static_cast<float>(value * kPerSecondToPerFrame * kDegreesToRadians);
  }
  if (isRateOutput(word)) return static_cast<float>(value * kPerSecondToPerFrame);
  return value;
}

void compileDecisionSettings(const DecisionNodeSettings& node, CompiledDecisionData* record,
                             uint8_t* unknownTextFlag) {
  assert(record->inputCount == 0 && record->outputCount == 0 && record->inputText.empty());
  assert(node.inputs.size() <= std::numeric_limits<uint16_t>::max());
  assert(node.outputs.size() <= std::numeric_limits<uint16_t>::max());
  record->enabled = node.enabled ? 1 : 0;
  record->inputCount = static_cast<uint16_t>(node.inputs.size());
  record->outputCount = static_cast<uint16_t>(node.outputs.size());
  orderTerms(node.inputs, record);
  for (const DecisionInput& in : node.inputs) {
    float m = in.minimum;
    float M = in.maximum;
    float fi = in.fuzzyIn;
    float fo = in.fuzzyOut;
    if (isAngularInput(in.keyword)) {
      m = toRadians(m);
      M = toRadians(M);
      fi = toRadians(fi);
      fo = toRadians(fo);
    }
    compileInputKeyword(in.keyword, record, unknownTextFlag);
    record->inputText.push_back(in.keyword);
    record->inputNot.push_back(in.negated ? 1 : 0);
    record->inputType.push_back(in.type);
    const Trapezoid t = placeTrapezoid(m, in.openBelow, M, in.openAbove, fi, fo, node.absoluteMode);
    record->breakpoints.insert(record->breakpoints.end(), t.k, t.k + 4);
    record->riseWidth.push_back(t.riseWidth);
    record->fallWidth.push_back(t.fallWidth);
    record->riseSquaredWidth.push_back(t.riseSquaredWidth);
    record->fallSquaredWidth.push_back(t.fallSquaredWidth);
  }
  bool allDynamics = !node.outputs.empty();
  for (const DecisionOutput& out : node.outputs) {
    record->outputWord.push_back(out.word);
    record->outputValue.push_back(scaleOutputValue(out.word, out.value));
    record->outputFilter.push_back(out.filter);
    allDynamics = allDynamics && out.word.find("namics.") != std::string::npos;
  }
  record->dynamicsOnly = allDynamics ? 1 : 0;
}

void compileDefaultOutputs(const std::vector<DecisionOutput>& outputs, DefaultDecisionOutputs* tables) {
  for (const DecisionOutput& out : outputs) {
    tables->words.push_back(out.word);
    tables->values.push_back(scaleOutputValue(out.word, out.value));
    tables->types.push_back(out.type);
    tables->defuzzTypes.push_back(out.defuzzType);
  }
}

}  // namespace throng
