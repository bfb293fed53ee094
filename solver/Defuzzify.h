#pragma once
/// The choices the output phase makes among what an agent's decisions fired: one value per output
/// word from its several firings and the type's default decision (defuzzification), the winning
/// action and story among the action candidates, and the member of an action group. Host-free
/// arithmetic in single precision, as the values are stored.

#include <string>
#include <vector>

namespace throng {

/// How the firings of one word merge (`defuzzType` of the word's default output).
enum DefuzzRule : int {
  kDefuzzWeighted = 0,   ///< the weighted mean, the default weighing what the strongest firing leaves
  kDefuzzStrongest = 1,  ///< the value of the strongest firing; the default below strength 0.5
  // any other value: the value of the strongest firing times its strength
};

/// The merged value of one word fired with `values` and `strengths` (the same length, at least
/// one), given its default value and rule. `*strongest` receives the largest strength (the first
/// of equal ones). The weighted rule: with S the sum of the strengths, P the sum of value times
/// strength, b the largest strength and D = S + 1 - b, (P + (1 - b) a) / D, or 0 when D is not
/// above 0.01.
float defuzzifyOutput(const std::vector<float>& values, const std::vector<float>& strengths,
                      float defaultValue, int rule, float* strongest);

/// The default value of a word that the type's default decision does not list: the type's sound
/// range for "sound.a", colour for "color", sound frequency for "sound.f", -0.1 for an aim word
/// (":aim" inside), else 0.
float builtInOutputDefault(const std::string& word, float soundRange, int colorId, int soundFrequency);

/// The winners of an agent's action and story candidates (indices into the candidate lists' ids).
struct ActionChoice {
  int action = -1;  ///< the winning action id, -1 for none
  int story = -1;   ///< the winning story id, -1 for none
};

/// The best action is the first of the highest score, the best story likewise among the stories
/// that have play-list entries (`storyEntryCounts`, by story id). The best action wins above 0.5,
/// and then the best story too when it scores higher still; without a winning action the best
/// story wins above 0.5.
ActionChoice pickWinningActions(const std::vector<int>& actionIds, const std::vector<float>& actionScores,
                                const std::vector<int>& storyIds, const std::vector<float>& storyScores,
                                const std::vector<int>& storyEntryCounts);

/// The position of the member drawn from an action group with these weights for the fraction
/// `r` in [0, 1): uniform when every weight is the same positive number, else weighted by the
/// running sums, so a member of weight 0 (or less) is never drawn. -1 when no member can be.
int pickGroupMember(const std::vector<int>& weights, float r);

}  // namespace throng
