#include "RunProgram.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace riharness {

namespace {

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool RunProgram::start(const std::string& commandLine, std::string* error) {
  std::vector<std::string> words;
  std::istringstream in(commandLine);
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty()) {
    *error = "the run-program procedural names no program";
    return false;
  }
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    *error = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(output, O_CLOEXEC) != 0) {
    *error = std::string("no pipe: ") + std::strerror(errno);
    ::close(input[0]);
    ::close(input[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  if (failed != 0) {
    ::close(input[1]);
    ::close(output[0]);
    *error = "cannot start " + words[0] + ": " + std::strerror(failed);
    return false;
  }
  pid_ = pid;
  toProgram_ = input[1];
  fromProgram_ = output[0];
  return true;
}

bool RunProgram::ask(const std::string& detail, const std::string& data, int timeoutSeconds, std::string* answer,
                     std::string* error) {
  answer->swap(pending_);
  pending_.clear();
  if (!running()) {
    *error = "the program is not running";
    return false;
  }
  if (!writeAll(toProgram_, detail + " " + data + "\n")) {
    *error = "the program does not take its request (" + stop() + ")";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  char buffer[1 << 16];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      *error = "the program gave no answer within " + std::to_string(timeoutSeconds) + " s (" + stop() + ")";
      return false;
    }
    pollfd p{fromProgram_, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    ssize_t n = ::read(fromProgram_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = "the program ended without answering (" + stop() + ")";
      return false;
    }
    answer->append(buffer, static_cast<std::size_t>(n));
    std::size_t end = answer->find('\xff');
    if (end != std::string::npos) {
      // Bytes after the end mark belong to the next answer.
      pending_ = answer->substr(end + 1);
      answer->resize(end);
      return true;
    }
  }
}

std::string RunProgram::stop() {
  if (!running()) return "not running";
  if (toProgram_ >= 0) ::close(toProgram_);
  toProgram_ = -1;
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 200 && done == 0; ++i) {
    done = ::waitpid(pid_, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string how;
  if (done == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    how = "stopped after it did not end";
  } else if (done < 0) {
    how = "lost";
  } else if (WIFEXITED(status)) {
    how = "exit status " + std::to_string(WEXITSTATUS(status));
  } else {
    how = "ended by signal " + std::to_string(WTERMSIG(status));
  }
  if (fromProgram_ >= 0) ::close(fromProgram_);
  fromProgram_ = -1;
  pid_ = -1;
  return how;
}

}  // namespace riharness
