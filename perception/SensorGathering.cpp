#include "perception/SensorGathering.h"

#include "agent/SimulationContext.h"
#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"
#include "motion/SceneActionTables.h"
#include "perception/CrossroadSensing.h"
#include "perception/DecisionScene.h"
#include "perception/SensorGeometry.h"
#include "perception/SensorRequests.h"
#include "perception/TextSensors.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>

#include <limits>

namespace throng {

namespace {

constexpr unsigned int kNoLimit = std::numeric_limits<unsigned int>::max();

template <class T>
PerAgentLists<T> makeLists(size_t agents) {
  return std::make_unique<std::vector<std::vector<T>>>(agents);
}

int indexOfObject(const MObjectArray& objects, const MObject& object) {
  for (unsigned int i = 0; i < objects.length(); ++i) {
    if (objects[i] == object) return static_cast<int>(i);
  }
  return -1;
}

// One agent's turn in the gathering.
class AgentGathering {
 public:
  AgentGathering(const SimulationContext& context, const GatherPlan& plan, SensorGatherBuffers* buffers,
                 size_t agent, long type, bool selected)
      : c_(context), plan_(plan), b_(*buffers), a_(agent), type_(type), selected_(selected),
        node_(entryOr(context.agentNodes, agent, MObject())) {}

  void run() {
    groundBones();
    formationTarget();
    velocities();
    vitals();
    actions();
    traffic();
    collisions();
    identities();
    master();
    speed();
    namedValues(kGatherBrainVariable, 25, plan().brainVariables, &b_.brainVarNames, &b_.brainVarValues);
    namedValues(kGatherAgentVariable, 26, plan().agentVariables, &b_.agentVarNames, &b_.agentVarValues);
    namedValues(kGatherBoneAttribute, 42, plan().boneAttributes, &b_.boneAttrNames, &b_.boneAttrValues);
    scripts();
    phase();
    soundVelocity();
  }

 private:
  bool step(int family) const { return plan_.stepRaised(family); }
  bool asked(int family) const { return selected_ && plan_.typeRaised(type_, family); }
  const GatherTypePlan& plan() const {
    static const GatherTypePlan kNone;
    return type_ >= 0 ? plan_.type(static_cast<size_t>(type_)) : kNone;
  }

  ChannelData send(int32_t code, int32_t index = 0) const {
    ChannelData record;
    record.code = code;
    record.index = index;
    sendChannelData(node_, &record);
    return record;
  }

  void groundBones() {
    if (!step(kGatherGroundBone)) return;
    MMatrix frame;
    if (asked(kGatherGroundBone)) {
      exclusiveInverseMatrixOf(node_, true, &frame);
      for (const std::string& bone : plan().groundBones) {
        ChannelData record;
        record.code = 10;
        record.name = bone.c_str();
        sendChannelData(node_, &record);
        // An agent without such a bone answers no matrix: its name stays out with it.
        if (record.matrixAnswerCount() == 0) continue;
        (*b_.groundBoneNames)[a_].push_back(bone);
        (*b_.groundBoneMatrices)[a_].push_back(record.matrixAnswer(0));
      }
    }
    b_.groundFrameInverses.push_back(frame);
  }

  void formationTarget() {
    if (!step(kGatherFormationTarget)) return;
    int32_t has = 0, point = 0;
    MObject formation;
    if (asked(kGatherFormationTarget)) {
      const ChannelData answer = send(17);
      if (answer.found) {
        has = 1;
        formation = answer.objectA;
        point = indexOfObject(c_.formationNodes, formation) >= 0 ? static_cast<int32_t>(answer.intB) : -1;
      }
    }
    b_.ftpHasTarget.push_back(has);
    b_.ftpFormations.push_back(formation);
    b_.ftpPointIndices.push_back(point);
  }

  // Channel code 6: the six motion channels, the first three replaced by the last displacement.
  MFloatVector motionChannels(int first) const {
    const ChannelData answer = send(6, 0);
    if (answer.floatListA.length() < 6) return MFloatVector();
    const unsigned int f = static_cast<unsigned int>(first);
    return MFloatVector(answer.floatListA[f], answer.floatListA[f + 1], answer.floatListA[f + 2]);
  }

  void velocities() {
    if (step(kGatherVelocity)) {
      b_.agentVelocities.push_back(asked(kGatherVelocity) ? motionChannels(0) : MFloatVector());
    }
    if (step(kGatherRotationRate)) {
      b_.rotationRates.push_back(asked(kGatherRotationRate) ? motionChannels(3) : MFloatVector());
    }
  }

  void vitals() {
    if (step(kGatherRbdCollide)) {
      int32_t hit = 0;
      if (asked(kGatherRbdCollide)) {
        ChannelData record;
        record.code = 8;
        record.write = 0;
        sendChannelData(node_, &record);
        hit = record.add ? 1 : 0;
      }
      b_.rbdCollided.push_back(hit);
    }
    if (step(kGatherHp)) b_.hpValues.push_back(asked(kGatherHp) ? askVitals(true) : 0.0f);
    if (step(kGatherMp)) b_.mpValues.push_back(asked(kGatherMp) ? askVitals(false) : 0.0f);
    if (step(kGatherNoise)) {
      float noise = 0.0f;
      if (asked(kGatherNoise)) {
        ChannelData record;
        record.code = 7;
        record.valueA = plan().noiseFactor;
        record.valueB = c_.currentTime;
        sendChannelData(node_, &record);
        noise = record.valueC;
      }
      b_.noiseValues.push_back(noise);
    }
  }

  // Code 0 read: HP, or MP.
  float askVitals(bool hp) const {
    ChannelData record;
    record.code = 0;
    record.write = 0;
    record.found = hp ? 1 : 0;
    record.second = hp ? 0 : 1;
    sendChannelData(node_, &record);
    return hp ? record.valueA : record.valueB;
  }

  void actions() {
    const uint16_t typeIndex = static_cast<uint16_t>(type_ >= 0 ? type_ : 0);
    if (step(kGatherActionName)) {
      std::string name;
      if (asked(kGatherActionName)) name = nodeBaseName(askCurrentAction(node_, typeIndex), "_action_").asChar();
      b_.currentActionNames.push_back(name);
    }
    if (step(kGatherActionGroup)) {
      std::string group;
      if (asked(kGatherActionGroup)) group = actionGroupOf(askCurrentAction(node_, typeIndex));
      b_.actionGroupNames.push_back(group);
    }
  }

  // The `group` of the type's action that has the base name of `action`; empty when none.
  std::string actionGroupOf(const MObject& action) const {
    if (action.isNull() || type_ < 0 || static_cast<size_t>(type_) >= c_.actionTypes.size()) return std::string();
    const AgentTypeActions& actions = c_.actionTypes[static_cast<size_t>(type_)];
    const std::string base = nodeBaseName(action, "_action_").asChar();
    const std::vector<std::string>& names = actions.tables.typeActionNames;
    for (size_t i = 0; i < names.size() && i < actions.actions.length(); ++i) {
      if (names[i] != base) continue;
      const MPlug group = namedPlug(actions.actions[static_cast<unsigned int>(i)], "group");
      return group.isNull() ? std::string() : std::string(group.asString().asChar());
    }
    return std::string();
  }

  void traffic() {
    std::vector<float>* lists[] = {&b_.trafficX, &b_.trafficOX, &b_.trafficGreen, &b_.trafficEnter};
    for (int f = kGatherTrafficX; f <= kGatherTrafficEnter; ++f) {
      if (!step(f)) continue;
      std::vector<float>& list = *lists[f - kGatherTrafficX];
      list.push_back(kNoTrafficValue);
      if (asked(f)) senseCrossroadLane(f, a_, c_, &list.back());
    }
  }

  void collisions() {
    const bool any = step(kGatherRiCollideAny) || step(kGatherCollideAny);
    if (any) b_.collideAnyHits.push_back(0);
    if (!selected_ || entryOr(c_.agentMuteDynamic, a_, 0) != 0) return;
    const GatherTypePlan& t = plan();
    wholeAgent(kGatherRiCollideAny, true);
    namedBodies(kGatherRiCollideAt, t.riCollideAtNames, kCollideNamedBody, true, false, b_.collideAtNames,
                b_.collideAtHits);
    namedBodies(kGatherRiCollideBy, t.riCollideByNames, kCollideWholeAgent, true, true, b_.collideByNames,
                b_.collideByHits);
    wholeAgent(kGatherCollideAny, false);
    namedBodies(kGatherCollideAt, t.collideAtNames, kCollideNamedBody, false, false, b_.collideAtNames,
                b_.collideAtHits);
    namedBodies(kGatherCollideBy, t.collideByNames, kCollideWholeAgent, false, true, b_.collideByNames,
                b_.collideByHits);
  }

  void wholeAgent(int family, bool ri) {
    if (!asked(family)) return;
    if (checkCollision(node_, kCollideWholeAgent, ri, false, MString())) b_.collideAnyHits[a_] = 1;
  }

  void namedBodies(int family, const std::vector<std::string>& names, CollisionTest kind, bool ri, bool by,
                   PerAgentLists<std::string>& hitNames, PerAgentLists<int32_t>& hits) {
    if (!asked(family)) return;
    for (const std::string& name : names) {
      const bool hit = checkCollision(node_, kind, ri, by, name.c_str());
      (*hitNames)[a_].push_back(name);
      (*hits)[a_].push_back(hit ? 1 : 0);
    }
  }

  void identities() {
    static const struct {
      int family;
      const char* attribute;
      std::vector<int32_t> SensorGatherBuffers::*list;
    } kIds[] = {{kGatherAgentId, "agentId", &SensorGatherBuffers::agentIds},
                {kGatherTypeId, "tempTypeId", &SensorGatherBuffers::typeIds},
                {kGatherPlaceId, "placeId", &SensorGatherBuffers::placeIds},
                {kGatherPlaceAgentId, "placeAgentId", &SensorGatherBuffers::placeAgentIds}};
    for (const auto& id : kIds) {
      if (!step(id.family)) continue;
      (b_.*id.list).push_back(asked(id.family) ? plugInt(node_, id.attribute) : 0);
    }
  }

  void master() {
    if (!step(kGatherMaster)) return;
    int32_t found = 0;
    MMatrix matrix;
    if (asked(kGatherMaster)) {
      const MObject master = findMasterAgent(node_);
      if (!master.isNull()) {
        found = 1;
        matrix = localMatrixOf(master, true);
      }
    }
    b_.masterFound.push_back(found);
    b_.masterMatrices.push_back(matrix);
  }

  void speed() {
    if (step(kGatherSpeed)) b_.speeds.push_back(asked(kGatherSpeed) ? send(23).valueA : 0.0f);
  }

  void phase() {
    if (step(kGatherPhase)) b_.phases.push_back(asked(kGatherPhase) ? send(32).valueA : 0.0f);
  }

  void namedValues(int family, int32_t code, const std::vector<std::string>& names,
                   PerAgentLists<std::string>* found, PerAgentLists<float>* values) {
    if (!asked(family)) return;
    for (const std::string& name : names) {
      ChannelData record;
      record.code = code;
      record.name = name.c_str();
      sendChannelData(node_, &record);
      if (!record.found) continue;
      (**found)[a_].push_back(name);
      (**values)[a_].push_back(record.valueA);
    }
  }

  void scripts() {
    if (!asked(kGatherScript)) return;
    const GatherTypePlan& t = plan();
    for (size_t i = 0; i < t.scripts.size(); ++i) {
      const MString command = substituteSensorValues(t.scripts[i], node_, c_, a_).c_str();
      // A script that fails or answers no number counts as 0; it is listed all the same.
      double result = 0.0;
      if (t.scriptKinds[i] == kPythonScript) {
        MGlobal::executePythonCommand(command, result, false, false);
      } else {
        MGlobal::executeCommand(command, result, false, false);
      }
      (*b_.scriptTexts)[a_].push_back(t.scripts[i]);
      (*b_.scriptResults)[a_].push_back(static_cast<float>(result));
    }
  }

  void soundVelocity() {
    // Listeners compare themselves with every neighbour, selected or not, of any type.
    if (step(kGatherSoundVelocity)) b_.soundVelocities.push_back(motionChannels(0));
  }

  const SimulationContext& c_;
  const GatherPlan& plan_;
  SensorGatherBuffers& b_;
  size_t a_;
  long type_;
  bool selected_;
  MObject node_;
};

void allocateListArrays(const GatherPlan& plan, size_t agents, SensorGatherBuffers* b) {
  if (plan.stepRaised(kGatherGroundBone)) {
    b->groundBoneNames = makeLists<std::string>(agents);
    b->groundBoneMatrices = makeLists<MMatrix>(agents);
  }
  if (plan.stepRaised(kGatherRiCollideAt) || plan.stepRaised(kGatherCollideAt)) {
    b->collideAtNames = makeLists<std::string>(agents);
    b->collideAtHits = makeLists<int32_t>(agents);
  }
  if (plan.stepRaised(kGatherRiCollideBy) || plan.stepRaised(kGatherCollideBy)) {
    b->collideByNames = makeLists<std::string>(agents);
    b->collideByHits = makeLists<int32_t>(agents);
  }
  if (plan.stepRaised(kGatherBrainVariable)) {
    b->brainVarNames = makeLists<std::string>(agents);
    b->brainVarValues = makeLists<float>(agents);
  }
  if (plan.stepRaised(kGatherAgentVariable)) {
    b->agentVarNames = makeLists<std::string>(agents);
    b->agentVarValues = makeLists<float>(agents);
  }
  if (plan.stepRaised(kGatherBoneAttribute)) {
    b->boneAttrNames = makeLists<std::string>(agents);
    b->boneAttrValues = makeLists<float>(agents);
  }
  if (plan.stepRaised(kGatherScript)) {
    b->scriptTexts = makeLists<std::string>(agents);
    b->scriptResults = makeLists<float>(agents);
  }
}

long typeIndexOf(const MIntArray& typeIds, int typeId) {
  for (unsigned int i = 0; i < typeIds.length(); ++i) {
    if (typeIds[i] == typeId) return static_cast<long>(i);
  }
  return -1;
}

}  // namespace

GatherPlan scanGatherFamilies(const MObjectArray& typeGroups, const MIntArray& textInputTypeFlags) {
  GatherPlan plan(typeGroups.length());
  for (unsigned int t = 0; t < typeGroups.length(); ++t) {
    if (t < textInputTypeFlags.length() && textInputTypeFlags[t] == 1) plan.addActionNameInput(t);
    MItDag dag;
    if (typeGroups[t].isNull() || !dag.reset(typeGroups[t], MItDag::kDepthFirst)) continue;
    for (; !dag.isDone(); dag.next()) {
      const MObject node = dag.currentItem();
      if (!hasTypeId(node, kHrdDecisionTypeId)) continue;
      for (const std::string& input : readLeadingActiveTexts(node, "active", "input", kNoLimit)) {
        plan.addInput(t, input);
      }
    }
  }
  return plan;
}

void gatherSensorData(const SimulationContext& context, const MObjectArray& typeGroups, const MIntArray& typeIds,
                      const MIntArray& textInputTypeFlags, SensorGatherBuffers* buffers, int32_t onlyAgent) {
  const GatherPlan plan = scanGatherFamilies(typeGroups, textInputTypeFlags);
  if (!plan.anyRaised()) return;
  const size_t agents = context.agentNodes.length();
  allocateListArrays(plan, agents, buffers);
  for (size_t a = 0; a < agents; ++a) {
    const long type = typeIndexOf(typeIds, entryOr(context.agentTypeIds, a, -1));
    const bool selected = onlyAgent == -1 || static_cast<size_t>(onlyAgent) == a;
    AgentGathering(context, plan, buffers, a, type, selected).run();
  }
}

}  // namespace throng
