#include "perception/SensorKeyword.h"

#include "core/Text.h"

#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace throng {

namespace {

using Category = SensorCategory;

bool beginsWith(const std::string& text, const char* word) {
  return text.compare(0, std::string(word).size(), word) == 0;
}
bool contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}
// The first occurrence of the word lies at position 1 or later.
bool hasAfterStart(const std::string& text, const char* word) {
  const size_t at = text.find(word);
  return at != std::string::npos && at >= 1;
}

struct Word {
  const char* text;
  int32_t code;
};

// The code of the first word the keyword equals; -1 when none.
int32_t equalsOneOf(const std::string& keyword, std::initializer_list<Word> words) {
  for (const Word& w : words) {
    if (keyword == w.text) return w.code;
  }
  return -1;
}

CompiledKeyword defaultEntry(Category category) {
  CompiledKeyword c;
  c.category = category;
  return c;
}

// A family whose word is picked by `subcode` (-1: the default entry); indexed families take the
// bracket index with a matched word.
CompiledKeyword wordEntry(Category category, int32_t subcode, bool indexed, const std::string& keyword) {
  CompiledKeyword c = defaultEntry(category);
  if (subcode < 0) return c;
  c.subcode = subcode;
  if (indexed) c.index = text::parseBracketIndex(keyword);
  return c;
}

// A family that carries a name behind a separator: the second piece of the split, or the
// default entry when there is none.
CompiledKeyword namedEntry(Category category, const std::string& keyword, const char* separator,
                           int32_t subcode = 1) {
  const std::vector<std::string> pieces = text::splitString(separator, keyword);
  CompiledKeyword c = defaultEntry(category);
  if (pieces.size() < 2) return c;
  c.subcode = subcode;
  c.index = 0;
  c.argument = pieces[1];
  return c;
}

// The value in parentheses of the noise and sine forms, in numberA with index 0; the default
// entry when the text has no usable part in parentheses.
CompiledKeyword parenthesisValueEntry(Category category, const std::string& keyword, int32_t subcode) {
  const std::vector<std::string> pieces = text::splitString("(", keyword);
  CompiledKeyword c = defaultEntry(category);
  if (pieces.size() < 2 || pieces[1].size() < 2) return c;
  c.subcode = subcode;
  c.index = 0;
  c.numberA = static_cast<float>(std::atof(pieces[1].substr(0, pieces[1].size() - 1).c_str()));
  return c;
}

// The number-list forms: `two` with two or more numbers, `one` with one, the default entry with
// none.
CompiledKeyword numberListEntry(Category category, const std::string& keyword, int32_t two, int32_t one) {
  std::vector<float> numbers;
  text::parseParenFloats(keyword, &numbers);
  CompiledKeyword c = defaultEntry(category);
  if (numbers.empty()) return c;
  c.subcode = numbers.size() >= 2 ? two : one;
  c.index = 0;
  c.numberA = numbers[0];
  if (numbers.size() >= 2) c.numberB = numbers[1];
  return c;
}

CompiledKeyword noiseEntry(const std::string& k) {
  if (k == "noise.id") return wordEntry(Category::kNoise, 1, false, k);
  if (beginsWith(k, "noise.id(")) return parenthesisValueEntry(Category::kNoise, k, 2);
  if (k == "noise.g") return wordEntry(Category::kNoise, 3, false, k);
  if (beginsWith(k, "noise.g(")) return parenthesisValueEntry(Category::kNoise, k, 4);
  if (k == "noise.time") return wordEntry(Category::kNoise, 5, false, k);
  if (beginsWith(k, "noise.time")) return numberListEntry(Category::kNoise, k, 6, 7);
  if (k == "noise_agent.time") return wordEntry(Category::kNoise, 8, false, k);
  if (beginsWith(k, "noise_agent.time")) return numberListEntry(Category::kNoise, k, 9, 10);
  return defaultEntry(Category::kNoise);
}

CompiledKeyword sineEntry(const std::string& k) {
  if (beginsWith(k, "sin_all")) {
    return k == "sin_all()" ? wordEntry(Category::kSine, 1, false, k)
                            : parenthesisValueEntry(Category::kSine, k, 2);
  }
  if (beginsWith(k, "sin_agent")) {
    return k == "sin_agent()" ? wordEntry(Category::kSine, 3, false, k)
                              : parenthesisValueEntry(Category::kSine, k, 4);
  }
  return defaultEntry(Category::kSine);
}

CompiledKeyword timerEntry(const std::string& k) {
  // Per beginning: the word of the equality form and its code; the number-list forms follow it.
  const char* word;
  int32_t code;
  if (beginsWith(k, "timer_agent.")) {
    word = "timer_agent.bf";
    code = 1;
  } else if (beginsWith(k, "timer_")) {
    word = "timer_agent";
    code = 4;
  } else if (beginsWith(k, "timer.")) {
    word = "timer.bf";
    code = 7;
  } else {
    word = "timer";
    code = 10;
  }
  if (k == word) return wordEntry(Category::kTimer, code, false, k);
  return numberListEntry(Category::kTimer, k, code + 1, code + 2);
}

CompiledKeyword groundEntry(const std::string& k) {
  const int32_t plain = equalsOneOf(k, {{"ground", 1}, {"ground.dx", 2}, {"ground.dz", 3}});
  if (plain >= 0) return wordEntry(Category::kGround, plain, false, k);
  if (hasAfterStart(k, ":ground")) {
    // "bone:ground": the ground under a named bone.
    const std::vector<std::string> pieces = text::splitString(":", k);
    CompiledKeyword c = defaultEntry(Category::kGround);
    if (pieces.size() < 2 || pieces[0].size() < 2) return c;
    c.subcode = 4;
    c.index = 1;
    c.argument = pieces[0];
    return c;
  }
  return wordEntry(Category::kGround, equalsOneOf(k, {{"ground.adx", 5}, {"ground.adz", 6}}), false, k);
}

CompiledKeyword geometryEntry(const std::string& k) {
  const int32_t subcode = beginsWith(k, "geo.hi:")   ? 1
                          : beginsWith(k, "geo.dx:") ? 2
                          : beginsWith(k, "geo.dz:") ? 3
                                                     : -1;
  CompiledKeyword c = defaultEntry(Category::kGeometry);
  if (subcode < 0) return c;
  const std::vector<std::string> pieces = text::splitString(":", k);
  c.subcode = subcode;
  c.index = 0;
  c.argument = pieces.size() >= 2 ? pieces[1] : std::string();
  return c;
}

CompiledKeyword scriptEntry(const std::string& k) {
  if (hasAfterStart(k, ".mel")) return namedEntry(Category::kScript, k, ".mel:", 1);
  if (hasAfterStart(k, ".py")) return namedEntry(Category::kScript, k, ".py:", 2);
  return defaultEntry(Category::kScript);
}

// The collision families that name a body or agent after their colon; false when the keyword
// holds none of their words.
bool collisionNameEntry(const std::string& k, CompiledKeyword* out) {
  static const struct {
    const char* word;
    const char* separator;
    Category category;
  } kForms[] = {
      {"riCollideAt:", "ollideAt:", Category::kRiCollideAt},
      {"riCollideBy:", "ollideBy:", Category::kRiCollideBy},
      {"riCollideAnyBy:", "ollideAnyBy:", Category::kRiCollideAnyBy},
      {"collideAt:", "ollideAt:", Category::kCollideAt},
      {"collideBy:", "ollideBy:", Category::kCollideBy},
      {"collideAnyBy:", "ollideAnyBy:", Category::kCollideAnyBy},
  };
  for (const auto& form : kForms) {
    if (contains(k, form.word)) {
      *out = namedEntry(form.category, k, form.separator);
      return true;
    }
  }
  return false;
}

// The families tried before "ground": fixed beginnings followed by user text, and the collision
// names. False when none claims the keyword.
bool userTextFamilyEntry(const std::string& k, CompiledKeyword* out) {
  if (beginsWith(k, "geo.")) {
    *out = geometryEntry(k);
  } else if (beginsWith(k, "maya.")) {
    *out = scriptEntry(k);
  } else if (collisionNameEntry(k, out)) {
  } else if (beginsWith(k, "bv:")) {
    *out = namedEntry(Category::kBrainVariable, k, "v:");
  } else if (beginsWith(k, "av:")) {
    *out = namedEntry(Category::kAgentVariable, k, "v:");
  } else if (beginsWith(k, "attr:")) {
    *out = namedEntry(Category::kAttribute, k, "tr:");
  } else {
    return false;
  }
  return true;
}

CompiledKeyword actionGroupEntry(const std::string& k) {
  return namedEntry(Category::kActionGroup, k, "tionGroup:", 0);
}

// A family claimed by its beginning. Its word is picked among `words`, by equality or by the
// first word found after the start of the keyword, unless the family has rules of its own.
struct Family {
  const char* beginning;
  Category category;
  bool wordAfterStart;
  bool indexed;
  std::vector<Word> words;
  CompiledKeyword (*rules)(const std::string&);
};

const Family* claimingFamily(const std::vector<Family>& families, const std::string& k) {
  for (const Family& f : families) {
    if (beginsWith(k, f.beginning)) return &f;
  }
  return nullptr;
}

CompiledKeyword familyEntry(const Family& f, const std::string& k) {
  if (f.rules) return f.rules(k);
  int32_t subcode = -1;
  for (const Word& w : f.words) {
    if (f.wordAfterStart ? hasAfterStart(k, w.text) : k == w.text) {
      subcode = w.code;
      break;
    }
  }
  return wordEntry(f.category, subcode, f.indexed, k);
}

constexpr bool kEquals = false;
constexpr bool kAfterStart = true;
constexpr bool kIndexed = true;

// Keywords that are whole words of their own. No family tried before them can claim any of
// them, so they are looked up first.
// clang-format off
const Word kWholeWords[] = {
    {"dynamics", 0}, {"tx", 52}, {"ty", 6}, {"tz", 7}, {"rx", 8}, {"ry", 9}, {"rz", 10},
    {"bound.in", 17}, {"spot.x", 19}, {"spot.y", 20}, {"spot.d", 21},
    {"wind.ox", 26}, {"wind.oy", 27}, {"wind.a", 28},
    {"riCollide", 36}, {"riCollideAny", 37}, {"collide", 41}, {"collideAny", 42}, {"rbdCollide", 46},
    {"hp", 47}, {"mp", 48}, {"frame", 49}, {"goFrame", 50}, {"speed", 51},
    {"translate.x", 53}, {"translate.y", 54}, {"translate.z", 55},
    {"rotate.x", 56}, {"rotate.y", 57}, {"rotate.z", 58}, {"phase", 62}, {"bomb.in", 68},
};

const std::vector<Family>& familiesBeforeGround() {
  static const std::vector<Family> families = {
      {"sound", Category::kSound, kEquals, false,
       {{"sound.d", 1}, {"sound.x", 2}, {"sound.y", 3}, {"sound.ox", 4}, {"sound.oy", 5}, {"sound.f", 6},
        {"sound.self.f", 7}, {"sound.spx", 8}, {"sound.spy", 9}, {"sound.spz", 10}}, nullptr},
      {"vision", Category::kVision, kEquals, false,
       {{"vision.x", 1}, {"vision.y", 2}, {"vision.z", 3}, {"vision.h", 4}}, nullptr},
      {"road[", Category::kRoadIndexed, kAfterStart, kIndexed, {{".x", 1}, {".ox", 2}, {".flow", 3}}, nullptr},
      {"road.", Category::kRoad, kEquals, false, {{"road.flow", 1}, {"road.x", 2}, {"road.ox", 3}}, nullptr},
      {"path[", Category::kPathIndexed, kAfterStart, kIndexed, {{".ox", 1}, {".oy", 2}}, nullptr},
      {"path.", Category::kPath, kEquals, false, {{"path.ox", 1}, {"path.oy", 2}}, nullptr},
      {"rroad[", Category::kReverseRoadIndexed, kAfterStart, kIndexed, {{".x", 1}, {".ox", 2}, {".flow", 3}},
       nullptr},
      {"rroad.", Category::kReverseRoad, kEquals, false, {{"rroad.flow", 1}, {"rroad.x", 2}, {"rroad.ox", 3}},
       nullptr},
      {"lean.", Category::kLean, kAfterStart, false, {{".x", 1}, {".y", 2}, {".z", 3}}, nullptr},
      {"actionGroup", Category::kActionGroup, kEquals, false, {}, actionGroupEntry},
      {"traffic.", Category::kTraffic, kAfterStart, false, {{".x", 1}, {".ox", 2}, {".green", 3}, {".enter", 4}},
       nullptr},
      {"traffic[", Category::kTrafficIndexed, kAfterStart, kIndexed,
       {{".x", 1}, {".ox", 2}, {".green", 3}, {".enter", 4}}, nullptr},
  };
  return families;
}

const std::vector<Family>& familiesAfterGround() {
  static const std::vector<Family> families = {
      {"bound[", Category::kBoundIndexed, kAfterStart, kIndexed, {{".in", 1}}, nullptr},
      {"spot[", Category::kSpotIndexed, kAfterStart, kIndexed, {{".x", 1}, {".y", 2}, {".d", 3}}, nullptr},
      {"zone[", Category::kZoneIndexed, kAfterStart, kIndexed,
       {{".x", 1}, {".y", 2}, {".in", 3}, {".hi", 4}, {".d3d", 5}, {".d2d", 6}, {".d", 6}}, nullptr},
      {"zone.", Category::kZone, kEquals, false,
       {{"zone.x", 1}, {"zone.y", 2}, {"zone.in", 3}, {"zone.hi", 4}, {"zone.d2d", 5}, {"zone.d", 5},
        {"zone.d3d", 6}}, nullptr},
      {"master.", Category::kMaster, kEquals, false, {{"master.x", 1}, {"master.d", 2}, {"master.y", 3}}, nullptr},
      {"ftp.", Category::kFormationTarget, kEquals, false, {{"ftp.x", 1}, {"ftp.d", 2}, {"ftp.y", 3}}, nullptr},
      {"field", Category::kField, kEquals, false, {{"field.ox", 1}, {"field.oy", 2}, {"field.a", 3}}, nullptr},
      {"fluid", Category::kFluid, kEquals, false, {{"fluid.ox", 1}, {"fluid.oy", 2}, {"fluid.a", 3}}, nullptr},
      {"noise", Category::kNoise, kEquals, false, {}, noiseEntry},
      {"sin_", Category::kSine, kEquals, false, {}, sineEntry},
      {"timer", Category::kTimer, kEquals, false, {}, timerEntry},
      {"id.", Category::kId, kEquals, false, {{"id.agent", 1}, {"id.type", 2}, {"id.place", 3}, {"id.inPlace", 4}},
       nullptr},
  };
  return families;
}
// clang-format on

}  // namespace

CompiledKeyword classifyKeyword(const std::string& k) {
  for (const Word& w : kWholeWords) {
    if (k == w.text) return defaultEntry(static_cast<Category>(w.code));
  }
  if (const Family* f = claimingFamily(familiesBeforeGround(), k)) return familyEntry(*f, k);
  CompiledKeyword named;
  if (userTextFamilyEntry(k, &named)) return named;
  if (contains(k, "ground")) return groundEntry(k);
  if (const Family* f = claimingFamily(familiesAfterGround(), k)) return familyEntry(*f, k);
  CompiledKeyword text;
  text.category = Category::kText;
  text.subcode = 1;
  text.index = 0;
  text.argument = k;
  return text;
}

void appendCompiledInput(CompiledDecisionData* record, int32_t subcode, int32_t index, float numberA,
                         float numberB, const std::string& argument) {
  record->inputSubcode.push_back(subcode);
  record->inputIndex.push_back(index);
  record->inputNumberA.push_back(numberA);
  record->inputNumberB.push_back(numberB);
  record->inputArgument.push_back(argument);
}

void compileInputKeyword(const std::string& keyword, CompiledDecisionData* record, uint8_t* unknownTextFlag) {
  const CompiledKeyword c = classifyKeyword(keyword);
  record->inputCategory.push_back(static_cast<int32_t>(c.category));
  appendCompiledInput(record, c.subcode, c.index, c.numberA, c.numberB, c.argument);
  if (c.category == SensorCategory::kText) *unknownTextFlag = 1;
}

bool isAngularInput(const std::string& k) {
  for (const char* word : {"sound.x", "sound.y", "vision.x", "vision.y", "road.flow", "ground.adx",
                           "ground.adz", "spot.x", "spot.y", "zone.x", "zone.y"}) {
    if (k == word) return true;
  }
  for (const char* part : {".ox", ".oy", ".dx", ".dz"}) {
    if (hasAfterStart(k, part)) return true;
  }
  if (beginsWith(k, "road[") && !contains(k, ".x")) return true;
  if (beginsWith(k, "master.") && k != "master.d") return true;
  if (beginsWith(k, "ftp.") && k != "ftp.d") return true;
  if ((beginsWith(k, "spot[") || beginsWith(k, "zone[")) &&
      (hasAfterStart(k, ".x") || hasAfterStart(k, ".y"))) {
    return true;
  }
  return false;
}

bool isRateOutput(const std::string& word) {
  for (const char* rate : {"tx", "ty", "tz", "rx", "ry", "rz", "hp", "mp"}) {
    if (word == rate) return true;
  }
  return false;
}

}  // namespace throng
