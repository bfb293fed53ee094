#pragma once
/// The grammar of decision output words: short texts that users type into decision nodes ("tx",
/// "hp.set", "bv:fear", "spine:dynamics.active", "Head:aimX(50)->target", "maya.mel:…"). This
/// file reads a word into what it asks for; the output phase of the solver step (OutputApplication.h,
/// ActionOutputs.h, OutputInterpreter.h) carries it out on an agent. Host-free, so that the words
/// can be fuzzed and tested without a scene.
///
/// Three text tests are used, each on the whole word:
///   equal   the word is the text;
///   begins  the text stands at position 0;
///   inside  the first occurrence of the text is at position 1 or later (a word that only begins
///           with the text does not pass).
/// Words are cut into pieces with text::splitString, which cuts only at separators found after the
/// first character of what is left. A rule that needs a piece that the word lacks does nothing.

#include <string>
#include <vector>

namespace throng {

bool wordEquals(const std::string& word, const char* text);
/// Whether `word` begins with `text`; inline, so that a literal's length and comparison fold into
/// the caller (the output phase asks it of every word of every agent).
inline bool wordBegins(const std::string& word, const char* text) {
  const size_t n = std::char_traits<char>::length(text);
  return word.size() >= n && std::char_traits<char>::compare(word.data(), text, n) == 0;
}
bool wordInside(const std::string& word, const char* text);
/// Piece `n` of the word split at `separator`; false (and `piece` untouched) when there is none.
bool wordPiece(const std::string& word, const char* separator, size_t n, std::string* piece);

// ---- The output command interpreter's words ----

/// What a word handed to the output command interpreter asks for, in the order the interpreter
/// tests them. kNone: the interpreter ignores the word.
enum class OutputCommandKind {
  kNone,
  kSoundFreq,   ///< "sound.f": applied even to a dynamic agent
  kColor,       ///< "color": likewise
  kSoundRange,  ///< "sound.a": likewise
  kTranslate,   ///< "tx" "ty" "tz": channel 0 to 2
  kRotate,      ///< "rx" "ry" "rz": channel 3 to 5
  kHp,
  kHpSet,
  kMp,
  kMpSet,
  kVariable,     ///< "bv:" + name
  kUvPin,        ///< "uvpin:" + mesh name ("uvpin:0" is kNone)
  kVariableSet,  ///< "bv.set:" + name
  kLimitTrace,   ///< a word with ":limit." inside and a piece after its first ":"
  kMuteVision,
  kMuteSound,
  kTell,           ///< begins "tell": channel
  kHear,           ///< begins "hear": channel
  kScript,         ///< begins "maya."
  kDynamics,       ///< "dynamics.active"
  kDynamicsForce,  ///< "dynamics.active.force"
  kBodyDynamics,   ///< "bodyDynamics.active"
  kBoneDynamics,   ///< bone + ":dynamics.active"
  kBoneDetach,     ///< bone + ":dynamics.detach"
  kUnparent,       ///< "parent:0"
  kReparent,       ///< "parent:" + target name
  kBoneRotate,     ///< bone + ":rx" ":ry" ":rz": channel 3 to 5
  kBoneTranslate,  ///< bone + ":tx" ":ty" ":tz": channel 0 to 2
  kIkOffset,       ///< bone + ":ik." … "xOffset" "yOffset" "zOffset": component 0 to 2
  kIkStep,         ///< bone + ":ik." … "tx" "ty" "tz": component 0 to 2
  kAgentScale,     ///< "agentScale"
  kMorph,          ///< "morph": the agent's joint diagnostic
};

struct OutputCommand {
  OutputCommandKind kind = OutputCommandKind::kNone;
  int channel = 0;   ///< transform or bone channel, IK component, or tell and hear channel
  std::string name;  ///< bone, variable or target name
};

/// Reads a word as the output command interpreter does. A "parent:" word is recognised before the
/// bone channel words, so that a target whose name holds ":r" or ":t" ("parent:rock") is reached.
OutputCommand parseOutputCommand(const std::string& word);

/// True for a word whose output reads and writes no agent's bones and runs no script: an action
/// or story word, a word the interpreter ignores, and the transform, sound, colour, vital,
/// variable and mute words. While a step's words all pass, its poses may set the bones later.
bool wordLeavesBonesAlone(const std::string& word);

/// The channel of a "tell" or "hear" word: -1 without a ":" after the first character; otherwise
/// the integer that piece 1 of the split at ":" starts with, as a 16-bit number, -1 when that is
/// below -1 or when the piece starts with no number ("tell:abc"). False for a word with nothing
/// after its ":" ("tell:"), which does nothing.
bool parseTellChannel(const std::string& word, int* channel);

// ---- Script words ----

enum class ScriptLanguage { kNone, kMel, kPython };

/// A "maya." output word: one text run when the value is above 0.5, or (with "??") one of two texts
/// chosen by the value.
struct ScriptWord {
  ScriptLanguage language = ScriptLanguage::kNone;  ///< kNone: the word runs nothing
  bool twoTexts = false;
  bool substitute = false;  ///< the one-text Python form with a "$": "${…}" parts replaced first
  std::string text;         ///< run when the value is above 0.5
  std::string otherText;    ///< two-text form: run when the value is not above 0.5
};
ScriptWord parseScriptWord(const std::string& word);
/// The text a script word runs for `value`; false when it runs nothing.
bool scriptTextFor(const ScriptWord& script, float value, std::string* text);

// ---- "attr:" words ----

/// An "attr:" word: the bone custom data item it names ("bone.item"), and for the scripted form
/// ("attr:bone.item=maya.py:…") the Python text whose number is stored instead of the value.
struct AttributeWord {
  bool valid = false;
  bool scripted = false;
  std::string item;
  std::string pythonText;
};
AttributeWord parseAttributeWord(const std::string& word);

// ---- Words the output application keeps for itself ----

/// A "master.follow" word: the master's bone (empty: the master itself) and six offsets
/// (translate x y z, rotate x y z).
struct MasterFollowWord {
  bool valid = false;
  std::string boneName;
  float offsets[6] = {0, 0, 0, 0, 0, 0};
};
MasterFollowWord parseMasterFollowWord(const std::string& word);

/// An aim word "Bone:aimXZ(50)->target": weight 0.5 from "(50)", aim axis, second axis and planar
/// flag from the letters (axes 0 x, 1 y, 2 z).
struct AimWord {
  bool valid = false;
  std::string boneName;
  std::string targetName;
  float weight = 1.0f;
  int aimAxis = 1;
  int secondAxis = 2;
  int planar = 1;
};
AimWord parseAimWord(const std::string& word);

// ---- Action words ----

/// What an action word asks for, in the order the action outputs test them.
enum class ActionWordKind {
  kOther,             ///< not one of the forms below: an action name, a "story:" word or no action word
  kAim,               ///< holds "->" and "3d->", "2d->" or ")->": an aim word, not an action word
  kBlendGroup,        ///< ">blendGroup:" + group: blend every member
  kBlend,             ///< "…->" + action: blend the action
  kGlobalRate,        ///< "*…:rate": a rate for every action
  kActionRate,        ///< action + ":rate"
  kShellGroup,        ///< "actionGroup:" or "actionGroupRand:" + group: a member drawn each frame
  kShellGroupSelect,  ///< "actionGroupSelect:" + group: the same member every frame
  kShellGroupRate,    ///< "actionGroupRate:" + group: a rate for every member
  kStory,             ///< "story:" + story
};
struct ActionWord {
  ActionWordKind kind = ActionWordKind::kOther;
  std::string name;      ///< the action, group or story named; empty when the word names none
  bool hasName = false;  ///< the piece that holds the name exists
};
/// Reads an action word of the full grammar (`direct` off) or of the simple transitions (`direct`
/// on: only rates and stories are forms; "->" and group words are kOther there).
ActionWord parseActionWord(const std::string& word, bool direct);

}  // namespace throng
