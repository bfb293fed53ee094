// A run-program procedural for the harness tests (not part of the product). For each request line
// "DETAIL square SIZE" it answers a square of that size, with the number of requests this process
// has served, its process id and the detail it was given; "DETAIL fail" ends it without answering.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

int main() {
  int served = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    ++served;
    std::istringstream in(line);
    double detail = 0;
    std::string word;
    float size = 1;
    in >> detail >> word >> size;
    if (word == "fail") return 3;
    std::printf("AttributeBegin\n");
    std::printf("Attribute \"user\" \"uniform float served\" [ %d ] \"uniform float process\" [ %d ] "
                "\"uniform float detail\" [ %g ]\n",
                served, static_cast<int>(getpid()), detail);
    std::printf("PointsPolygons [ 4 ] [ 0 1 2 3 ] \"P\" [ 0 0 0 %g 0 0 %g %g 0 0 %g 0 ]\n", size, size, size, size);
    std::printf("AttributeEnd\n");
    std::fputc(0xFF, stdout);
    std::fflush(stdout);
  }
  return 0;
}
