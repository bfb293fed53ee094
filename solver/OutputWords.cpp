/*
 * Turns output words into small records of what they ask for, without touching a scene. The
 * parsers combine text tests on the whole word with wordPiece, which picks one piece of a split
 * word. In parseOutputCommand and parseActionWord the first form that matches decides, even if the
 * name it needs is then missing. wordLeavesBonesAlone puts both parsers together to tell whether a
 * word may affect bones. Nothing but constant tables outlives a call, so calls may come in any
 * order.
 */
#include "solver/OutputWords.h"

#include "core/Text.h"

#include <cstdint>
#include <cstring>

namespace throng {

bool wordEquals(const std::string& word, const char* text) {
  return word == text;
}

bool wordInside(const std::string& word, const char* text) {
  const size_t at = word.find(text);
  // npos is the largest size_t and would pass the position test alone, so it is ruled out first.
  return at != std::string::npos && at > 0;
}

bool wordPiece(const std::string& word, const char* separator, size_t n, std::string* piece) {
  const std::vector<std::string> pieces = text::splitString(separator, word);
  if (n >= pieces.size()) return false;
  *piece = pieces[n];
  return true;
}

namespace {

using Kind = OutputCommandKind;

OutputCommand command(Kind kind, int channel = 0, std::string name = std::string()) {
  OutputCommand c;
  c.kind = kind;
  c.channel = channel;
  c.name = std::move(name);
  return c;
}

// A word that names something in piece `n` of its split: that command, or nothing without it.
OutputCommand namedCommand(Kind kind, const std::string& word, const char* separator, size_t n,
                           int channel = 0) {
  std::string name;
  // A missing piece gives the default command, kNone, which the interpreter ignores.
  if (!wordPiece(word, separator, n, &name)) return OutputCommand();
  return command(kind, channel, name);
}

// The position in `texts` of the first text found inside the word; -1 when none is.
int firstInside(const std::string& word, const char* const* texts, int count) {
  for (int i = 0; i < count; ++i) {
    if (wordInside(word, texts[i])) return i;
  }
  return -1;
}

// The bone channel words: bone name before `marker`, the channel from the first of `suffixes`
// (in the interpreter's order) with its channel numbers.
OutputCommand boneChannel(Kind kind, const std::string& word, const char* marker,
                          const char* const suffixes[3], const int channels[3]) {
  // The suffix is sought in the whole word, the name cut at the shorter marker: "spine:ry" finds
  // ":ry" at k = 0, which gives channels[0] = 4 and the name "spine".
  const int k = firstInside(word, suffixes, 3);
  if (k < 0) return OutputCommand();
  return namedCommand(kind, word, marker, 0, channels[k]);
}

}  // namespace

// Exact words are compared whole, so "hp" and "hp.set" cannot be confused. The prefix and inside
// tests can overlap, and there the order decides.
OutputCommand parseOutputCommand(const std::string& word) {
  if (word == "sound.f") return command(Kind::kSoundFreq);
  if (word == "color") return command(Kind::kColor);
  if (word == "sound.a") return command(Kind::kSoundRange);

  static const char* const kTransforms[6] = {"tx", "ty", "tz", "rx", "ry", "rz"};
  for (int i = 0; i < 6; ++i) {
    // The index is the channel: "ry" is i = 4, a rotation that moveAgent puts on axis 4 % 3 = 1.
    if (word == kTransforms[i]) return command(i < 3 ? Kind::kTranslate : Kind::kRotate, i);
  }
  if (word == "hp") return command(Kind::kHp);
  if (word == "hp.set") return command(Kind::kHpSet);
  if (word == "mp") return command(Kind::kMp);
  if (word == "mp.set") return command(Kind::kMpSet);

  if (wordBegins(word, "bv:")) return namedCommand(Kind::kVariable, word, ":", 1);
  if (wordBegins(word, "uvpin:")) {
    if (word == "uvpin:0") return OutputCommand();
    // Cut at "pin:" rather than ":", so a name with colons stays whole: "uvpin:ns:mesh" gives
    // "ns:mesh".
    return namedCommand(Kind::kUvPin, word, "pin:", 1);
  }
  if (wordBegins(word, "bv.set:")) return namedCommand(Kind::kVariableSet, word, ":", 1);
  if (wordInside(word, ":limit.")) {
    std::string piece;
    // The piece is only tested for, not kept: the interpreter prints the value alone.
    return wordPiece(word, ":", 1, &piece) ? command(Kind::kLimitTrace) : OutputCommand();
  }
  if (word == "vision.mute") return command(Kind::kMuteVision);
  if (word == "sound.mute") return command(Kind::kMuteSound);
  if (wordBegins(word, "tell") || wordBegins(word, "hear")) {
    int channel = -1;
    if (!parseTellChannel(word, &channel)) return OutputCommand();
    return command(wordBegins(word, "tell") ? Kind::kTell : Kind::kHear, channel);
  }
  // Ahead of the bone tests, since script text may hold ":r" or ":t", as "maya.mel:rotate" does.
  // The command carries no text; runScriptOutput gets the word itself.
  if (wordBegins(word, "maya.")) return command(Kind::kScript);

  if (word == "dynamics.active") return command(Kind::kDynamics);
  if (word == "dynamics.active.force") return command(Kind::kDynamicsForce);
  if (word == "bodyDynamics.active") return command(Kind::kBodyDynamics);
  // An inside test lets text follow: "spine:dynamics.active.force" is kBoneDynamics for "spine"
  // too.
  if (wordInside(word, ":dynamics.active"))
    return namedCommand(Kind::kBoneDynamics, word, ":dynamics.active", 0);
  if (wordInside(word, ":dynamics.detach"))
    return namedCommand(Kind::kBoneDetach, word, ":dynamics.detach", 0);

  // Before the bone channels, which would take any target name starting with r or t.
  if (wordBegins(word, "parent:")) {
    if (word == "parent:0") return command(Kind::kUnparent);
    // "parent:ns:rock" splits at "ent:" into "par" and "ns:rock"; a cut at ":" would keep only
    // "ns".
    return namedCommand(Kind::kReparent, word, "ent:", 1);
  }

  // A word with ":r" inside ends here whether or not a suffix fits; without one, as in "walk:run",
  // it is kNone.
  if (wordInside(word, ":r")) {
    static const char* const kSuffixes[3] = {":ry", ":rx", ":rz"};
    static const int kChannels[3] = {4, 3, 5};
    return boneChannel(Kind::kBoneRotate, word, ":r", kSuffixes, kChannels);
  }
  if (wordInside(word, ":t")) {
    static const char* const kSuffixes[3] = {":tx", ":ty", ":tz"};
    static const int kChannels[3] = {0, 1, 2};
    return boneChannel(Kind::kBoneTranslate, word, ":t", kSuffixes, kChannels);
  }
  if (wordInside(word, ":ik.")) {
    static const char* const kOffsets[3] = {"xOffset", "yOffset", "zOffset"};
    static const char* const kSteps[3] = {"tx", "ty", "tz"};
    // Offsets are tried before steps, and k is the component in either table: "foot:ik.yOffset"
    // gives kIkOffset with 1, "foot:ik.tz" gives kIkStep with 2.
    int k = firstInside(word, kOffsets, 3);
    if (k >= 0) return namedCommand(Kind::kIkOffset, word, ":ik", 0, k);
    k = firstInside(word, kSteps, 3);
    if (k >= 0) return namedCommand(Kind::kIkStep, word, ":ik", 0, k);
    return OutputCommand();
  }
  if (word == "agentScale") return command(Kind::kAgentScale);
  if (word == "morph") return command(Kind::kMorph);
  return OutputCommand();
}

bool wordLeavesBonesAlone(const std::string& word) {
  // The words the output application keeps for its own appliers, before the interpreter sees them.
  if (wordInside(word, ":aim") || wordBegins(word, "uvpin:") || wordBegins(word, "follow_p") ||
      wordBegins(word, "ftp.follow") || wordBegins(word, "master.follow") || wordBegins(word, "attr:"))
    return false;
  // Rate words are the action outputs' under either transition mode: the interpreter never sees them.
  const ActionWordKind action = parseActionWord(word, true).kind;
  // Asked before parseOutputCommand, which would take "spine:rx:rate" for a bone rotation.
  if (action == ActionWordKind::kGlobalRate || action == ActionWordKind::kActionRate) return true;
  // Kinds not listed count as touching bones, so a kind added later gets the cautious answer until
  // it is listed here.
  switch (parseOutputCommand(word).kind) {
    case OutputCommandKind::kNone:
    case OutputCommandKind::kSoundFreq:
    case OutputCommandKind::kColor:
    case OutputCommandKind::kSoundRange:
    case OutputCommandKind::kTranslate:
    case OutputCommandKind::kRotate:
    case OutputCommandKind::kHp:
    case OutputCommandKind::kHpSet:
    case OutputCommandKind::kMp:
    case OutputCommandKind::kMpSet:
    case OutputCommandKind::kVariable:
    case OutputCommandKind::kVariableSet:
    case OutputCommandKind::kMuteVision:
    case OutputCommandKind::kMuteSound:
      return true;
    default:
      return false;
  }
}

// The low 16 bits are taken before the lower bound applies: "tell:5" gives 5, "tell:70000" gives
// 4464, and "tell:40000" turns into -25536 and so -1.
bool parseTellChannel(const std::string& word, int* channel) {
  const size_t colon = word.find(':');
  if (colon == std::string::npos || colon == 0) {
    *channel = -1;
    return true;
  }
  std::string piece;
  if (!wordPiece(word, ":", 1, &piece)) return false;
  if (!text::startsWithInteger(piece)) {
    *channel = -1;
    return true;
  }
  // Kept as the agent keeps it: a 16-bit channel.
  const int16_t value =
      static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(text::parseInt(piece))));
  *channel = value < -1 ? -1 : value;
  return true;
}

// ---- Scripts ----

namespace {

// Writes the outputs only when the split gives exactly two pieces, so a failed call leaves the
// caller's record as it was.
bool twoPieces(const std::string& text, const char* separator, std::string* first, std::string* second) {
  const std::vector<std::string> pieces = text::splitString(separator, text);
  if (pieces.size() != 2) return false;
  *first = pieces[0];
  *second = pieces[1];
  return true;
}

}  // namespace

ScriptWord parseScriptWord(const std::string& word) {
  ScriptWord script;
  const bool mel = wordInside(word, ".mel");
  if (!mel && !wordInside(word, ".py")) return script;
  const ScriptLanguage language = mel ? ScriptLanguage::kMel : ScriptLanguage::kPython;
  std::string body;
  if (!wordPiece(word, mel ? ".mel:" : ".py:", 1, &body)) return script;
  if (word.find("??") == std::string::npos) {
    script.language = language;
    script.text = body;
    // Left off for MEL, where "$" marks the script's own variables.
    script.substitute = !mel && body.find('$') != std::string::npos;
    return script;
  }
  if (!twoPieces(body, "??", &script.text, &script.otherText)) return script;
  script.language = language;
  script.twoTexts = true;
  return script;
}

bool scriptTextFor(const ScriptWord& script, float value, std::string* text) {
  if (script.language == ScriptLanguage::kNone) return false;
  if (value > 0.5f) {
    *text = script.text;
    return true;
  }
  if (!script.twoTexts) return false;
  *text = script.otherText;
  return true;
}

// ---- "attr:" ----

AttributeWord parseAttributeWord(const std::string& word) {
  AttributeWord attribute;
  // The search starts at position 1 to agree with the split, which does not cut at a first
  // character.
  if (word.find('=', 1) == std::string::npos) {
    attribute.valid = wordPiece(word, ":", 1, &attribute.item);
    return attribute;
  }
  // Set before the pieces are checked, so a word can be scripted and still not valid; test valid
  // first.
  attribute.scripted = true;
  std::string left, right;
  // "attr:bone.item=maya.py:f()" gives left "attr:bone.item" and right "maya.py:f()"; the cuts
  // below take "bone.item" and "f()" from them.
  if (!wordPiece(word, "=", 0, &left) || !wordPiece(word, "=", 1, &right)) return attribute;
  // For "attr:" + name the cut falls on the "tr:" inside "attr:"; the text needs something before
  // its "py:" ("maya.py:").
  attribute.valid =
      wordPiece(left, "tr:", 1, &attribute.item) && wordPiece(right, "py:", 1, &attribute.pythonText);
  return attribute;
}

// ---- "master.follow" ----

MasterFollowWord parseMasterFollowWord(const std::string& word) {
  MasterFollowWord master;
  // "master.follow:hips(1,2,3,0,90,0)" gives the inner text "hips(1,2,3,0,90,0)", then the bone
  // "hips" and the list "1,2,3,0,90,0".
  if (wordInside(word, "(")) {
    std::string inner;
    if (!wordPiece(word, ":", 1, &inner)) return master;
    const std::vector<std::string> around = text::splitString("(", inner);
    master.boneName = around.empty() ? std::string() : around[0];
    std::string list;
    if (around.size() > 1 && wordPiece(around[1], ")", 0, &list)) {
      const std::vector<std::string> numbers = text::splitString(",", list);
      // With any other count the offsets stay zero, and the word is still valid.
      if (numbers.size() == 6) {
        for (size_t i = 0; i < 6; ++i) master.offsets[i] = text::parseFloat(numbers[i]);
      }
    }
    master.valid = true;
    return master;
  }
  if (word == "master.follow") {
    master.valid = true;
    return master;
  }
  if (wordInside(word, ":")) master.valid = wordPiece(word, ":", 1, &master.boneName);
  return master;
}

// ---- Aim ----

AimWord parseAimWord(const std::string& word) {
  AimWord aim;
  std::string spec;
  {
    const std::vector<std::string> pieces = text::splitString(":", word);
    // Exactly two pieces are required, so a further colon inside either name makes the word
    // invalid. A failure below can leave boneName filled; only valid tells success.
    if (pieces.size() != 2) return aim;
    aim.boneName = pieces[0];
    if (!twoPieces(pieces[1], "->", &spec, &aim.targetName)) return aim;
  }
  // A "2d->" or "3d->" word keeps the full weight; its brackets are not read.
  if (!wordInside(word, "d->")) {
    const std::vector<std::string> open = text::splitString("(", spec);
    if (open.size() == 2) {
      const std::vector<std::string> close = text::splitString(")", open[1]);
      // A percentage: "(50)" weighs 0.5. Text that is no number leaves the full weight.
      if (close.size() == 1 && text::startsWithInteger(close[0]))
        aim.weight = static_cast<float>(text::parseInt(close[0])) / 100.0f;
    }
  }
  // "(150)" reads as 1.5 and is held at 1.
  if (aim.weight > 1.0f) aim.weight = 1.0f;
  if (aim.weight < -1.0f) aim.weight = -1.0f;
  // Each aim axis has a default second axis that a second letter replaces: "aimX" pairs x with y,
  // "aimXZ" pairs x with z.
  if (wordInside(word, "aimX")) {
    aim.aimAxis = 0;
    aim.secondAxis = wordInside(word, "aimXZ") ? 2 : 1;
  } else if (wordInside(word, "aimZ")) {
    aim.aimAxis = 2;
    aim.secondAxis = wordInside(word, "aimZX") ? 0 : 1;
  } else {
    // Also taken by a word that names no axis: aim y, second z.
    aim.aimAxis = 1;
    aim.secondAxis = wordInside(word, "aimYX") ? 0 : 2;
  }
  aim.planar = wordInside(word, "3d") ? 0 : 1;
  aim.valid = true;
  return aim;
}

// ---- Actions ----

namespace {

ActionWord actionWord(ActionWordKind kind) {
  ActionWord a;
  a.kind = kind;
  return a;
}

// Unlike namedCommand, this keeps the kind when the piece is missing and reports the lack through
// hasName.
ActionWord namedActionWord(ActionWordKind kind, const std::string& word, const char* separator, size_t n) {
  ActionWord a = actionWord(kind);
  a.hasName = wordPiece(word, separator, n, &a.name);
  return a;
}

// Takes the last piece, so a chain such as "a->b->c" cut at ">" names "c".
ActionWord lastPieceWord(ActionWordKind kind, const std::string& word, const char* separator) {
  ActionWord a = actionWord(kind);
  const std::vector<std::string> pieces = text::splitString(separator, word);
  if (!pieces.empty()) {
    a.name = pieces.back();
    a.hasName = true;
  }
  return a;
}

ActionWord rateWord(const std::string& word) {
  if (wordBegins(word, "*")) return actionWord(ActionWordKind::kGlobalRate);
  return namedActionWord(ActionWordKind::kActionRate, word, ":", 0);
}

}  // namespace

// The mode changes how one word reads: "walk->run:rate" is a rate for "walk->run" with direct on,
// but a blend to "run:rate" with it off, where "->" is tested first.
ActionWord parseActionWord(const std::string& word, bool direct) {
  if (direct) {
    if (wordInside(word, ":rate")) return rateWord(word);
    if (wordBegins(word, "story:")) return namedActionWord(ActionWordKind::kStory, word, ":", 1);
    return ActionWord();
  }
  if (wordInside(word, "->")) {
    if (wordInside(word, "3d->") || wordInside(word, "2d->") || wordInside(word, ")->"))
      return actionWord(ActionWordKind::kAim);
    // Before the plain blend, which would read "walk->blendGroup:crowd" as an action called
    // "blendGroup:crowd".
    if (wordInside(word, ">blendGroup:")) return lastPieceWord(ActionWordKind::kBlendGroup, word, ":");
    return lastPieceWord(ActionWordKind::kBlend, word, ">");
  }
  if (wordInside(word, ":rate")) return rateWord(word);
  // The colon in each prefix keeps "actionGroup:" from matching the Select and Rate words below.
  if (wordBegins(word, "actionGroup:") || wordBegins(word, "actionGroupRand:"))
    return namedActionWord(ActionWordKind::kShellGroup, word, ":", 1);
  if (wordBegins(word, "actionGroupSelect:"))
    return namedActionWord(ActionWordKind::kShellGroupSelect, word, ":", 1);
  if (wordBegins(word, "actionGroupRate:"))
    return namedActionWord(ActionWordKind::kShellGroupRate, word, ":", 1);
  if (wordBegins(word, "story:")) return namedActionWord(ActionWordKind::kStory, word, ":", 1);
  return ActionWord();
}

}  // namespace throng
