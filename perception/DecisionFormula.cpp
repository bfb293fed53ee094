#include "perception/DecisionFormula.h"

#include <algorithm>
#include <numeric>

namespace throng {

namespace {

const char* operatorText(int logic) {
  switch (logic) {
    case 0:
      return "&";
    case 1:
      return "|";
    default:
      return "^";
  }
}

}  // namespace

std::string decisionFormula(const std::vector<FormulaInput>& inputs) {
  std::vector<size_t> order(inputs.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return inputs[a].priority > inputs[b].priority; });
  std::string text;
  for (size_t k = 0; k < order.size(); ++k) {
    const FormulaInput& input = inputs[order[k]];
    const bool opensGroup = k == 0 || input.priority != inputs[order[k - 1]].priority;
    if (k > 0) {
      if (opensGroup) text += ")";
      text += std::string(" ") + operatorText(input.logic) + " ";
    }
    if (opensGroup) text += "(";
    if (input.negated) text += "!";
    text += static_cast<char>('A' + order[k]);
  }
  if (!order.empty()) text += ")";
  return text;
}

}  // namespace throng
