#pragma once
// Reading what the other renderers' stand-in exporters and the host program leave: the lines of
// a text that begin with given heads, and an exporter dump's text frame by frame
// (platform/maya's OtherPlugins.h: "frame <time>" lines, each followed by the meshes of that frame).

#include <ProgramRuns.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace exportdumps {

/// The lines of `text` that begin with one of `heads`, in order.
inline std::vector<std::string> linesStartingWith(const std::string& text, const std::vector<std::string>& heads) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    for (const std::string& head : heads)
      if (line.rfind(head, 0) == 0) out.push_back(line);
  return out;
}

/// The dump's text of each frame, by frame (the text after "frame ").
inline std::map<std::string, std::string> framesOf(const std::string& dumpPath) {
  std::istringstream in(throngtest::readFile(dumpPath));
  std::map<std::string, std::string> frames;
  std::string line, frame;
  while (std::getline(in, line)) {
    if (line.rfind("frame ", 0) == 0) {
      frame = line.substr(6);
    } else if (!frame.empty()) {
      frames[frame] += line + "\n";
    }
  }
  return frames;
}

}  // namespace exportdumps
