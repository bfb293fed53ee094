// A run-program procedural's helper process, as a renderer keeps it: started once, fed one request
// line at a time on its standard input, answering RIB on its standard output closed by the byte 0xFF.
#pragma once

#include <string>
#include <sys/types.h>

namespace riharness {

class RunProgram {
 public:
  /// Starts `commandLine` (the program, then blank-separated arguments; no shell). False with
  /// `error` set when it cannot start.
  bool start(const std::string& commandLine, std::string* error);
  /// Sends "detail data\n" and reads the answer up to the byte 0xFF (not included). False with
  /// `error` set when the program ends or stalls before answering; it is then stopped.
  bool ask(const std::string& detail, const std::string& data, int timeoutSeconds, std::string* answer,
           std::string* error);
  bool running() const { return pid_ > 0; }
  /// Closes its input, waits for it to end (stopping it when it does not) and reports how it ended.
  std::string stop();
  ~RunProgram() { stop(); }

 private:
  pid_t pid_ = -1;
  int toProgram_ = -1;
  int fromProgram_ = -1;
  std::string pending_;
};

}  // namespace riharness
