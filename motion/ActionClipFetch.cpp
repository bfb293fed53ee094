// The requester's side of a clip fetch: the request read from an action node's clip attributes,
// and the pulls of `_FetchMsg`.

#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "motion/ActionNode.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>

#include <algorithm>

namespace throng {
namespace {

// The first `count` elements of a numeric array plug; elements that do not exist take `fill`.
// Each existing element below `count` is read once.
template <typename T>
std::vector<T> readElements(const MPlug& array, size_t count, T fill) {
  std::vector<T> values(count, fill);
  MIntArray present;
  array.getExistingArrayAttributeIndices(present);
  for (unsigned int i = 0; i < present.length(); ++i) {
    const int k = present[i];
    if (k < 0 || static_cast<size_t>(k) >= count) continue;
    values[static_cast<size_t>(k)] =
        static_cast<T>(array.elementByLogicalIndex(static_cast<unsigned int>(k)).asDouble());
  }
  return values;
}

// Every existing element of a numeric array plug, in index order.
std::vector<float> readAllElements(const MPlug& array) {
  MIntArray present;
  array.getExistingArrayAttributeIndices(present);
  std::vector<float> values;
  values.reserve(present.length());
  for (unsigned int i = 0; i < present.length(); ++i)
    values.push_back(array.elementByLogicalIndex(static_cast<unsigned int>(present[i])).asFloat());
  return values;
}

std::vector<std::string> readNames(const MPlug& array, size_t count) {
  std::vector<std::string> names(count);
  MIntArray present;
  array.getExistingArrayAttributeIndices(present);
  for (unsigned int i = 0; i < present.length(); ++i) {
    const int k = present[i];
    if (k >= 0 && static_cast<size_t>(k) < count)
      names[static_cast<size_t>(k)] =
          array.elementByLogicalIndex(static_cast<unsigned int>(k)).asString().asChar();
  }
  return names;
}

// The child array plug of element `frame` of a per-frame compound array.
MPlug frameValues(const MPlug& compoundArray, unsigned int frame) {
  return compoundArray.elementByLogicalIndex(frame).child(0);
}

// The request of an agent with `agentBones` bones below its root, from the node's attributes.
void readClipRequest(const MFnDependencyNode& fn, short agentBones, ActionClipData* request) {
  request->lastBoneIndex = agentBones;
  request->frameCount = fn.findPlug("length", false).asShort();
  const size_t frames = static_cast<size_t>(std::max<short>(request->frameCount, 0));
  const size_t bones = static_cast<size_t>(std::max(agentBones + 1, 0));

  request->rootMotion = readElements<float>(fn.findPlug("agentData", false), frames * 6, 0.0f);
  const MPlug channels = fn.findPlug("actionDataArray", false);
  const MPlug scales = fn.findPlug("scaleDataArray", false);
  const MPlug custom = fn.findPlug("customDataArray", false);
  const bool withScales = cacheScaleFlag != 0;
  for (unsigned int f = 0; f < frames; ++f) {
    request->boneChannels.push_back(readElements<float>(frameValues(channels, f), bones * 6, 0.0f));
    request->boneScales.push_back(withScales ? readElements<float>(frameValues(scales, f), bones * 3, 1.0f)
                                             : std::vector<float>(bones * 3, 1.0f));
    request->customValues.push_back(readAllElements(frameValues(custom, f)));
    request->customFrameCounts.push_back(static_cast<short>(request->customValues.back().size()));
  }
  request->customDataCounts = readElements<short>(fn.findPlug("customDataNums", false), bones, 0);
  request->matchByName = fn.findPlug("matchName", false).asBool() ? 1 : 0;
  request->boneNames = readNames(fn.findPlug("boneNameList", false), bones);
}

}  // namespace

void fetchActionClip(const MObject& action, short agentBones, ActionClipData* result) {
  result->lastBoneIndex = agentBones;
  result->clip = nullptr;
  MStatus status;
  MFnDependencyNode fn(action, &status);
  if (!status || fn.typeId() != HrdAction::id) return;

  MailboxScope<ActionClipData> answerTo(actionFetchResult, result);
  MPlug isCached = fn.findPlug("isCached", false);
  if (isCached.asBool()) {
    pullPlug(action, "_FetchMsg");
    if (result->clip) return;
  }
  isCached.setValue(true);
  ActionClipData request;
  readClipRequest(fn, agentBones, &request);
  MailboxScope<ActionClipData> requestFrom(actionFetchRequest, &request);
  pullPlug(action, "_FetchMsg");
}

}  // namespace throng
