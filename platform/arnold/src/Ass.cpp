// Scene-file blocks into nodes, and nodes into text.
#include "Internal.h"

#include <aihost/Ass.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace aihost {

namespace {

struct Token {
  std::string text;
  bool quoted = false;
  int line = 0;
};

// The tokens of a text: words, quoted strings (escapes \" and \\), and the braces on their own.
std::vector<Token> tokenize(std::string_view text, const std::string& file, std::vector<std::string>* errors) {
  std::vector<Token> out;
  int line = 1;
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '{' || c == '}') {
      out.push_back({std::string(1, c), false, line});
      ++i;
    } else if (c == '"') {
      Token t{"", true, line};
      ++i;
      bool closed = false;
      while (i < text.size() && text[i] != '\n') {
        char d = text[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\')) d = text[i++];
        t.text += d;
      }
      if (!closed) errors->push_back(file + ":" + std::to_string(line) + ": a string is not closed on its line");
      out.push_back(std::move(t));
    } else {
      std::size_t start = i;
      while (i < text.size() && !std::strchr(" \t\r\n{}\"#", text[i])) ++i;
      out.push_back({std::string(text.substr(start, i - start)), false, line});
    }
  }
  return out;
}

bool isBrace(const Token& t, char brace) { return !t.quoted && t.text.size() == 1 && t.text[0] == brace; }

bool isNumber(const Token& t) {
  if (t.quoted || t.text.empty()) return false;
  char* end = nullptr;
  std::strtod(t.text.c_str(), &end);
  return end == t.text.c_str() + t.text.size();
}

struct TypeWord {
  const char* name;
  AtByte type;
  int components;  // numbers (or words) per element
};

constexpr TypeWord kTypeWords[] = {
    {"BYTE", AI_TYPE_BYTE, 1},     {"INT", AI_TYPE_INT, 1},         {"UINT", AI_TYPE_UINT, 1},
    {"BOOL", AI_TYPE_BOOLEAN, 1},  {"BOOLEAN", AI_TYPE_BOOLEAN, 1}, {"FLOAT", AI_TYPE_FLOAT, 1},
    {"RGB", AI_TYPE_RGB, 3},       {"RGBA", AI_TYPE_RGBA, 4},       {"VECTOR", AI_TYPE_VECTOR, 3},
    {"POINT", AI_TYPE_POINT, 3},   {"POINT2", AI_TYPE_POINT2, 2},   {"STRING", AI_TYPE_STRING, 1},
    {"NODE", AI_TYPE_NODE, 1},     {"ENUM", AI_TYPE_ENUM, 1},       {"MATRIX", AI_TYPE_MATRIX, 16},
};

const TypeWord* typeWord(const std::string& word) {
  for (const TypeWord& t : kTypeWords)
    if (word == t.name) return &t;
  return nullptr;
}

int componentsOf(AtByte type) {
  for (const TypeWord& t : kTypeWords)
    if (t.type == type) return t.components;
  return 1;
}

// An array's header "count keys TYPE" at `at`: the number of values that follow it, or -1.
long long arrayHeaderValues(const std::vector<Token>& tokens, std::size_t at) {
  if (at + 3 > tokens.size()) return -1;
  char* end = nullptr;
  long long values = 1;
  for (std::size_t k = at; k < at + 2; ++k) {
    const Token& t = tokens[k];
    if (t.quoted || t.text.empty()) return -1;
    long long n = std::strtoll(t.text.c_str(), &end, 10);
    if (end != t.text.c_str() + t.text.size() || n < 0 || n > (1LL << 31)) return -1;
    values *= n;
  }
  const TypeWord* type = tokens[at + 2].quoted ? nullptr : typeWord(tokens[at + 2].text);
  return type ? values * type->components : -1;
}

bool readInt(const std::string& text, long long low, long long high, long long* out) {
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, ec] = std::from_chars(first, last, *out);
  return ec == std::errc() && end == last && *out >= low && *out <= high;
}

bool readFloat(const std::string& text, float* out) {
  char* end = nullptr;
  errno = 0;
  *out = std::strtof(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && errno == 0;
}

bool readBool(const std::string& text, bool* out) {
  if (text == "true" || text == "on" || text == "1") return *out = true, true;
  if (text == "false" || text == "off" || text == "0") return *out = false, true;
  return false;
}

std::string floatText(float v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  return out + "\"";
}

// One value of type `type` from `words` starting at `*next`; false when they do not make one.
bool setElement(AtArray* array, AtUInt32 index, AtByte type, const std::vector<std::string>& words, std::size_t* next) {
  auto take = [&](std::size_t n) { return *next + n <= words.size(); };
  float f[3];
  long long n = 0;
  bool b = false;
  switch (type) {
    case AI_TYPE_BYTE:
      return take(1) && readInt(words[*next], 0, 255, &n) && AiArraySetByte(array, index, static_cast<AtByte>(n)) && ++*next;
    case AI_TYPE_INT:
      return take(1) && readInt(words[*next], INT_MIN, INT_MAX, &n) && AiArraySetInt(array, index, static_cast<int>(n)) && ++*next;
    case AI_TYPE_UINT:
      return take(1) && readInt(words[*next], 0, UINT_MAX, &n) && AiArraySetUInt(array, index, static_cast<AtUInt32>(n)) && ++*next;
    case AI_TYPE_BOOLEAN:
      return take(1) && readBool(words[*next], &b) && AiArraySetBool(array, index, b) && ++*next;
    case AI_TYPE_FLOAT:
      return take(1) && readFloat(words[*next], &f[0]) && AiArraySetFlt(array, index, f[0]) && ++*next;
    case AI_TYPE_POINT2:
      if (!take(2) || !readFloat(words[*next], &f[0]) || !readFloat(words[*next + 1], &f[1])) return false;
      *next += 2;
      return AiArraySetPnt2(array, index, (AtPoint2{f[0], f[1]}));
    case AI_TYPE_POINT:
    case AI_TYPE_VECTOR:
      if (!take(3)) return false;
      for (int k = 0; k < 3; ++k)
        if (!readFloat(words[*next + static_cast<std::size_t>(k)], &f[k])) return false;
      *next += 3;
      return type == AI_TYPE_POINT ? AiArraySetPnt(array, index, (AtPoint{f[0], f[1], f[2]}))
                                   : AiArraySetVec(array, index, (AtVector{f[0], f[1], f[2]}));
    case AI_TYPE_STRING:
      return take(1) && AiArraySetStr(array, index, words[(*next)++].c_str());
    case AI_TYPE_MATRIX: {
      AtMatrix m;
      if (!take(16)) return false;
      for (int k = 0; k < 16; ++k)
        if (!readFloat(words[*next + static_cast<std::size_t>(k)], &m[k / 4][k % 4])) return false;
      *next += 16;
      return AiArraySetMtx(array, index, m);
    }
  }
  return false;
}

// Sets one parameter from its value words; false when they do not fit its type.
bool setParam(AtNode* node, const ParamInfo& p, const std::vector<std::string>& words) {
  const char* name = p.name.c_str();
  float f[3];
  long long n = 0;
  bool b = false;
  switch (p.type) {
    case AI_TYPE_STRING:
      // A value left out ("shader" followed by nothing) is the empty text.
      if (words.size() > 1) return false;
      AiNodeSetStr(node, name, words.empty() ? "" : words[0].c_str());
      return true;
    case AI_TYPE_INT:
      if (words.size() != 1 || !readInt(words[0], INT_MIN, INT_MAX, &n)) return false;
      AiNodeSetInt(node, name, static_cast<int>(n));
      return true;
    case AI_TYPE_UINT:
      if (words.size() != 1 || !readInt(words[0], 0, UINT_MAX, &n)) return false;
      AiNodeSetUInt(node, name, static_cast<AtUInt32>(n));
      return true;
    case AI_TYPE_BYTE:
      if (words.size() != 1 || !readInt(words[0], 0, 255, &n)) return false;
      AiNodeSetByte(node, name, static_cast<AtByte>(n));
      return true;
    case AI_TYPE_BOOLEAN:
      if (words.size() != 1 || !readBool(words[0], &b)) return false;
      AiNodeSetBool(node, name, b);
      return true;
    case AI_TYPE_FLOAT:
      if (words.size() != 1 || !readFloat(words[0], &f[0])) return false;
      AiNodeSetFlt(node, name, f[0]);
      return true;
    case AI_TYPE_POINT2:
      if (words.size() != 2 || !readFloat(words[0], &f[0]) || !readFloat(words[1], &f[1])) return false;
      AiNodeSetPnt2(node, name, f[0], f[1]);
      return true;
    case AI_TYPE_POINT:
    case AI_TYPE_VECTOR:
    case AI_TYPE_RGB:
      if (words.size() != 3) return false;
      for (int k = 0; k < 3; ++k)
        if (!readFloat(words[static_cast<std::size_t>(k)], &f[k])) return false;
      if (p.type == AI_TYPE_POINT) AiNodeSetPnt(node, name, f[0], f[1], f[2]);
      if (p.type == AI_TYPE_VECTOR) AiNodeSetVec(node, name, f[0], f[1], f[2]);
      if (p.type == AI_TYPE_RGB) AiNodeSetRGB(node, name, f[0], f[1], f[2]);
      return true;
    case AI_TYPE_ARRAY: {
      // "count keys TYPE values...": the count of elements per key, the keys, the element type.
      // Without the header the values are the elements of one key. A list of nodes fills an array
      // of their names.
      long long count = 0, keys = 1;
      std::size_t next = 0;
      if (words.size() >= 3 && typeWord(words[2])) {
        const bool nodeNames = p.elementType == AI_TYPE_STRING && words[2] == "NODE";
        if (!readInt(words[0], 0, INT_MAX, &count) || !readInt(words[1], 1, 255, &keys) ||
            (words[2] != typeName(p.elementType) && !nodeNames))
          return false;
        next = 3;
      } else {
        const std::size_t per = static_cast<std::size_t>(componentsOf(p.elementType));
        if (words.size() % per != 0) return false;
        count = static_cast<long long>(words.size() / per);
      }
      AtArray* array = AiArrayAllocate(static_cast<AtUInt32>(count), static_cast<AtByte>(keys), p.elementType);
      if (!array) return false;
      for (AtUInt32 i = 0; i < static_cast<AtUInt32>(count * keys); ++i) {
        if (!setElement(array, i, p.elementType, words, &next)) {
          AiArrayDestroy(array);
          return false;
        }
      }
      if (next != words.size()) {
        AiArrayDestroy(array);
        return false;
      }
      AiNodeSetArray(node, name, array);
      return true;
    }
  }
  return false;
}

void appendElement(std::string& out, const AtArray* a, AtUInt32 i) {
  switch (a->type) {
    case AI_TYPE_BOOLEAN:
      out += AiArrayGetBool(a, i) ? "true" : "false";
      return;
    case AI_TYPE_BYTE:
      out += std::to_string(AiArrayGetByte(a, i));
      return;
    case AI_TYPE_INT:
      out += std::to_string(AiArrayGetInt(a, i));
      return;
    case AI_TYPE_UINT:
      out += std::to_string(AiArrayGetUInt(a, i));
      return;
    case AI_TYPE_FLOAT:
      out += floatText(AiArrayGetFlt(a, i));
      return;
    case AI_TYPE_POINT:
    case AI_TYPE_VECTOR:
    case AI_TYPE_RGB: {
      AtPoint p;
      std::memcpy(&p, static_cast<const char*>(a->data) + sizeof(AtPoint) * i, sizeof p);
      out += floatText(p.x) + " " + floatText(p.y) + " " + floatText(p.z);
      return;
    }
    case AI_TYPE_POINT2: {
      AtPoint2 p = AiArrayGetPnt2(a, i);
      out += floatText(p.x) + " " + floatText(p.y);
      return;
    }
    case AI_TYPE_STRING:
      out += quoted(AiArrayGetStr(a, i));
      return;
    case AI_TYPE_MATRIX: {
      AtMatrix m;
      AiArrayGetMtx(a, i, m);
      for (int k = 0; k < 16; ++k) out += (k == 0 ? "" : " ") + floatText(m[k / 4][k % 4]);
      return;
    }
  }
}

}  // namespace

std::vector<AssBlock> readAss(std::string_view text, const std::string& file, std::vector<std::string>* errors) {
  std::vector<Token> tokens = tokenize(text, file, errors);
  std::vector<AssBlock> blocks;
  std::size_t i = 0;
  while (i < tokens.size()) {
    const Token& type = tokens[i];
    if (type.quoted || isBrace(type, '{') || isBrace(type, '}') || i + 1 >= tokens.size() || !isBrace(tokens[i + 1], '{')) {
      errors->push_back(file + ":" + std::to_string(type.line) + ": expected a node block, found \"" + type.text + "\"");
      // Pass over the rest of that line.
      int line = type.line;
      while (i < tokens.size() && tokens[i].line == line) ++i;
      continue;
    }
    AssBlock block;
    block.type = type.text;
    block.line = type.line;
    i += 2;
    bool closed = false;
    while (i < tokens.size()) {
      if (isBrace(tokens[i], '}')) {
        closed = true;
        ++i;
        break;
      }
      // A parameter: its name, then its values. An array with its header "count keys TYPE" takes
      // as many values as the header says, on as many lines as they fill; any other value runs to
      // the line's end and on over the lines that go on with numbers or quoted strings (a matrix
      // of four rows). A bare word that begins a line begins the next parameter.
      AssLine entry;
      entry.line = tokens[i].line;
      entry.name = tokens[i].text;
      ++i;
      long long counted = entry.name == "declare" ? -1 : arrayHeaderValues(tokens, i);
      if (counted >= 0) {
        // Elements that are words (names, booleans) may stand at a line's start; numbers must.
        const std::string& element = tokens[i + 2].text;
        const bool numeric = element != "STRING" && element != "NODE" && element != "ENUM" && element != "BOOL" &&
                             element != "BOOLEAN";
        for (int k = 0; k < 3; ++k) entry.values.push_back(tokens[i++].text);
        for (long long k = 0; k < counted && i < tokens.size() && !isBrace(tokens[i], '}'); ++k) {
          if (numeric && !isNumber(tokens[i]) && tokens[i].line != entry.line) break;
          entry.values.push_back(tokens[i++].text);
        }
      } else {
        int line = entry.line;
        while (i < tokens.size() && !isBrace(tokens[i], '}') &&
               (tokens[i].line == line || (entry.name != "declare" && (isNumber(tokens[i]) || tokens[i].quoted)))) {
          line = tokens[i].line;
          entry.values.push_back(tokens[i++].text);
        }
      }
      block.lines.push_back(std::move(entry));
    }
    if (!closed) {
      errors->push_back(file + ":" + std::to_string(block.line) + ": the " + block.type + " block is not closed");
      break;
    }
    blocks.push_back(std::move(block));
  }
  return blocks;
}

AtNode* makeNode(const AssBlock& block, const std::string& file, std::vector<std::string>* errors) {
  if (!AiNodeEntryLookUp(block.type.c_str())) return nullptr;
  AtNode* node = AiNode(block.type.c_str());
  if (!node) return nullptr;
  auto problem = [&](const AssLine& l, const std::string& what) {
    errors->push_back(file + ":" + std::to_string(l.line) + ": " + block.type + " parameter \"" + l.name + "\": " + what);
  };
  for (const AssLine& l : block.lines) {
    if (l.name != "declare") continue;
    std::string declaration;
    for (std::size_t k = 1; k < l.values.size(); ++k) declaration += (k > 1 ? " " : "") + l.values[k];
    if (l.values.size() < 3 || !AiNodeDeclare(node, l.values[0].c_str(), declaration.c_str()))
      problem(l, "cannot be declared as \"" + declaration + "\"");
  }
  std::vector<ParamInfo> known = params(node);
  for (const AssLine& l : block.lines) {
    if (l.name == "declare") continue;
    const ParamInfo* p = nullptr;
    for (const ParamInfo& k : known)
      if (k.name == l.name) p = &k;
    if (!p) {
      problem(l, "is not a parameter of this node");
      continue;
    }
    if (!setParam(node, *p, l.values)) problem(l, std::string("the value does not fit its type ") + typeName(p->type));
  }
  return node;
}

std::string dumpNode(const AtNode* node) {
  std::string out = std::string(AiNodeEntryGetName(AiNodeGetNodeEntry(node))) + " " + quoted(AiNodeGetName(node)) + "\n";
  for (const ParamInfo& p : params(node)) {
    if (!p.set) continue;
    const char* name = p.name.c_str();
    out += " " + p.name + " ";
    switch (p.type) {
      case AI_TYPE_STRING:
        out += "STRING " + quoted(AiNodeGetStr(node, name));
        break;
      case AI_TYPE_INT:
        out += "INT " + std::to_string(AiNodeGetInt(node, name));
        break;
      case AI_TYPE_UINT:
        out += "UINT " + std::to_string(AiNodeGetUInt(node, name));
        break;
      case AI_TYPE_BYTE:
        out += "BYTE " + std::to_string(AiNodeGetByte(node, name));
        break;
      case AI_TYPE_BOOLEAN:
        out += std::string("BOOL ") + (AiNodeGetBool(node, name) ? "true" : "false");
        break;
      case AI_TYPE_FLOAT:
        out += "FLOAT " + floatText(AiNodeGetFlt(node, name));
        break;
      case AI_TYPE_POINT2: {
        AtPoint2 v = AiNodeGetPnt2(node, name);
        out += "POINT2 " + floatText(v.x) + " " + floatText(v.y);
        break;
      }
      case AI_TYPE_POINT:
      case AI_TYPE_VECTOR:
      case AI_TYPE_RGB: {
        AtPoint v = p.type == AI_TYPE_POINT ? AiNodeGetPnt(node, name) : AiNodeGetVec(node, name);
        if (p.type == AI_TYPE_RGB) {
          AtRGB c = AiNodeGetRGB(node, name);
          v = {c.r, c.g, c.b};
        }
        out += std::string(typeName(p.type)) + " " + floatText(v.x) + " " + floatText(v.y) + " " + floatText(v.z);
        break;
      }
      case AI_TYPE_ARRAY: {
        const AtArray* a = AiNodeGetArray(node, name);
        if (!a) {
          out += std::string("ARRAY ") + typeName(p.elementType) + " none";
          break;
        }
        out += std::string("ARRAY ") + typeName(a->type) + " " + std::to_string(a->nelements) + " elements " +
               std::to_string(a->nkeys) + (a->nkeys == 1 ? " key" : " keys");
        for (AtUInt32 k = 0; k < a->nkeys; ++k) {
          out += "\n  key " + std::to_string(k) + ":";
          for (AtUInt32 e = 0; e < a->nelements; ++e) {
            out += e == 0 ? " " : ", ";
            appendElement(out, a, k * a->nelements + e);
          }
        }
        break;
      }
      default:
        out += typeName(p.type);
    }
    out += "\n";
  }
  return out;
}

}  // namespace aihost
