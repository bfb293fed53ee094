// Fuzzing the output words that users type into decision nodes: every reading the output phase
// makes of a word (the interpreter's, the action words, aim, master, "attr:" and script words),
// and the merging and choices made with numbers taken from the rest of the input. Each must stay
// within the ranges its appliers rely on.
//
// Input: the word, then optionally a line end and bytes that become values, strengths and
// weights.

#include "solver/Defuzzify.h"
#include "solver/OutputWords.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

using throng::OutputCommandKind;

void checkCommand(const std::string& word) {
  const throng::OutputCommand command = throng::parseOutputCommand(word);
  switch (command.kind) {
    case OutputCommandKind::kTranslate:
      check(command.channel >= 0 && command.channel <= 2);
      break;
    case OutputCommandKind::kRotate:
      check(command.channel >= 3 && command.channel <= 5);
      break;
    case OutputCommandKind::kBoneRotate:
      check(command.channel >= 3 && command.channel <= 5);
      break;
    case OutputCommandKind::kBoneTranslate:
    case OutputCommandKind::kIkOffset:
    case OutputCommandKind::kIkStep:
      check(command.channel >= 0 && command.channel <= 2);
      break;
    case OutputCommandKind::kTell:
    case OutputCommandKind::kHear:
      check(command.channel >= -1 && command.channel <= 32767);
      break;
    case OutputCommandKind::kUnparent:
      check(word == "parent:0");
      break;
    default:
      break;
  }
  int channel = 0;
  if (throng::parseTellChannel(word, &channel)) check(channel >= -1 && channel <= 32767);
}

void checkAim(const std::string& word) {
  const throng::AimWord aim = throng::parseAimWord(word);
  if (!aim.valid) return;
  check(aim.weight >= -1.0f && aim.weight <= 1.0f);
  check(aim.aimAxis >= 0 && aim.aimAxis <= 2 && aim.secondAxis >= 0 && aim.secondAxis <= 2);
  check(aim.aimAxis != aim.secondAxis);
  check(aim.planar == 0 || aim.planar == 1);
}

void checkScript(const std::string& word, float value) {
  const throng::ScriptWord script = throng::parseScriptWord(word);
  std::string text;
  const bool runs = throng::scriptTextFor(script, value, &text);
  if (script.language == throng::ScriptLanguage::kNone) check(!runs);
}

void readFloats(const uint8_t* data, size_t size, std::vector<float>* values) {
  for (size_t i = 0; i + 4 <= size && values->size() < 16; i += 4) {
    float f;
    std::memcpy(&f, data + i, 4);
    values->push_back(f);
  }
}

void checkChoices(const uint8_t* data, size_t size) {
  std::vector<float> numbers;
  readFloats(data, size, &numbers);
  if (numbers.empty()) return;
  const size_t half = numbers.size() / 2;
  std::vector<float> values(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(half));
  std::vector<float> strengths(numbers.begin() + static_cast<std::ptrdiff_t>(half), numbers.end());
  strengths.resize(values.size());
  if (!values.empty()) {
    float strongest = 0;
    const float merged =
        throng::defuzzifyOutput(values, strengths, numbers.back(), static_cast<int>(size % 3), &strongest);
    (void)merged;
  }
  std::vector<int> weights;
  for (size_t i = 0; i < size && weights.size() < 12; ++i) weights.push_back(static_cast<int8_t>(data[i]));
  for (float r : {0.0f, 0.25f, 0.5f, 0.999f}) {
    const int k = throng::pickGroupMember(weights, r);
    check(k >= -1 && k < static_cast<int>(weights.size()));
    if (k >= 0) check(weights[static_cast<size_t>(k)] > 0);
  }
  std::vector<int> ids;
  for (size_t i = 0; i < values.size(); ++i) ids.push_back(static_cast<int>(i));
  const std::vector<int> entries(ids.size(), 1);
  const throng::ActionChoice choice = throng::pickWinningActions(ids, values, ids, strengths, entries);
  check(choice.action >= -1 && choice.action < static_cast<int>(ids.size()));
  check(choice.story >= -1 && choice.story < static_cast<int>(ids.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
  const size_t wordSize = end == nullptr ? size : static_cast<size_t>(end - data);
  const std::string word(reinterpret_cast<const char*>(data), wordSize);

  checkCommand(word);
  checkAim(word);
  for (bool direct : {false, true}) (void)throng::parseActionWord(word, direct);
  (void)throng::parseMasterFollowWord(word);
  (void)throng::parseAttributeWord(word);
  for (float value : {-1.0f, 0.5f, 0.51f, NAN}) checkScript(word, value);
  (void)throng::builtInOutputDefault(word, 1.0f, 2, 3);
  if (end != nullptr) checkChoices(end + 1, size - wordSize - 1);
  return 0;
}
