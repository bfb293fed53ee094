#pragma once
/// HrdMakeJointCacheCmd: the joint caches that carry a simulated crowd's poses to the mesh drive.
/// Both files live in the settings node's `outMD2Folder` (expanded as expandCachePath does) under
/// its `outMD2Name`, as 32-bit little-endian floats without header:
///   type list   folder/name.mbc      the count N of listed agents, then each one's `tempTypeId`
///   frame file  folder/name.F.mbc    one fetched pose record per listed agent (joint form with
///                                    the cloth tail, agent/RigMatch.h), in the type list's order
/// F is the current time truncated toward zero. The listed agents are the HrdAgent nodes in the
/// host's locator order that are visible (isMeshVisible) and whose type has an original rig (an
/// agent group of its type with an "OriginalAgent_" child holding a joint): an agent without one
/// would answer a record without joints, so it is left out of both files and the other agents'
/// blocks stay aligned with their types.
///
/// `-am` / `-actionMode` (integer, low 16 bits kept, default 0): 0 writes the type list, 2 reads it
/// back as the integer-array result (no result when it is missing), any other value writes the
/// frame file. A file that cannot be created shows "io error: cannot open file for write " and
/// its path and fails the command; a type list that ends before its count shows
/// kJointTypeListCutError with its path and answers the types it holds. Not undoable. Main thread.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MIntArray.h>
#include <maya/MObjectArray.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <string>
#include <vector>

namespace throng {

/// "io error: joint cache type list cut short in " + path.
extern const char* const kJointTypeListCutError;
/// "io error: cannot open file for write " + path.
extern const char* const kJointCacheWriteError;

class HrdMakeJointCacheCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdMakeJointCacheCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
  static MSyntax newSyntax();
};

/// The folder and base name of the joint caches from the settings node (empty without one).
struct JointCachePaths {
  std::string folder;
  std::string name;
  std::string typeList() const { return folder + "/" + name + ".mbc"; }
  std::string frameFile(int frame) const;
};
JointCachePaths readJointCachePaths();

/// The listed agents (see above), in listing order.
MObjectArray collectJointCacheAgents();

/// The types of a type list held as floats: the count (negative reads as 0), then that many types
/// truncated toward zero, as many as `values` holds. False when it holds fewer than its count.
bool parseJointTypeList(const std::vector<float>& values, MIntArray* types);

}  // namespace throng
