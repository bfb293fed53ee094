#pragma once
/// HrdSimpleCommand: the one command through which the interface scripts ask the plug-in small
/// things and reach a few tools. `-exe`/`-execute` (integer, default 1; only its low 16 bits
/// count, as a signed number) picks the handler; `-str`/`-stringParam` (text) is kept and read by
/// none. Values 1 to 36 and 38 to 40 each run one handler (kSimpleCommandCases); any other value
/// runs nothing. A handler whose preconditions fail does nothing, answers "_NULL_", or shows a
/// warning or an error: `doIt` always succeeds. Not undoable. Main thread only.
///
/// The tools of their own (the frame's cache files, the mesh bake and the mesh-drive updater, the
/// thumb fix) are below the command; tests call them directly as well.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MDoubleArray.h>
#include <maya/MObject.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>

#include <cstdint>
#include <string>

namespace throng {

/// The answer given when a singleton node or an agent's action is missing.
extern const char* const kSimpleNullAnswer;            // "_NULL_"
extern const char* const kSelectAgentWarning;          // "Please select an agent."
extern const char* const kSelectMeshWarning;           // "Please select a mesh."
extern const char* const kConnectSyncWarning;          // warning of case 34 when nothing can connect
extern const char* const kBakeNoMeshError;             // error of case 4 without a selected mesh
extern const char* const kNoTempSpaceJointError;       // "no found fixorientationtempspace joint"
extern const char* const kNoLeftThumbError;            // "no found left thumb original agent"
extern const char* const kNoRightThumbError;           // "no found right thum original agent"
extern const char* const kNoMeshDriveGroupStatement;   // the Python raise of case 26

class HrdSimpleCommand : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdSimpleCommand";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
  static MSyntax newSyntax();

  int16_t executeValue() const { return execute_; }
  const MString& stringParam() const { return stringParam_; }

 private:
  void parseArgs(const MArgList& args);
  void runCase(int value);

  int16_t execute_ = 1;
  MString stringParam_;
};

/// The handler value as the command keeps it: the low 16 bits, signed.
int16_t simpleCommandValue(long long flagValue);

/// The first selected object when it is a mesh, else the first mesh shape right below it; null
/// when there is none.
MObject firstSelectedMeshShape();

// ---- The frame's cache files ----

/// Case 8: the action cache file of the current frame ("mac"; `cacheFolder` expanded when it names
/// a variable, `cacheName` as stored) as doubles: the count as stored, then three values per agent
/// while the file holds them. A missing file answers an empty array.
MDoubleArray readAgentCacheFrame();

/// Case 29: joins the numbered parts cacheName + k (k from 1, up to the first missing one) of the
/// current frame's agent file into cacheFolder/cacheName.frame.mmc (`cacheFolder` as stored):
/// prints the first missing part number, the total count, and each part's count. The joined file is
/// written beside its final name and put in place only once every part was copied whole; a part
/// that vanished or a file that could not be written is shown as an error and leaves the older
/// joined file, if any, as it was. Answers the number of agents written (0 when nothing was).
int mergeAgentCacheParts();

// ---- Mesh tools ----

/// Case 4: the first selected mesh baked over the playback range into a new HrdBakeGeo node;
/// answers its name. Without a selected mesh shows kBakeNoMeshError and answers an empty text.
MString bakeSelectedMesh();

/// Case 26: the scene's time through one time-to-unit conversion node into `castsShadows` of every
/// mesh below the "MDGGrp_" groups.
void registerUpdater();

// ---- Action clips ----

/// Case 19: every action's thumb rotations passed through the joint "fixorientationtempspace"
/// (read as yxz, stored as xyz). An action that lacks either thumb name is left unchanged.
void fixThumbOrientation();

}  // namespace throng
