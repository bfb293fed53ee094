#include "perception/SensorSubstitution.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace throng {
namespace {

// Values by inner text; an unknown text is worth 0 (it sensed nothing). Records every lookup.
struct Values {
  std::map<std::string, float> known;
  std::vector<std::string> asked;
  float operator()(const std::string& inner) {
    asked.push_back(inner);
    const auto it = known.find(inner);
    return it == known.end() ? 0.0f : it->second;
  }
};

std::string substitute(const std::string& text, Values* values) {
  return substituteParts(text, [values](const std::string& inner) { return (*values)(inner); });
}

TEST(SensorSubstitution, ReplacesEachCompletePartByItsValueWithThreeDecimals) {
  struct Case {
    const char* text;
    const char* expected;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"go ${sound.d} now", "go 5.000 now", {"sound.d"}},
      {"${dynamics}", "999.000", {"dynamics"}},
      {"a=${small};b=${negative}", "a=0.123;b=-2.500", {"small", "negative"}},
      {"nothing here", "nothing here", {}},
      {"open ${sound.d and more", "open ${sound.d and more", {}},
      // Only the first part is closed: the second "${" and what follows stay.
      {"${dynamics} and ${sound.d", "999.000 and ${sound.d", {"dynamics"}},
      // No nesting: the first "}" closes the part, a later "}" stays in the text.
      {"x${a${b}c}", "x0.000c}", {"a${b"}},
      {"${}", "0.000", {""}},
      {"${unknown}!", "0.000!", {"unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Values values;
    values.known = {{"sound.d", 5.0f}, {"dynamics", 999.0f}, {"small", 0.12345f}, {"negative", -2.5f}};
    EXPECT_EQ(substitute(c.text, &values), c.expected);
    EXPECT_EQ(values.asked, c.asked);
  }
}

TEST(SensorSubstitution, APartIsWorthTheLargestValueButNotLessThanTheFloor) {
  EXPECT_EQ(substitutedValue({}), 0.0f);
  EXPECT_EQ(substitutedValue({3.0f, 5.0f, 4.0f}), 5.0f);
  EXPECT_EQ(substitutedValue({-3e9f, -2e8f}), -100000000.0f);
  Values values;
  values.known = {{"low", substitutedValue({-3e9f})}};
  EXPECT_EQ(substitute("${low}", &values), "-100000000.000");
}

}  // namespace
}  // namespace throng
