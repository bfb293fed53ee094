#pragma once
// HrdParseDecisionCmd: the formula of the selected decision node's inputs (DecisionFormula.h) as
// the command's string result, for the decision editor. The inputs counted are the leading active
// ones: those before the first element of `active` that is not on. Nothing selected, or a node
// without the decision's input attributes, gives "". It takes no arguments, changes nothing and
// always succeeds.

#include "core/SetupCommand.h"

namespace throng {

class HrdParseDecisionCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdParseDecisionCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
};

}  // namespace throng
