/*
 * Carries out scene work around the simulation steps: it hands the user variables of variation
 * groups to the agents they select, places agents on a master or one of its bones, and logs when
 * agents play a watched action. Agents are asked and told things through one helper, which puts a
 * ChannelData in a mailbox and pulls the agent's plug; answers come back in the same record. The
 * three jobs don't depend on each other. Visibility logging does depend on order: the first step
 * frame resets the range counts, and later calls extend them.
 */
#include "solver/AgentBookkeeping.h"

#include "agent/AgentNode.h"
#include "agent/AgentRecords.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeMatrices.h"
#include "core/NodeTypeIds.h"
#include "core/Numeric.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "motion/ActionNode.h"
#include "motion/ChannelInterface.h"
#include "solver/BookkeepingRules.h"

#include <maya/MAnimControl.h>
#include <maya/MEulerRotation.h>
#include <maya/MFn.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <maya/MTransformationMatrix.h>

#include <algorithm>
#include <cmath>

namespace throng {
namespace {

MPlug agentPlug(const MObject& agent, AgentSetting setting) {
  return MPlug(agent, HrdAgent::attribute(setting));
}

// Works both ways: the agent reads the request from the mailbox during the pull and leaves any
// answer in the same object. The scope therefore has to enclose the pull, and the answer can be
// read once this returns.
void requestChannelData(const MObject& agent, ChannelData* request) {
  MailboxScope<ChannelData> scope(channelDataMailbox, request);
  pullPlug(agent, HrdAgent::attribute(AgentMessage::kChannelData));
}

// The group's user variables: its local dynamic attributes that stand alone (not a compound's
// child), each read as a float.
void readUserVariables(const MObject& group, MStringArray* names, MFloatArray* values) {
  MFnDependencyNode fn(group);
  const unsigned int count = fn.attributeCount();
  for (unsigned int i = 0; i < count; ++i) {
    const MObject attribute = fn.attribute(i);
    // Passes over the attributes the node type itself defines, leaving those added to this
    // particular node.
    if (fn.attributeClass(attribute) != MFnDependencyNode::kLocalDynamicAttr) continue;
    MFnAttribute attributeFn(attribute);
    if (!attributeFn.parent().isNull()) continue;
    MPlug plug(group, attribute);
    // Names and values grow together, so entry i of one belongs to entry i of the other.
    names->append(attributeFn.name());
    values->append(plug.asFloat());
  }
}

// The `tid` of the agent groups and the `plid` of the place nodes downstream of the group.
void readSelectedTypesAndPlaces(const MObject& group, std::vector<int32_t>* typeIds, std::vector<int32_t>* placeIds) {
  MObjectArray downstream;
  collectDownstreamNodes(group, &downstream);
  for (unsigned int i = 0; i < downstream.length(); ++i) {
    const MObject node = downstream[i];
    if (hasTypeId(node, kHrdAgentGroupTypeId)) typeIds->push_back(plugShort(node, "tid"));
    else if (hasTypeId(node, kHrdPlaceTypeId)) placeIds->push_back(plugShort(node, "plid"));
  }
}

// Tests for an element without touching it, because in Maya asking for a plug by logical index can
// create the element.
bool hasElement(const MIntArray& existing, int index) {
  for (unsigned int i = 0; i < existing.length(); ++i)
    if (existing[i] == index) return true;
  return false;
}

// The group's ranges: elements 0, 1 … while `active` is on. A range needs its place and both
// bounds: an element that was never written is no range (it would only repeat a default).
std::vector<VariationRange> readRanges(const MObject& group) {
  std::vector<VariationRange> ranges;
  const MPlug active = namedPlug(group, "active");
  const MPlug places = namedPlug(group, "placeId");
  const MPlug firsts = namedPlug(group, "placeAgentIdStart");
  const MPlug lasts = namedPlug(group, "placeAgentIdEnd");
  // A node that lacks one of the four attributes has no ranges at all.
  if (active.isNull() || places.isNull() || firsts.isNull() || lasts.isNull()) return ranges;
  MIntArray activeIndices, placeIndices, firstIndices, lastIndices;
  active.getExistingArrayAttributeIndices(activeIndices);
  places.getExistingArrayAttributeIndices(placeIndices);
  firsts.getExistingArrayAttributeIndices(firstIndices);
  lasts.getExistingArrayAttributeIndices(lastIndices);
  // Ends at the first missing or switched-off element, so the order matters: with 0 and 1 on, 2
  // off and 3 on, element 3 is not looked at.
  for (int i = 0; hasElement(activeIndices, i); ++i) {
    const unsigned int e = static_cast<unsigned int>(i);
    if (!active.elementByLogicalIndex(e).asBool()) break;
    // An incomplete range is passed over without ending the list: if element 1 has no place,
    // elements 0 and 2 can still count.
    if (!hasElement(placeIndices, i) || !hasElement(firstIndices, i) || !hasElement(lastIndices, i)) continue;
    VariationRange range;
    range.placeId = places.elementByLogicalIndex(e).asShort();
    range.first = firsts.elementByLogicalIndex(e).asInt();
    range.last = lasts.elementByLogicalIndex(e).asInt();
    ranges.push_back(range);
  }
  return ranges;
}

AgentPlacementIds readPlacementIds(const MObject& agent) {
  AgentPlacementIds ids;
  ids.agentId = agentPlug(agent, AgentSetting::kAgentId).asInt();
  ids.typeId = agentPlug(agent, AgentSetting::kTempTypeId).asShort();
  ids.placeId = agentPlug(agent, AgentSetting::kPlaceId).asShort();
  ids.placeAgentId = agentPlug(agent, AgentSetting::kPlaceAgentId).asInt();
  return ids;
}

}  // namespace

void applyVariationGroups() {
  MObjectArray agents, groups;
  // One walk over the whole scene collects both kinds of node, in the order the iterator meets
  // them.
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    const MObject node = it.item();
    const unsigned int id = MFnDependencyNode(node).typeId().id();
    if (id == kHrdAgentTypeId) agents.append(node);
    else if (id == kHrdVarGroupTypeId) groups.append(node);
  }
  applyVariationGroups(agents, groups);
}

void applyVariationGroups(const MObjectArray& agents, const MObjectArray& groups) {
  if (agents.length() == 0 || groups.length() == 0) return;

  // Filled once, by the first group that needs it, and indexed like `agents`. Groups that are
  // skipped early cost no plug reads on the agents.
  std::vector<AgentPlacementIds> agentIds;
  for (unsigned int g = 0; g < groups.length(); ++g) {
    ChannelData request;
    readUserVariables(groups[g], &request.nameList, &request.floatListA);
    if (request.nameList.length() == 0) continue;
    std::vector<int32_t> typeIds, placeIds;
    readSelectedTypesAndPlaces(groups[g], &typeIds, &placeIds);
    const std::vector<VariationRange> ranges = readRanges(groups[g]);
    // A group that selects by nothing reaches no agent, rather than every agent.
    if (typeIds.empty() && placeIds.empty() && ranges.empty()) continue;
    if (agentIds.empty()) {
      for (unsigned int a = 0; a < agents.length(); ++a) agentIds.push_back(readPlacementIds(agents[a]));
    }
    // Groups are applied in list order, so an agent chosen by two groups is sent the later group's
    // variables last.
    for (unsigned int a = 0; a < agents.length(); ++a) {
      if (!variationSelects(agentIds[a], typeIds, placeIds, ranges)) continue;
      // The record goes out once per agent: an answer may write into it, so each send starts afresh.
      ChannelData send;
      send.code = kChannelSetAgentVariables;
      send.nameList = request.nameList;
      send.floatListA = request.floatListA;
      requestChannelData(agents[a], &send);
    }
  }
}

void applyFollowRequests(const std::vector<FollowRequest>& requests) {
  for (const FollowRequest& request : requests) {
    if (request.agent.isNull() || request.master.isNull()) continue;
    MMatrix target;
    if (request.boneName.length() > 0) {
      ChannelData ask;
      ask.code = kChannelBoneMatrix;
      ask.name = request.boneName;
      requestChannelData(request.master, &ask);
      // Without an answer for the bone the agent stays where it is; there is no fallback to the
      // master's own matrix.
      if (ask.matrixAnswerCount() < 1) continue;
      target = ask.matrixAnswer(0);
    } else {
      worldMatrixOf(request.master, &target);
    }
    // What gets moved is the transform above the agent node, so an agent without such a parent is
    // skipped.
    const MObject parent = parentOf(request.agent);
    if (parent.isNull() || !parent.hasFn(MFn::kTransform)) continue;
    MMatrix aboveParent;
    exclusiveInverseMatrixOf(parent, false, &aboveParent);
    // Brings the world target into the space the parent's own values are expressed in. With
    // unrotated nodes, a target at x = 15 under a node at x = 10 gives a local x of 5.
    const MTransformationMatrix local(target * aboveParent);
    const MTransformationMatrix::RotationOrder order = local.rotationOrder();
    double angles[3] = {0.0, 0.0, 0.0};
    // getRotation writes a rotation order into its argument; this copy takes it so that `order`
    // stays as read for the calls below.
    MTransformationMatrix::RotationOrder ignored = order;
    local.getRotation(angles, ignored);
    MFnTransform transform(parent);
    // Translation and rotation are set outright before the offsets are added, so offsets don't
    // pile up over repeated calls. Setting them afterwards would wipe the offsets out.
    transform.setTranslation(local.getTranslation(MSpace::kTransform), MSpace::kTransform);
    transform.setRotation(angles, order);
    // Offsets 3 to 5 are degrees. The two Maya enums number the same orders one apart, XYZ being 1
    // for the matrix and 0 for the Euler rotation, hence the minus one.
    const MEulerRotation turn(request.offsets[3] * kDegreesToRadians, request.offsets[4] * kDegreesToRadians,
                              request.offsets[5] * kDegreesToRadians,
                              static_cast<MEulerRotation::RotationOrder>(order - 1));
    transform.rotateBy(turn, MSpace::kObject);
    // Comes after the turn and in object space, so the offset runs along the axes as already
    // turned; swapping the two calls would change where the agent ends up.
    transform.translateBy(MVector(request.offsets[0], request.offsets[1], request.offsets[2]), MSpace::kObject);
  }
}

void updateGeoVisibility(const MObjectArray& nodes, const SimulationContext& context) {
  // The small addition keeps a time just under a whole frame from being cut down to the previous
  // one: 11.9999 becomes 12.
  const int32_t frame = static_cast<int32_t>(MAnimControl::currentTime().as(MTime::uiUnit()) + 0.01);
  if (nodes.length() == 0) return;
  // Zeroing the counts is enough to drop ranges of an earlier run, as the count says how many are
  // in use. This frame itself records nothing.
  if (context.firstStepFrame) {
    for (unsigned int n = 0; n < nodes.length(); ++n) {
      const MPlug counts = namedPlug(nodes[n], "rangeCount");
      if (counts.isNull()) continue;
      MIntArray existing;
      counts.getExistingArrayAttributeIndices(existing);
      for (unsigned int i = 0; i < existing.length(); ++i)
        counts.elementByLogicalIndex(static_cast<unsigned int>(existing[i])).setValue(static_cast<short>(0));
    }
    return;
  }
  struct Range {
    MString action;
    int32_t first = 0, last = 0;
  };
  // Read once and indexed like `nodes`, so the loop over agents needn't read these plugs again for
  // each agent.
  std::vector<Range> watched;
  for (unsigned int n = 0; n < nodes.length(); ++n) {
    watched.push_back({namedPlug(nodes[n], "actionName").asString(), plugShort(nodes[n], "startFrame"),
                       plugShort(nodes[n], "endFrame")});
  }
  for (unsigned int c = 0; c < context.agentNodes.length(); ++c) {
    // The answer does not depend on the node: one question per agent serves every node.
    ChannelData ask;
    ask.code = kChannelCurrentAction;
    requestChannelData(context.agentNodes[c], &ask);
    if (ask.objectA.isNull()) continue;
    const MString name = actionBaseName(ask.objectA);
    const int32_t actionFrame = static_cast<int32_t>(ask.valueA + 0.01f);
    for (unsigned int n = 0; n < nodes.length(); ++n) {
      const Range& range = watched[n];
      // Both bounds are inclusive and compared with the truncated frame: for 5 to 8, an action
      // frame of 8.5 counts as 8 and still matches.
      if (name != range.action || actionFrame < range.first || actionFrame > range.last) continue;
      // The agent's position in the context picks the element, so its ranges stay in one place
      // only while the agents keep their order between steps.
      MPlug count = namedPlug(nodes[n], "rangeCount").elementByLogicalIndex(c);
      MPlug starts = namedPlug(nodes[n], "startFrameMaster").elementByLogicalIndex(c).child(0);
      MPlug ends = namedPlug(nodes[n], "endFrameMaster").elementByLogicalIndex(c).child(0);
      if (count.isNull() || starts.isNull() || ends.isNull()) continue;
      VisibilityRanges ranges;
      ranges.count = count.asShort();
      if (ranges.count > 0) {
        const unsigned int last = static_cast<unsigned int>(ranges.count - 1);
        // Only the newest range's end is loaded; the zeros before it merely keep the index right.
        // A count of 3 gives ends {0, 0, e}.
        ranges.ends.assign(last + 1, 0);
        ranges.ends[last] = ends.elementByLogicalIndex(last).asShort();
      }
      const int32_t before = ranges.count;
      recordVisibleFrame(frame, &ranges);
      // Only the last range changes: write it (and the count) back.
      const unsigned int last = static_cast<unsigned int>(ranges.count - 1);
      // A start is written only when a range was added; one that was merely extended keeps the
      // start it has.
      if (ranges.count != before) starts.elementByLogicalIndex(last).setValue(static_cast<short>(ranges.starts[last]));
      if (last < ranges.ends.size()) ends.elementByLogicalIndex(last).setValue(static_cast<short>(ranges.ends[last]));
      count.setValue(static_cast<short>(ranges.count));
    }
  }
}

}  // namespace throng
