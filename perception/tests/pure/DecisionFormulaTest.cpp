// The formula text of a decision's inputs, on the examples the decision editor is specified with.
#include "perception/DecisionFormula.h"

#include <gtest/gtest.h>

namespace throng {
namespace {

TEST(DecisionFormula, ExamplesOfTheEditor) {
  struct Case {
    std::vector<FormulaInput> inputs;  // priority, logic, negated
    const char* expected;
  };
  const Case cases[] = {
      {{}, ""},
      {{{0, 0, true}}, "(!A)"},
      {{{1, 0, false}, {1, 1, true}, {3, 2, false}, {1, 0, false}}, "(C) & (A | !B & D)"},
      {{{0, 2, false}, {0, 0, false}, {0, 1, false}}, "(A & B | C)"},
      {{{1, 0, false}, {2, 1, false}, {3, 2, false}}, "(C) | (B) & (A)"},
      // Equal priorities apart in input order form one group; negative logic is "^".
      {{{2, 0, false}, {5, 0, false}, {2, -4, true}}, "(B) & (A ^ !C)"},
  };
  for (const Case& c : cases) EXPECT_EQ(decisionFormula(c.inputs), c.expected);
}

TEST(DecisionFormula, InputsAreNamedFromTheLetterA) {
  std::vector<FormulaInput> inputs(27);
  const std::string text = decisionFormula(inputs);
  EXPECT_EQ(text.substr(0, 4), "(A &");
  EXPECT_EQ(text.substr(text.size() - 6), "Z & [)");
}

}  // namespace
}  // namespace throng
