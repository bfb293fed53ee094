// What lies behind AtNode and AtArray.
#pragma once

#include <ai.h>
#include <aihost/Universe.h>

#include <deque>
#include <string>
#include <vector>

struct AtNodeEntry {
  struct Param {
    const char* name;
    AtByte type;
    AtByte elementType;
  };
  const char* name;
  std::vector<Param> params;
};

struct AtNode {
  struct Value {
    bool set = false;
    bool b = false;
    int i = 0;
    AtUInt32 u = 0;
    float f = 0;
    AtPoint p{0, 0, 0};
    AtPoint2 p2{0, 0};
    const char* str = "";
    AtArray* array = nullptr;
  };
  struct Param {
    std::string name;
    AtByte type;
    AtByte elementType;
    bool user;
    Value value;
  };
  const AtNodeEntry* entry = nullptr;
  std::vector<Param> params;
  // Every string ever set on the node: a string handed out stays valid while the node lives.
  std::deque<std::string> strings;
};

namespace aihost::detail {

/// An array with what the stand-in keeps beside the public fields.
struct ArrayImpl : AtArray {
  bool warnedPointIntoVector = false;
  std::deque<std::string> strings;
};

std::size_t elementSize(AtByte type);
/// Logs a message that is already text (never a format).
void log(Severity severity, const std::string& text);
/// A node's name for messages.
std::string describe(const AtNode* node);

}  // namespace aihost::detail
