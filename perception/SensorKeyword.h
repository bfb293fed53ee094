#pragma once
// The sensor keyword language of decision inputs ("sound.d", "road[2].ox", "zone.in",
// "bv:hunger", "timer_agent(5,20)" ...). A keyword compiles to a family code, a code for the word
// within the family (the subcode), a bracket index, two numbers and a text argument; the sensor
// dispatch picks the sensor from category and subcode alone, so this is the contract between the
// compiler and every sensor family.
//
// Families are tried in a fixed order and the first that claims the text decides. The families
// whose keywords carry user text after a fixed beginning ("geo.", "maya.", "bv:", "av:", "attr:")
// and the collision families that carry a name after their colon are tried before the family
// that claims any text containing "ground", so that a script, variable, attribute or body name
// containing "ground" keeps its family. Everything that reads keywords from their text (the
// gathering before the decision pass, the text substitution of scripts) classifies them with
// classifyKeyword so that it agrees with the compiled records.

#include "perception/CompiledDecision.h"

#include <cstdint>
#include <string>

namespace throng {

/// Family codes of sensor keywords (code 61 is not assigned; 100 is text no family claims).
enum class SensorCategory : int32_t {
  kDynamics = 0,
  kSound = 1,
  kVision = 2,
  kRoadIndexed = 3,
  kRoad = 4,
  kLean = 5,
  kTy = 6,
  kTz = 7,
  kRx = 8,
  kRy = 9,
  kRz = 10,
  kActionGroup = 11,
  kTraffic = 12,
  kTrafficIndexed = 13,
  kGround = 14,
  kGeometry = 15,
  kBoundIndexed = 16,
  kBound = 17,
  kSpotIndexed = 18,
  kSpotX = 19,
  kSpotY = 20,
  kSpotD = 21,
  kZoneIndexed = 22,
  kZone = 23,
  kMaster = 24,
  kFormationTarget = 25,
  kWindOx = 26,
  kWindOy = 27,
  kWindA = 28,
  kField = 29,
  kFluid = 30,
  kScript = 31,
  kNoise = 32,
  kSine = 33,
  kTimer = 34,
  kId = 35,
  kRiCollide = 36,
  kRiCollideAny = 37,
  kRiCollideAt = 38,
  kRiCollideBy = 39,
  kRiCollideAnyBy = 40,
  kCollide = 41,
  kCollideAny = 42,
  kCollideAt = 43,
  kCollideBy = 44,
  kCollideAnyBy = 45,
  kRbdCollide = 46,
  kHp = 47,
  kMp = 48,
  kFrame = 49,
  kGoFrame = 50,
  kSpeed = 51,
  kTx = 52,
  kTranslateX = 53,
  kTranslateY = 54,
  kTranslateZ = 55,
  kRotateX = 56,
  kRotateY = 57,
  kRotateZ = 58,
  kBrainVariable = 59,
  kAgentVariable = 60,
  kPhase = 62,
  kReverseRoadIndexed = 63,
  kReverseRoad = 64,
  kPathIndexed = 65,
  kPath = 66,
  kAttribute = 67,
  kBombIn = 68,
  kText = 100,
};

/// One compiled keyword. A family's default entry (a keyword that starts like the family but
/// matches none of its words) has subcode -1, index -1, numbers 0 and argument ".".
struct CompiledKeyword {
  SensorCategory category = SensorCategory::kText;
  int32_t subcode = -1;
  int32_t index = -1;  ///< the n of "[n]" (0 to 999), or a fixed 0 or 1 for the forms with a parameter
  float numberA = 0;
  float numberB = 0;
  std::string argument = ".";  ///< a name, a script, or the whole keyword
};

/// Compiles one keyword text (case-sensitive). Never fails: text that no family claims gives
/// category kText, subcode 1, index 0 and the whole text as argument.
CompiledKeyword classifyKeyword(const std::string& keyword);

/// Appends the compiled form of `keyword` to the six keyword lists of `record`. Sets
/// `*unknownTextFlag` to 1 when no family claims the text; never clears it.
void compileInputKeyword(const std::string& keyword, CompiledDecisionData* record, uint8_t* unknownTextFlag);

/// Appends one entry to the five lists that follow the category.
void appendCompiledInput(CompiledDecisionData* record, int32_t subcode, int32_t index, float numberA,
                         float numberB, const std::string& argument);

/// True for keywords that measure an angle; their bounds are entered in degrees.
bool isAngularInput(const std::string& keyword);

/// True for the output words whose value is a rate per second: tx ty tz rx ry rz hp mp.
bool isRateOutput(const std::string& word);

}  // namespace throng
