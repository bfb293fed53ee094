// HrdRunProgram: the run-program procedural. The renderer starts it once and writes one request
// line at a time to its standard input; each answer (geometry text closed by the byte 0xFF) is
// written to standard output and flushed at once. The program ends, with status 0, at the end of
// its input. It takes no arguments and prints nothing else.
#include "procedurals/runprogram/RunProgramServer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  throng::RunProgramServer server;
  char* buffer = nullptr;
  std::size_t capacity = 0;
  ssize_t length;
  // Lines of any length are read whole; a last line without a line feed is served too.
  while ((length = getline(&buffer, &capacity, stdin)) >= 0) {
    // No request ends the program: one that cannot be served, even for want of memory, gets the
    // empty answer.
    std::string empty;
    const std::string* answer = &empty;
    try {
      std::size_t size = static_cast<std::size_t>(length);
      if (size > 0 && buffer[size - 1] == '\n') --size;
      answer = &server.answer(std::string(buffer, size));
    } catch (...) {
      empty = throng::RunProgramServer::emptyAnswer();
      answer = &empty;
    }
    std::fwrite(answer->data(), 1, answer->size(), stdout);
    std::fflush(stdout);
  }
  std::free(buffer);
  return 0;
}
