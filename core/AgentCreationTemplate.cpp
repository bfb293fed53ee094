#include "core/AgentCreationTemplate.h"

#include "core/PlugValues.h"
#include "core/Random.h"

#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MItDag.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MString.h>

namespace throng {
namespace {

// Seeds of the per-purpose draws: the same point index gives the same variable values.
constexpr float kVariableDraw = 13.7731f;

// Defaults of the physics values when the scene has no settings node.
constexpr float kDefaultFriction = 0.5f;
constexpr float kDefaultStaticFriction = 0.5f;
constexpr float kDefaultRestitution = 0.1f;
constexpr float kDefaultInertia = 1.0f;

const char* const kLimitSwitches[] = {"horizontalL", "horizontalR", "verticalU", "verticalD"};

MPlug arrayElement(const MObject& node, const char* name, unsigned index) {
  const MPlug array = namedPlug(node, name);
  return array.isNull() ? MPlug() : array.elementByLogicalIndex(index);
}

}  // namespace

AgentCreationTemplate agentCreationTemplate;

void resetAgentCreationTemplate() {
  agentCreationTemplate = AgentCreationTemplate();
}

AgentCreationArming::AgentCreationArming() : previous_(agentCreationTemplate.armed) {
  agentCreationTemplate.armed = 1;
}

AgentCreationArming::~AgentCreationArming() {
  agentCreationTemplate.armed = previous_;
}

void fillTemplateSettings(const MObject& globalNode, AgentCreationTemplate* target) {
  const bool has = !globalNode.isNull();
  target->frictionValue = has ? plugFloat(globalNode, "friction") : kDefaultFriction;
  target->staticFrictionValue = has ? plugFloat(globalNode, "sfriction") : kDefaultStaticFriction;
  target->restitutionValue = has ? plugFloat(globalNode, "arestitution") : kDefaultRestitution;
  target->inertiaFactor = has ? plugFloat(globalNode, "inertiaF") : kDefaultInertia;
  target->selfCollideFlag = has && plugBool(globalNode, "selfCollide") ? 1 : 0;
  target->bodyCollisionKind = has && plugBool(globalNode, "bkColSKind") ? 1 : 0;
  target->hookCustomDataFlag = has && plugBool(globalNode, "hookCustomData") ? 1 : 0;
  target->enableScaleFlag = has && plugBool(globalNode, "enableScale") ? 1 : 0;
}

void fillTemplateAgentType(const MObject& group, const MObject& rootJoint, const MObject& boundBoxJoint,
                           int pointIndex, AgentCreationTemplate* target) {
  target->rootJoint = rootJoint;

  target->boundPoints.clear();
  if (!boundBoxJoint.isNull()) {
    const MMatrix local = MFnDagNode(boundBoxJoint).transformationMatrix();
    target->boundPoints.append(MPoint(-0.5, -0.5, -0.5) * local);
    target->boundPoints.append(MPoint(0.5, 0.5, 0.5) * local);
  }

  target->hitPointRange[0] = plugFloat(group, "hpMin");
  target->hitPointRange[1] = plugFloat(group, "hpMax");
  target->magicPointRange[0] = plugFloat(group, "mpMin");
  target->magicPointRange[1] = plugFloat(group, "mpMax");

  target->variableNames.clear();
  target->variableValues.clear();
  if (!group.isNull() && hasAttribute(group, "avActive")) {
    for (unsigned i = 0;; ++i) {
      const MPlug active = arrayElement(group, "avActive", i);
      if (active.isNull() || !active.asBool()) break;
      float low = arrayElement(group, "avMin", i).asFloat();
      float high = arrayElement(group, "avMax", i).asFloat();
      target->variableNames.append(arrayElement(group, "avNames", i).asString());
      target->variableValues.push_back(
          seededRandomInRange(static_cast<std::uint32_t>(pointIndex), kVariableDraw, &low, &high));
    }
  }

  target->usesLimits = jointTreeUsesLimits(rootJoint) ? 1 : 0;
}

bool jointTreeUsesLimits(const MObject& rootJoint) {
  if (rootJoint.isNull()) return false;
  MItDag it;
  it.reset(rootJoint, MItDag::kDepthFirst, MFn::kJoint);
  for (; !it.isDone(); it.next()) {
    const MObject joint = it.currentItem();
    for (const char* name : kLimitSwitches) {
      if (plugBool(joint, name)) return true;
    }
  }
  return false;
}

}  // namespace throng
