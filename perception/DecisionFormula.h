#pragma once
// The formula text of a decision's inputs, as the decision editor shows it: the active inputs
// named "A", "B", "C" ... in input order (the name's character code is that of "A" plus the
// input's index), grouped by priority, highest first, each group in parentheses, inputs of equal
// priority in input order, joined by their logic operators ("&" for 0, "|" for 1, "^" for any
// other value) with a blank either side, negated inputs marked "!". The operator of an input joins
// it to what is written before it, so the very first input's operator is never written, and a
// group after the first is joined by the operator of its own first input. Example: A (priority 1,
// logic 0), B (1, 1, negated), C (3, 2), D (1, 0) give "(C) & (A | !B & D)". Host-free.

#include <string>
#include <vector>

namespace throng {

/// One active input of a decision, in input order.
struct FormulaInput {
  int priority = 0;
  int logic = 0;
  bool negated = false;
};

/// The formula of the inputs; "" when there are none.
std::string decisionFormula(const std::vector<FormulaInput>& inputs);

}  // namespace throng
