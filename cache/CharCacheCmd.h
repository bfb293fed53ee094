#pragma once
/// HrdCharCacheCmd: what a character cache file (cache/CharacterCache.h) holds, for scripts. The
/// file is `scFolder` of the settings node, as stored, + "/agent" + the agent id + ".mcc".
/// Flags (each long form read after its short form, so the long one wins):
///   -aid / -agentId    (integer, kept as 16-bit)  the agent id of the file
///   -sf / -startFrame, -ef / -endFrame (integers) kept; no option uses them
///   -opt / -option     (integer, kept as 16-bit)  what to answer:
///     0 S and E; 1 the first frame's agent type; 2 the bone names of the type's original agent
///     (each name cut before "_ogb_", and after the namespace's ":"), after printing the agent
///     group's and the original agent's names; 3 per frame and joint block its nine translate,
///     rotate (degrees, as stored) and scale values; 4 per frame and joint block K + 0.1 and the K
///     custom values; 5 per frame the values from the third up to the last (without it).
///     Any other option answers nothing. Options 2 answers a string array, the others doubles.
///   -h / -help         (boolean)  prints kCharCacheHelpLines instead.
/// A missing file shows the error "No character cache found in " and the path; a damaged one the
/// error of cache/CharacterCache.h, with what was read before it. Always succeeds; not undoable.
/// Main thread only.

#include "core/SetupCommand.h"

#include <maya/MArgList.h>
#include <maya/MSyntax.h>

#include <cstdint>

namespace throng {

/// The help text's 13 lines, as printed (each followed by a line end).
extern const char* const kCharCacheHelpLines[13];
/// "No character cache found in ".
extern const char* const kNoCharCacheError;

class HrdCharCacheCmd : public SetupCommand {
 public:
  static constexpr const char* kName = "HrdCharCacheCmd";
  MStatus doIt(const MArgList& args) override;
  static void* creator();
  static MSyntax newSyntax();

 private:
  MStatus parseArgs(const MArgList& args);

  int16_t agentId_ = 0;
  int32_t startFrame_ = 0;
  int32_t endFrame_ = 0;
  int16_t option_ = 0;
  bool help_ = false;
};

}  // namespace throng
