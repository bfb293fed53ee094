#include "perception/GatherFamilies.h"

#include "perception/SensorKeyword.h"

#include <algorithm>

namespace throng {

namespace {

using Category = SensorCategory;

GatherInput family(int number, const std::string& kept = std::string(), int scriptKind = kMelScript) {
  GatherInput in;
  in.family = number;
  in.kept = kept;
  in.scriptKind = scriptKind;
  return in;
}

// The name of a named keyword; empty for the family's default entry (no name after the word).
std::string keptName(const CompiledKeyword& c) {
  return c.subcode < 0 ? std::string() : c.argument;
}

void addOnce(std::vector<std::string>* names, const std::string& name) {
  if (name.empty()) return;
  if (std::find(names->begin(), names->end(), name) == names->end()) names->push_back(name);
}

}  // namespace

GatherInput classifyGatherInput(const std::string& input) {
  const CompiledKeyword c = classifyKeyword(input);
  switch (c.category) {
    case Category::kGround:
      return c.subcode == 4 ? family(kGatherGroundBone, c.argument) : GatherInput();
    case Category::kBrainVariable:
      return family(kGatherBrainVariable, keptName(c));
    case Category::kAgentVariable:
      return family(kGatherAgentVariable, keptName(c));
    case Category::kAttribute:
      return family(kGatherBoneAttribute, keptName(c));
    case Category::kFormationTarget:
      return family(kGatherFormationTarget);
    case Category::kTx:
    case Category::kTy:
    case Category::kTz:
      return family(kGatherVelocity);
    case Category::kRx:
    case Category::kRy:
    case Category::kRz:
      return family(kGatherRotationRate);
    case Category::kRbdCollide:
      return family(kGatherRbdCollide);
    case Category::kHp:
      return family(kGatherHp);
    case Category::kMp:
      return family(kGatherMp);
    case Category::kNoise:
      return c.subcode == 3 || c.subcode == 4 ? family(kGatherNoise) : GatherInput();
    case Category::kActionGroup:
      return c.subcode == 0 ? family(kGatherActionGroup) : GatherInput();
    case Category::kTraffic:
      // Only the exact words are gathered; the dispatch reads the same lists for them.
      if (input == "traffic.x") return family(kGatherTrafficX);
      if (input == "traffic.ox") return family(kGatherTrafficOX);
      if (input == "traffic.green") return family(kGatherTrafficGreen);
      if (input == "traffic.enter") return family(kGatherTrafficEnter);
      return GatherInput();
    case Category::kRiCollide:
    case Category::kRiCollideAny:
      return family(kGatherRiCollideAny);
    case Category::kRiCollideAt:
      return family(kGatherRiCollideAt, keptName(c));
    case Category::kRiCollideBy:
      return family(kGatherRiCollideBy, keptName(c));
    case Category::kCollide:
    case Category::kCollideAny:
      return family(kGatherCollideAny);
    case Category::kCollideAt:
      return family(kGatherCollideAt, keptName(c));
    case Category::kCollideBy:
      return family(kGatherCollideBy, keptName(c));
    case Category::kId:
      return c.subcode >= 1 && c.subcode <= 4 ? family(kGatherAgentId + c.subcode - 1) : GatherInput();
    case Category::kMaster:
      return family(kGatherMaster);
    case Category::kSpeed:
      return family(kGatherSpeed);
    case Category::kScript:
      if (c.subcode == 1) return family(kGatherScript, c.argument, kMelScript);
      if (c.subcode == 2) return family(kGatherScript, c.argument, kPythonScript);
      return GatherInput();
    case Category::kPhase:
      return family(kGatherPhase);
    case Category::kSound:
      return c.subcode >= 8 && c.subcode <= 10 ? family(kGatherSoundVelocity) : GatherInput();
    default:
      return GatherInput();
  }
}

void GatherPlan::raise(size_t type, int family) {
  step_[family] = true;
  types_[type].families[family] = true;
}

void GatherPlan::addInput(size_t type, const std::string& input) {
  if (type >= types_.size()) return;
  const GatherInput in = classifyGatherInput(input);
  if (in.family == kNoGatherFamily) return;
  if (in.family == kGatherSoundVelocity) {
    // Listeners compare themselves with every neighbour, whatever its type.
    step_[in.family] = true;
    return;
  }
  raise(type, in.family);
  GatherTypePlan& t = types_[type];
  switch (in.family) {
    case kGatherGroundBone:
      addOnce(&t.groundBones, in.kept);
      break;
    case kGatherRiCollideAt:
      addOnce(&t.riCollideAtNames, in.kept);
      break;
    case kGatherRiCollideBy:
      addOnce(&t.riCollideByNames, in.kept);
      break;
    case kGatherCollideAt:
      addOnce(&t.collideAtNames, in.kept);
      break;
    case kGatherCollideBy:
      addOnce(&t.collideByNames, in.kept);
      break;
    case kGatherBrainVariable:
      addOnce(&t.brainVariables, in.kept);
      break;
    case kGatherAgentVariable:
      addOnce(&t.agentVariables, in.kept);
      break;
    case kGatherBoneAttribute:
      addOnce(&t.boneAttributes, in.kept);
      break;
    case kGatherNoise:
      t.noiseFactor = 1.0f;
      break;
    case kGatherScript:
      if (!in.kept.empty() && std::find(t.scripts.begin(), t.scripts.end(), in.kept) == t.scripts.end()) {
        t.scripts.push_back(in.kept);
        t.scriptKinds.push_back(in.scriptKind);
      }
      break;
    default:
      break;
  }
}

void GatherPlan::addActionNameInput(size_t type) {
  if (type < types_.size()) raise(type, kGatherActionName);
}

bool GatherPlan::typeRaised(long type, int family) const {
  return type >= 0 && static_cast<size_t>(type) < types_.size() && family >= 0 && family < kGatherFamilyCount &&
         types_[static_cast<size_t>(type)].families[family];
}

bool GatherPlan::anyRaised() const {
  return std::find(step_.begin(), step_.end(), true) != step_.end();
}

}  // namespace throng
