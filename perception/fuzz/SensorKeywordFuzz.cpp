// Fuzzing the sensor keyword language: any text a user types as a decision input compiles to one
// keyword record, the same every time, within the ranges the sensor dispatch relies on.

#include "perception/SensorKeyword.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool knownCategory(throng::SensorCategory category) {
  const int32_t code = static_cast<int32_t>(category);
  return (code >= 0 && code <= 68 && code != 61) || code == 100;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string keyword(reinterpret_cast<const char*>(data), size);
  const throng::CompiledKeyword compiled = throng::classifyKeyword(keyword);
  check(knownCategory(compiled.category));
  check(compiled.index >= -1 && compiled.index <= 999);
  if (compiled.category == throng::SensorCategory::kText) {
    check(compiled.subcode == 1 && compiled.index == 0 && compiled.argument == keyword);
  }

  const throng::CompiledKeyword again = throng::classifyKeyword(keyword);
  check(again.category == compiled.category && again.subcode == compiled.subcode &&
        again.index == compiled.index && again.argument == compiled.argument);

  throng::CompiledDecisionData record;
  uint8_t unknownText = 0;
  throng::compileInputKeyword(keyword, &record, &unknownText);
  check(record.inputCategory.size() == 1 && record.inputSubcode.size() == 1 &&
        record.inputIndex.size() == 1 && record.inputNumberA.size() == 1 && record.inputNumberB.size() == 1 &&
        record.inputArgument.size() == 1);
  check(record.inputCategory[0] == static_cast<int32_t>(compiled.category));
  check((unknownText != 0) == (compiled.category == throng::SensorCategory::kText));

  (void)throng::isAngularInput(keyword);
  (void)throng::isRateOutput(keyword);
  (void)throng::deliversSquaredDistance(keyword);
  return 0;
}
