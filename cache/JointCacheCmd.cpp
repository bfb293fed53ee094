/*
 * Writes and reads back the joint cache: one file listing the types of the cached agents, and one
 * file of fetched poses per frame. doIt chooses the action, and both writers start from
 * collectJointCacheAgents so that their entries line up by position. Poses are gathered through
 * shared state: the original agents and an output array are published in mailboxes, fetchModeFlag
 * is raised, and pulling an agent's `_FetchMsg` plug makes it answer into that array. The type
 * list and a frame file match only while the same agents stay listed between the two writes.
 */
#include "cache/JointCacheCmd.h"

#include "cache/AgentCacheFiles.h"
#include "cache/CacheLayout.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/NodeTypeIds.h"
#include "core/PlugValues.h"
#include "core/SceneGraph.h"
#include "core/SceneLookups.h"

#include <win32crt/CrtConvert.h>

#include <maya/MAnimControl.h>
#include <maya/MArgDatabase.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MTime.h>

#include <cmath>
#include <cstdio>
#include <new>

namespace throng {

const char* const kJointTypeListCutError = "io error: joint cache type list cut short in ";
const char* const kJointCacheWriteError = "io error: cannot open file for write ";

namespace {

// Only these two values are told apart; doIt sends any other, 1 included, to the frame file.
enum JointCacheActionMode : short { kWriteTypeList = 0, kReadTypeList = 2 };

// The agent type's original agent holds at least one joint: its fetch then answers joint blocks.
// The group is the one the agent's rig match takes: the last of the original agents of its type.
bool typeHasOriginalRig(const MObjectArray& groups, short type) {
  // Searching from the back makes the first match the last group of the type. That group alone
  // decides: if it has no joint, an earlier group of the same type is not tried.
  for (unsigned i = groups.length(); i-- > 0;) {
    if (plugShort(groups[i], "tid") != type) continue;
    MFnDagNode group(groups[i]);
    for (unsigned c = 0; c < group.childCount(); ++c) {
      const MObject child = group.child(c);
      // The text may stand anywhere in the name, so a child with a prefix before it matches too.
      if (std::string(MFnDependencyNode(child).name().asChar()).find("OriginalAgent_") == std::string::npos)
        continue;
      MItDag joints;
      // The iterator visits joints only, so it is done at once when the child holds none.
      joints.reset(child, MItDag::kDepthFirst, MFn::kJoint);
      return !joints.isDone();
    }
    return false;
  }
  return false;
}

// The time is taken in the current UI unit and the cast drops the fraction, so 12.9 names the file
// of frame 12.
int jointCacheFrame() {
  return static_cast<int>(MAnimControl::currentTime().as(MTime::uiUnit()));
}

// Creates or empties the file first, so an earlier cache under the same path is replaced even when
// there is nothing to write. A failed write shows the same error as a failed open.
bool writeJointCacheFile(const std::string& path, const std::vector<float>& values) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    MGlobal::displayError((kJointCacheWriteError + path).c_str());
    return false;
  }
  // A frame without listed agents is an empty file.
  const bool written = values.empty() || writeCacheFloats(file, values);
  std::fclose(file);
  if (!written) MGlobal::displayError((kJointCacheWriteError + path).c_str());
  return written;
}

MStatus writeJointTypeList(const JointCachePaths& paths) {
  const MObjectArray agents = collectJointCacheAgents();
  // The count goes first, then the types in listing order: three agents of types 1, 1 and 4 give
  // 3, 1, 1, 4.
  std::vector<float> values{static_cast<float>(agents.length())};
  for (unsigned i = 0; i < agents.length(); ++i) values.push_back(plugFloat(agents[i], "tid"));
  return writeJointCacheFile(paths.typeList(), values) ? MS::kSuccess : MS::kFailure;
}

MStatus writeJointFrameFile(const JointCachePaths& paths) {
  const MObjectArray agents = collectJointCacheAgents();
  // Collected once and shared by the pulls below; it is not const because the mailbox takes its
  // address.
  MObjectArray groups = collectOriginalAgents();
  MDoubleArray poses;
  {
    // Both mailboxes must be open while the agents are pulled. The block closes them before the
    // poses are read and converted.
    MailboxScope<MObjectArray> groupScope(fetchedAgentNodes, &groups);
    MailboxScope<MDoubleArray> arrayScope(sharedDoubleArray, &poses);
    for (unsigned i = 0; i < agents.length(); ++i) {
      // The agent clears the flag once it has answered, so it is set before every pull.
      fetchModeFlag = 1;
      pullPlug(agents[i], "_FetchMsg");
    }
  }
  // Cleared here as well, so the flag is down after the loop whatever the last agent did, and
  // later evaluations do not run as fetches.
  fetchModeFlag = 0;
  std::vector<float> values(poses.length());
  // The fetch delivers doubles, while the file format holds 32-bit floats.
  for (unsigned i = 0; i < poses.length(); ++i) values[i] = static_cast<float>(poses[i]);
  return writeJointCacheFile(paths.frameFile(jointCacheFrame()), values) ? MS::kSuccess : MS::kFailure;
}

}  // namespace

std::string JointCachePaths::frameFile(int frame) const {
  return cacheFileName(folder, name, frame, "mbc");
}

JointCachePaths readJointCachePaths() {
  JointCachePaths paths;
  const MObject global = findGlobalNode();
  if (global.isNull()) return paths;
  paths.folder = expandCachePath(namedPlug(global, "outMD2Folder").asString()).asChar();
  paths.name = namedPlug(global, "outMD2Name").asString().asChar();
  return paths;
}

MObjectArray collectJointCacheAgents() {
  const MObjectArray groups = collectOriginalAgents();
  MObjectArray agents;
  for (MItDependencyNodes it(MFn::kLocator); !it.isDone(); it.next()) {
    const MObject node = it.item();
    // The iterator yields locators of all kinds, so the type id is tested first; a hidden agent is
    // left out along with its pose.
    if (!hasTypeId(node, kHrdAgentTypeId) || !isMeshVisible(node)) continue;
    if (typeHasOriginalRig(groups, plugShort(node, "tid"))) agents.append(node);
  }
  return agents;
}

// A list of 3, 1, 2 yields the types 1 and 2 and returns false, because one type is missing. A
// list of 1, 7, 9 yields only 7 and returns true, as values after the counted ones are ignored. An
// empty list has no count and returns false.
bool parseJointTypeList(const std::vector<float>& values, MIntArray* types) {
  types->clear();
  if (values.empty()) return false;
  // A negative or unreadable count lists nothing.
  const double count = values[0] > 0.0f ? std::floor(static_cast<double>(values[0])) : 0.0;
  for (size_t i = 1; i < values.size() && static_cast<double>(i) <= count; ++i) types->append(crtToInt32(values[i]));
  return static_cast<double>(types->length()) >= count;
}

void* HrdMakeJointCacheCmd::creator() {
  return new (std::nothrow) HrdMakeJointCacheCmd;
}

MSyntax HrdMakeJointCacheCmd::newSyntax() {
  MSyntax syntax;
  syntax.addFlag("-am", "-actionMode", MSyntax::kLong);
  return syntax;
}

MStatus HrdMakeJointCacheCmd::doIt(const MArgList& args) {
  MStatus status;
  MArgDatabase db(syntax(), args, &status);
  if (!status) return status;
  int value = 0;
  if (db.isFlagSet("-am")) db.getFlagArgument("-am", 0, value);
  // Keeping the low 16 bits means that 65538 acts as mode 2.
  const short mode = static_cast<short>(value);
  const JointCachePaths paths = readJointCachePaths();

  if (mode == kWriteTypeList) return writeJointTypeList(paths);
  if (mode != kReadTypeList) return writeJointFrameFile(paths);

  std::FILE* file = std::fopen(paths.typeList().c_str(), "rb");
  // A missing type list is not an error: the command succeeds without a result, which a caller
  // such as HrdGetRenderGeoCmd sees as an empty array.
  if (file == nullptr) return MS::kSuccess;
  std::vector<float> values;
  FileFloatReader reader(file);
  // Only as many floats as the count asks for, and never past the end of the file.
  float read = 0.0f;
  // The first value read is the count itself, so the loop stops once the size exceeds it: a count
  // of 3 stops at 4 values, and a negative count stops after the first.
  while (reader.next(&read)) {
    values.push_back(read);
    if (static_cast<float>(values.size()) > values[0]) break;
  }
  std::fclose(file);
  MIntArray types;
  // A short list is reported but still answered with the types it holds, and the command succeeds.
  if (!parseJointTypeList(values, &types)) MGlobal::displayError((kJointTypeListCutError + paths.typeList()).c_str());
  setResult(types);
  return MS::kSuccess;
}

}  // namespace throng
