/*
 * Reads scene nodes into the record that new agent nodes copy: one fill takes the settings node,
 * another the agent type's group, bound box and joint tree. The two write separate fields of the
 * same target, and neither sets the position, rotation, agent number, formation or particles.
 * While an AgentCreationArming object lives, the agent-type fill also collects one shared rig per
 * root joint, so later agents of that type find its joint records ready. The joint readers need no
 * arming and can be called by themselves.
 */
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

#include <string>

namespace throng {
namespace {

// Seeds of the per-purpose draws: the same point index gives the same variable values.
constexpr float kVariableDraw = 13.7731f;

// Defaults of the physics values when the scene has no settings node.
constexpr float kDefaultFriction = 0.5f;
constexpr float kDefaultStaticFriction = 0.5f;
constexpr float kDefaultRestitution = 0.1f;
constexpr float kDefaultInertia = 1.0f;

// Switches and values are parallel lists: index k here is index k of JointSetup::limitOn and
// limitValue. A further switch needs those arrays and the loop of readJointSetup enlarged with it.
const char* const kLimitSwitches[] = {"horizontalL", "horizontalR", "verticalU", "verticalD"};
const char* const kLimitValues[] = {"hlValue", "hrValue", "vuValue", "vdValue"};
const char* const kShapeMarker = "_dummyShape";

// Builds the names of the three children from the compound's name: "orgScale" reads orgScaleX,
// orgScaleY and orgScaleZ.
void readTriple(const MObject& node, const char* name, float out[3]) {
  static const char* const kSuffixes[] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) out[i] = plugFloat(node, (std::string(name) + kSuffixes[i]).c_str());
}

bool isJointNode(const MObject& node) {
  return !node.isNull() && node.hasFn(MFn::kJoint);
}

// Lets go of both places where the template holds rigs. Whoever copied a shared pointer keeps its
// records alive.
void dropRunRigs() {
  agentCreationTemplate.rig.reset();
  agentCreationTemplate.runRigs.clear();
}

// The run's rig of `rootJoint`, read at its first use in the run.
std::shared_ptr<const RigSetup> runRigOf(const MObject& rootJoint, AgentCreationTemplate* target) {
  for (const std::shared_ptr<const RigSetup>& rig : target->runRigs) {
    if (rig->rootJoint == rootJoint) return rig;
  }
  // Limits are read along with the rig, so that fillTemplateAgentType takes the flag from the
  // record and need not walk the joints for each agent.
  std::shared_ptr<const RigSetup> rig = readRigSetup(rootJoint, true);
  // A null result is not kept, so a root that is no joint is tried again at its next agent.
  if (rig) target->runRigs.push_back(rig);
  return rig;
}

// Addresses by logical index, the number in avActive[2], so that the parallel arrays avActive,
// avMin, avMax and avNames stay matched even where elements are sparse. An absent attribute gives
// a null plug.
MPlug arrayElement(const MObject& node, const char* name, unsigned index) {
  const MPlug array = namedPlug(node, name);
  return array.isNull() ? MPlug() : array.elementByLogicalIndex(index);
}

}  // namespace

AgentCreationTemplate agentCreationTemplate;

// Replacing the whole value also disarms the template and releases its rigs and node handles.
void resetAgentCreationTemplate() {
  agentCreationTemplate = AgentCreationTemplate();
}

// The earlier state tells the outermost object from a nested one: the outer sees 0 and starts with
// no rigs, an inner sees 1 and leaves those already read. At the end the inner puts back 1 and the
// outer 0, and again only the outer drops the rigs.
AgentCreationArming::AgentCreationArming() : previous_(agentCreationTemplate.armed) {
  if (previous_ == 0) dropRunRigs();
  agentCreationTemplate.armed = 1;
}

AgentCreationArming::~AgentCreationArming() {
  agentCreationTemplate.armed = previous_;
  if (previous_ == 0) dropRunRigs();
}

// Writes the fields of the record except jointChildren, and the shape's triples only when a shape
// child is found, so hasShape must be tested before they are used.
void readJointSetup(const MObject& joint, JointSetup* setup) {
  setup->nodeName = MFnDependencyNode(joint).name().asChar();
  setup->boneScaleMin = plugFloat(joint, "boneScaleMin");
  setup->boneScaleMax = plugFloat(joint, "boneScaleMax");
  readTriple(joint, "orgTranslate", setup->orgTranslate);
  readTriple(joint, "orgRotate", setup->orgRotate);
  readTriple(joint, "orgScale", setup->orgScale);
  setup->orgRotateOrder = plugShort(joint, "orgRotateOrder");
  readTriple(joint, "inverseScale", setup->inverseScale);
  setup->customDataNum = plugInt(joint, "customDataNum");
  for (int kind = 0; kind < 4; ++kind) {
    setup->limitOn[kind] = plugBool(joint, kLimitSwitches[kind]);
    // A switched-off limit is stored as 0 whatever number the joint still carries; autoIkUp is
    // treated likewise when autoIKLv is not positive.
    setup->limitValue[kind] = setup->limitOn[kind] ? plugShort(joint, kLimitValues[kind]) : 0;
  }
  setup->fieldFeel = plugBool(joint, "fieldFeel");
  setup->collideFeel = plugBool(joint, "collideFeel");
  setup->collideCloth = plugBool(joint, "collideCloth");
  setup->genFootMap = plugBool(joint, "genFootMap");
  setup->disableDynSubTree = plugBool(joint, "disableDynSubTree");
  setup->skipAnim = plugBool(joint, "skipAnim");
  setup->blockTranslate = plugBool(joint, "blockTranslate");
  setup->rbdTarget = plugBool(joint, "rbdTarget");
  setup->compoundRBD = plugBool(joint, "compoundRBD");
  setup->endBoneDraw = plugBool(joint, "endBoneDraw");
  setup->phyJointType = plugShort(joint, "phyJointType");
  setup->jointLocalMatrix = plugMatrix(joint, "jointLocalMatrix");
  setup->swingUp = plugFloat(joint, "swingUp");
  setup->swingDw = plugFloat(joint, "swingDw");
  setup->twistUp = plugFloat(joint, "twistUp");
  setup->twistDw = plugFloat(joint, "twistDw");
  setup->autoIKLv = plugInt(joint, "autoIKLv");
  setup->autoIkUp = setup->autoIKLv > 0 ? plugInt(joint, "autoIkUp") : 0;
  setup->ikAxis = plugInt(joint, "ikAxis");
  setup->density = plugFloat(joint, "density", 1.0f);
  setup->hasShape = false;
  MFnDagNode fn(joint);
  const unsigned count = fn.childCount();
  for (unsigned i = 0; i < count; ++i) {
    const MObject child = fn.child(i);
    const std::string name = MFnDependencyNode(child).name().asChar();
    // The search starts at index 1: "hip_dummyShape" matches, a bare "_dummyShape" does not. The
    // loop goes on after a match, so a later one overwrites it.
    if (name.empty() || name.find(kShapeMarker, 1) == std::string::npos) continue;
    setup->hasShape = true;
    readTriple(child, "translate", setup->shapeTranslate);
    readTriple(child, "scale", setup->shapeScale);
    readTriple(child, "rotate", setup->shapeRotate);
  }
}

std::shared_ptr<const RigSetup> readRigSetup(const MObject& rootJoint, bool withLimits) {
  if (!isJointNode(rootJoint)) return nullptr;
  auto rig = std::make_shared<RigSetup>();
  rig->rootJoint = rootJoint;
  MItDag it;
  it.reset(rootJoint, MItDag::kDepthFirst, MFn::kJoint);
  // This walk also passes through nodes that are no joints, which the loop below does not. A root
  // with a joint under a plain transform counts 2 here but gets one record.
  for (; !it.isDone(); it.next()) ++rig->jointCount;
  // Breadth by breadth as the joints are met: a joint's record, then its joint children's.
  std::vector<MObject> nodes{rootJoint};
  rig->joints.emplace_back();
  // The node list grows while it is walked and stays in step with the records: nodes[k] belongs to
  // joints[k].
  for (size_t k = 0; k < nodes.size(); ++k) {
    readJointSetup(nodes[k], &rig->joints[k]);
    MFnDagNode fn(nodes[k]);
    const unsigned count = fn.childCount();
    for (unsigned i = 0; i < count; ++i) {
      const MObject child = fn.child(i);
      if (!isJointNode(child)) continue;
      // The list's size before the push is the child's index. A root with joints A and B gives
      // them 1 and 2, and A's child then gets 3, so a child's index is above its parent's.
      rig->joints[k].jointChildren.push_back(static_cast<uint32_t>(nodes.size()));
      nodes.push_back(child);
      // Growing the vector can move the records, which is why they are reached by index each time
      // and no reference is held.
      rig->joints.emplace_back();
    }
  }
  if (withLimits) rig->usesLimits = jointTreeUsesLimits(rootJoint);
  return rig;
}

// The defaults apply only when there is no node at all. Each field is written either way, so
// nothing of an earlier settings node remains.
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
    // Carries two opposite corners of a unit cube through the node's matrix: scale (2, 4, 2) with
    // a translation of 2 in y gives (-1, 0, -1) and (1, 4, 1). Under a rotation they need not be
    // the minimum and maximum.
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
      // The first entry that is off ends the list, so on, on, off, on yields two variables.
      if (active.isNull() || !active.asBool()) break;
      float low = arrayElement(group, "avMin", i).asFloat();
      float high = arrayElement(group, "avMax", i).asFloat();
      target->variableNames.append(arrayElement(group, "avNames", i).asString());
      target->variableValues.push_back(
          seededRandomInRange(static_cast<std::uint32_t>(pointIndex), kVariableDraw, &low, &high));
    }
  }

  // The rig is settled first because the next line takes the limit flag from it. Without a rig the
  // flag comes from a walk of the joints.
  target->rig = target->armed != 0 && !rootJoint.isNull() ? runRigOf(rootJoint, target) : nullptr;
  target->usesLimits = (target->rig ? target->rig->usesLimits : jointTreeUsesLimits(rootJoint)) ? 1 : 0;
}

bool jointTreeUsesLimits(const MObject& rootJoint) {
  if (rootJoint.isNull()) return false;
  MItDag it;
  it.reset(rootJoint, MItDag::kDepthFirst, MFn::kJoint);
  for (; !it.isDone(); it.next()) {
    const MObject joint = it.currentItem();
    for (const char* name : kLimitSwitches) {
      // One switch that is on settles the answer, also on a joint below a non-joint node, which
      // has no record in RigSetup::joints.
      if (plugBool(joint, name)) return true;
    }
  }
  return false;
}

}  // namespace throng
