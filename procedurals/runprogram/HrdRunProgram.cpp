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
    std::string line(buffer, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const std::string& answer = server.answer(line);
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    std::fflush(stdout);
  }
  std::free(buffer);
  return 0;
}
