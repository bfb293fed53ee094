/*
 * Runs one pose request per call, picked by an integer flag. Apart from the rest pose, which
 * writes joint channels directly, each mode places local arrays in process-wide mailboxes and then
 * pulls a message plug on an agent; the agent's answer finds the arrays there and works on them.
 * The answer therefore has to be complete when the pull returns, because the arrays and their
 * mailbox scopes end with the helper that made them.
 */
#include "agent/AgentMatchCmd.h"

#include "agent/AgentRecords.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <maya/MArgDatabase.h>
#include <maya/MDoubleArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>

#include <new>

namespace throng {

const char* const kSelectAgentError = "Please select an agent firslty.";
const char* const kReturnClothPointsScript = "HrdReturnClothPoints()";

namespace {

enum MatchMode : short {
  kRestPose = 0,
  kMatchSelected = 1,
  kFetchSelected = 2,
  kFetchAll = 3,
  kFetchSelectedQuietly = 4,
  kMarkedBonesOfAll = 5,
};

// Copies one rest value into its channel; a joint without that rest value keeps its channel.
void copyFloat(const MObject& joint, const char* from, const char* to) {
  const MPlug source = namedPlug(joint, from);
  if (!source.isNull()) namedPlug(joint, to).setValue(source.asFloat());
}

MObject selectedAgent() {
  const MObject first = firstSelectedObject();
  if (hasTypeId(first, kHrdAgentTypeId)) return first;
  // The DAG test comes before the function set is attached, since a selected shader or set has no
  // children to ask for; the child count then guards child(0) on an empty transform.
  if (first.isNull() || !first.hasFn(MFn::kDagNode)) return MObject();
  MFnDagNode fn(first);
  if (fn.childCount() == 0) return MObject();
  const MObject child = fn.child(0);
  return hasTypeId(child, kHrdAgentTypeId) ? child : MObject();
}

MObjectArray allAgents() {
  MObjectArray agents;
  // The iterator has no filter, so this visits every dependency node and its cost grows with the
  // scene rather than with the crowd. The results of modes 3 and 5 follow this order.
  for (MItDependencyNodes it; !it.isDone(); it.next()) {
    if (hasTypeId(it.item(), kHrdAgentTypeId)) agents.append(it.item());
  }
  return agents;
}

// The agents' fetched pose records, each agent picking its type's group from the original agents.
MDoubleArray fetchPoses(const MObjectArray& agents) {
  MObjectArray groups = collectOriginalAgents();
  MDoubleArray poses;
  // The arrays are declared before the scopes. Destruction runs in reverse, so each scope ends
  // while the array it points to still exists; swapping the declarations would break that.
  MailboxScope<MObjectArray> groupScope(fetchedAgentNodes, &groups);
  MailboxScope<MDoubleArray> arrayScope(sharedDoubleArray, &poses);
  // All agents append to the same array, so their records lie end to end in the order of the list.
  // An empty list gives an empty result.
  for (unsigned i = 0; i < agents.length(); ++i) pullPlug(agents[i], "_FetchMsg");
  return poses;
}

void matchRig(const MObject& agent) {
  MObjectArray groups = collectOriginalAgents();
  MailboxScope<MObjectArray> groupScope(fetchedAgentNodes, &groups);
  pullPlug(agent, "_MatchMsg");
}

MDoubleArray markedBonePositions(const MObjectArray& agents) {
  ChannelData request;
  request.code = 15;
  MDoubleArray positions;
  MailboxScope<ChannelData> requestScope(channelDataMailbox, &request);
  MailboxScope<MDoubleArray> arrayScope(sharedDoubleArray, &positions);
  for (unsigned i = 0; i < agents.length(); ++i) pullPlug(agents[i], "_ChannelDataMsg");
  return positions;
}

}  // namespace

void restoreOriginalPose() {
  for (MItDependencyNodes it(MFn::kJoint); !it.isDone(); it.next()) {
    const MObject joint = it.item();
    // This one attribute marks a joint as having a rest pose: a joint with orgScaleX but no
    // orgTranslateX is skipped whole, rotation included.
    if (!hasAttribute(joint, "orgTranslateX")) continue;
    copyFloat(joint, "orgTranslateX", "translateX");
    copyFloat(joint, "orgTranslateY", "translateY");
    copyFloat(joint, "orgTranslateZ", "translateZ");
    for (const char* rotate : {"rx", "ry", "rz"}) namedPlug(joint, rotate).setValue(0.0);
    copyFloat(joint, "orgScaleX", "scaleX");
    copyFloat(joint, "orgScaleY", "scaleY");
    copyFloat(joint, "orgScaleZ", "scaleZ");
  }
}

void* HrdAgentMatchCmd::creator() {
  return new (std::nothrow) HrdAgentMatchCmd;
}

MSyntax HrdAgentMatchCmd::newSyntax() {
  MSyntax syntax;
  syntax.addFlag("-mm", "-matchMode", MSyntax::kLong);
  return syntax;
}

MStatus HrdAgentMatchCmd::doIt(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  int value = 0;
  if (db.isFlagSet("-mm")) db.getFlagArgument("-mm", 0, value);
  const short mode = static_cast<short>(value);

  switch (mode) {
    case kRestPose:
      restoreOriginalPose();
      MGlobal::executePythonCommand(kReturnClothPointsScript, false, false);
      break;
    case kMatchSelected:
    case kFetchSelected:
    case kFetchSelectedQuietly: {
      const MObject agent = selectedAgent();
      if (agent.isNull()) {
        if (mode != kFetchSelectedQuietly) MGlobal::displayError(kSelectAgentError);
        break;
      }
      if (mode == kMatchSelected) {
        matchRig(agent);
      } else {
        // A list of one lets the single fetch share the path, and so the record format, of mode 3.
        MObjectArray one;
        one.append(agent);
        setResult(fetchPoses(one));
      }
      break;
    }
    case kFetchAll:
      setResult(fetchPoses(allAgents()));
      break;
    case kMarkedBonesOfAll:
      setResult(markedBonePositions(allAgents()));
      break;
    default:
      break;
  }
  return MS::kSuccess;
}

}  // namespace throng
