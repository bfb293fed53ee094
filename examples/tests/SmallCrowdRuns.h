#pragma once
// Runs of the host program on the small test crowd (scenes/small_crowd.mel): the plug-in loaded,
// the scene built and played by MEL text given by the test, and what the run printed read back as
// the agents of every frame.

#include <ProgramRuns.h>

#include <map>
#include <sstream>
#include <string>

namespace smallcrowd {

/// One agent as smallCrowdPrint prints it.
struct Agent {
  double x = 0.0, y = 0.0, z = 0.0;
  double scale = 1.0;
};

/// The agents of one printed frame, by transform name.
using Agents = std::map<std::string, Agent>;

struct Run {
  int status = -1;     ///< the host program's exit status
  std::string output;  ///< both of its streams
  bool played = false; ///< "played" was printed: the script ran to its end
  std::map<int, Agents> frames;

  /// The agents of `frame` (none when it was not printed).
  const Agents& at(int frame) const {
    static const Agents none;
    const auto it = frames.find(frame);
    return it == frames.end() ? none : it->second;
  }
};

inline Run parse(Run run) {
  std::istringstream in(run.output);
  int frame = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "frame") {
      words >> frame;
      run.frames[frame];
    } else if (first == "agent" && frame >= 0) {
      std::string name;
      Agent a;
      if (words >> name >> a.x >> a.y >> a.z >> a.scale) run.frames[frame][name] = a;
    } else if (line == "played") {
      run.played = true;
    }
  }
  return run;
}

/// The host program with the deliverable, the fixture script, then `mel`.
inline Run play(const std::string& mel) {
  const std::string command = throngtest::buildProgram("throng-host") + " -p " + THRONG_BUILD_DIR +
                              "/plug-ins/ThrongBriskForMaya2014.so -s " + THRONG_SOURCE_DIR +
                              "/examples/tests/scenes/small_crowd.mel -c '" + mel + "'";
  Run run;
  run.status = throngtest::runCommand(command, &run.output);
  return parse(run);
}

}  // namespace smallcrowd
