// The Python call forms the host serves without an interpreter.

#include <mayahost/PythonForms.h>

#include <mayahost/Log.h>
#include <mayahost/SceneFile.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

namespace mhost {

namespace {

const char* const kNoPython = "Python is not available in this host";
const char* const kRaise = "raise Exception";

struct Table {
  std::mutex mutex;
  std::map<std::string, PythonCallHandler> calls;
  std::map<std::string, PythonCallHandler> texts;
  std::vector<std::string> record;
};

Table& table();

// ---- literals ----

bool isIdentifierStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(unsigned long code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Reads `count` hex digits at text[*i + 1 …]; false when they are not all there.
bool hexEscape(const std::string& text, size_t* i, int count, unsigned long* code) {
  *code = 0;
  for (int k = 1; k <= count; ++k) {
    if (*i + k >= text.size()) return false;
    int d = hexDigit(text[*i + k]);
    if (d < 0) return false;
    *code = *code * 16 + static_cast<unsigned long>(d);
  }
  *i += static_cast<size_t>(count);
  return true;
}

// One escape after a backslash at text[*i] (non-raw literal); *i ends on the escape's last char.
bool escape(const std::string& text, size_t* i, bool unicode, std::string* out) {
  if (*i + 1 >= text.size()) return false;
  const char c = text[++*i];
  unsigned long code = 0;
  switch (c) {
    case '\n':
      return true;
    case '\\':
      *out += '\\';
      return true;
    case '\'':
      *out += '\'';
      return true;
    case '"':
      *out += '"';
      return true;
    case 'a':
      *out += '\a';
      return true;
    case 'b':
      *out += '\b';
      return true;
    case 'f':
      *out += '\f';
      return true;
    case 'n':
      *out += '\n';
      return true;
    case 'r':
      *out += '\r';
      return true;
    case 't':
      *out += '\t';
      return true;
    case 'v':
      *out += '\v';
      return true;
    case 'x':
      if (!hexEscape(text, i, 2, &code)) return false;
      *out += static_cast<char>(code);
      return true;
    case 'u':
    case 'U':
      if (!unicode) break;
      if (!hexEscape(text, i, c == 'u' ? 4 : 8, &code) || code > 0x10FFFF) return false;
      appendUtf8(code, out);
      return true;
    case 'N':
      if (unicode) return false;  // named characters: not served
      break;
    default:
      if (c >= '0' && c <= '7') {
        code = static_cast<unsigned long>(c - '0');
        for (int k = 0; k < 2 && *i + 1 < text.size() && text[*i + 1] >= '0' && text[*i + 1] <= '7'; ++k) {
          code = code * 8 + static_cast<unsigned long>(text[++*i] - '0');
        }
        *out += static_cast<char>(code & 0xFF);
        return true;
      }
      break;
  }
  // Python keeps an unknown escape as it stands.
  *out += '\\';
  *out += c;
  return true;
}

void skipBlanks(const std::string& text, size_t* pos) {
  while (*pos < text.size() && std::isspace(static_cast<unsigned char>(text[*pos]))) ++*pos;
}

bool identifier(const std::string& text, size_t* pos, std::string* name) {
  if (*pos >= text.size() || !isIdentifierStart(text[*pos])) return false;
  size_t end = *pos;
  while (end < text.size() && isIdentifierChar(text[end])) ++end;
  *name = text.substr(*pos, end - *pos);
  *pos = end;
  return true;
}

bool dottedName(const std::string& text, size_t* pos, std::string* name) {
  size_t p = *pos;
  std::string part;
  if (!identifier(text, &p, &part)) return false;
  std::string whole = part;
  while (p + 1 < text.size() && text[p] == '.' && isIdentifierStart(text[p + 1])) {
    ++p;
    identifier(text, &p, &part);
    whole += "." + part;
  }
  *pos = p;
  *name = whole;
  return true;
}

bool expect(const std::string& text, size_t* pos, char c) {
  skipBlanks(text, pos);
  if (*pos >= text.size() || text[*pos] != c) return false;
  ++*pos;
  return true;
}

// "( literal-or-keyword, … )" after the call's name.
bool callArguments(const std::string& text, size_t* pos, PythonCall* call) {
  if (!expect(text, pos, '(')) return false;
  skipBlanks(text, pos);
  if (*pos < text.size() && text[*pos] == ')') {
    ++*pos;
    return true;
  }
  for (;;) {
    skipBlanks(text, pos);
    size_t p = *pos;
    std::string keyword;
    if (identifier(text, &p, &keyword) && expect(text, &p, '=')) {
      skipBlanks(text, &p);
      std::string value;
      if (!parsePythonStringLiteral(text, &p, &value)) return false;
      call->keywords.emplace_back(keyword, value);
      *pos = p;
    } else {
      if (!call->keywords.empty()) return false;  // positional after keyword
      std::string value;
      if (!parsePythonStringLiteral(text, pos, &value)) return false;
      call->arguments.push_back(value);
    }
    skipBlanks(text, pos);
    if (*pos >= text.size()) return false;
    if (text[*pos] == ')') {
      ++*pos;
      return true;
    }
    if (text[*pos] != ',') return false;
    ++*pos;
    skipBlanks(text, pos);
    if (*pos < text.size() && text[*pos] == ')') {
      ++*pos;
      return true;
    }
  }
}

bool atEnd(const std::string& text, size_t pos) {
  skipBlanks(text, &pos);
  if (pos < text.size() && text[pos] == ';') ++pos;
  skipBlanks(text, &pos);
  return pos == text.size();
}

std::string trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// ---- the host's own forms ----

MStatus refuse(const PythonCall& call, const std::string& why) {
  logMessage(MessageKind::Error, call.name + ": " + why);
  return MS::kFailure;
}

MStatus printForm(const PythonCall& call, ScriptResult*) {
  logMessage(MessageKind::Print, call.arguments.front() + "\n");
  return MS::kSuccess;
}

MStatus raiseForm(const PythonCall& call, ScriptResult*) {
  logMessage(MessageKind::Error, call.arguments.front());
  return MS::kFailure;
}

MStatus envPathForm(const PythonCall& call, ScriptResult* result) {
  if (call.arguments.size() != 1 || !call.keywords.empty()) return refuse(call, "takes one path");
  if (result) result->setString(expandEnvironmentReferences(call.arguments.front()));
  return MS::kSuccess;
}

MStatus interfaceProcedure(const PythonCall& call, ScriptResult*) {
  if (!call.arguments.empty() || !call.keywords.empty()) return refuse(call, "takes no arguments");
  return MS::kSuccess;
}

MStatus createNodeForm(const PythonCall& call, ScriptResult* result) {
  if (call.arguments.size() != 1) return refuse(call, "takes the node type");
  const std::string& type = call.arguments.front();
  size_t p = 0;
  std::string checked;
  if (!identifier(type, &p, &checked) || p != type.size()) return refuse(call, "not a node type: " + type);
  std::string command = "createNode " + type;
  for (const auto& k : call.keywords) {
    if (k.first != "name" && k.first != "n") return refuse(call, "unknown keyword " + k.first);
    command += " -n " + melQuoted(k.second);
  }
  return runMel(command + ";", false, result);
}

void installHostForms(std::map<std::string, PythonCallHandler>* calls) {
  calls->clear();
  (*calls)["print"] = printForm;
  (*calls)[kRaise] = raiseForm;
  (*calls)["envPath2AbsPath"] = envPathForm;
  for (const char* name : {"HrdRefreshWindows", "HrdTryToTurnOffFeedback", "HrdReturnClothPoints",
                           "HrdRandomMRTexture", "HrdPostDriveMeshAutoTex"}) {
    (*calls)[name] = interfaceProcedure;
  }
  (*calls)["maya.cmds.createNode"] = createNodeForm;
}

Table& table() {
  static Table* t = [] {
    auto* made = new Table;
    installHostForms(&made->calls);
    return made;
  }();
  return *t;
}

}  // namespace

bool parsePythonStringLiteral(const std::string& text, size_t* pos, std::string* value) {
  size_t p = *pos;
  bool raw = false, unicode = false;
  for (int k = 0; k < 2 && p < text.size(); ++k) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[p])));
    if (c == 'r' && !raw) {
      raw = true;
    } else if ((c == 'u' || c == 'b') && !raw && !unicode && k == 0) {
      unicode = c == 'u';
    } else {
      break;
    }
    ++p;
  }
  if (p >= text.size() || (text[p] != '\'' && text[p] != '"')) return false;
  const char quote = text[p];
  const bool triple = p + 2 < text.size() && text[p + 1] == quote && text[p + 2] == quote;
  p += triple ? 3 : 1;
  std::string out;
  for (; p < text.size(); ++p) {
    const char c = text[p];
    if (c == quote && (!triple || (p + 2 < text.size() && text[p + 1] == quote && text[p + 2] == quote))) {
      *pos = p + (triple ? 3 : 1);
      *value = out;
      return true;
    }
    if (c == '\n' && !triple) return false;
    if (c == '\\') {
      if (raw) {
        // A raw literal keeps the backslash and the character it protects.
        if (p + 1 >= text.size()) return false;
        out += c;
        out += text[++p];
        continue;
      }
      if (!escape(text, &p, unicode, &out)) return false;
      continue;
    }
    out += c;
  }
  return false;
}

bool parsePythonCall(const std::string& text, PythonCall* call) {
  PythonCall parsed;
  parsed.text = text;
  size_t p = 0;
  skipBlanks(text, &p);
  if (!dottedName(text, &p, &parsed.name)) return false;
  if (parsed.name == "print") {
    size_t q = p;
    skipBlanks(text, &q);
    bool parenthesised = q < text.size() && text[q] == '(';
    std::string value;
    if (parenthesised) ++q;
    skipBlanks(text, &q);
    if (!parsePythonStringLiteral(text, &q, &value)) return false;
    if (parenthesised && !expect(text, &q, ')')) return false;
    parsed.arguments.push_back(value);
    p = q;
  } else if (parsed.name == "raise") {
    skipBlanks(text, &p);
    std::string type;
    if (!dottedName(text, &p, &type) || type != "Exception") return false;
    if (!callArguments(text, &p, &parsed) || parsed.arguments.size() != 1 || !parsed.keywords.empty())
      return false;
    parsed.name = kRaise;
  } else if (!callArguments(text, &p, &parsed)) {
    return false;
  }
  if (!atEnd(text, p)) return false;
  *call = parsed;
  return true;
}

std::string expandEnvironmentReferences(const std::string& path) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    size_t open = path.find("${", i);
    if (open == std::string::npos) break;
    size_t close = path.find('}', open + 2);
    if (close == std::string::npos) break;
    out += path.substr(i, open - i);
    const std::string name = path.substr(open + 2, close - open - 2);
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    out += value ? std::string(value) : path.substr(open, close - open + 1);
    i = close + 1;
  }
  return out + path.substr(i);
}

MStatus runPythonCallForms(const std::string& text, bool display, ScriptResult* result) {
  Table& t = table();
  PythonCallHandler handler;
  PythonCall call;
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    t.record.push_back(text);
    auto exact = t.texts.find(trimmed(text));
    if (exact != t.texts.end()) {
      handler = exact->second;
      call.text = text;
    } else if (parsePythonCall(text, &call)) {
      auto it = t.calls.find(call.name);
      if (it != t.calls.end()) handler = it->second;
    }
  }
  if (display) logMessage(MessageKind::Print, text + "\n");
  if (!handler) {
    logMessage(MessageKind::Error, kNoPython);
    return MS::kFailure;
  }
  return handler(call, result);
}

void setPythonCallHandler(const std::string& name, PythonCallHandler handler) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (handler) {
    t.calls[name] = std::move(handler);
  } else {
    t.calls.erase(name);
  }
}

void setPythonTextHandler(const std::string& text, PythonCallHandler handler) {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  if (handler) {
    t.texts[trimmed(text)] = std::move(handler);
  } else {
    t.texts.erase(trimmed(text));
  }
}

void resetPythonHandlers() {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.texts.clear();
  installHostForms(&t.calls);
}

std::vector<std::string> pythonTexts() {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.record;
}

void clearPythonTexts() {
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.record.clear();
}

}  // namespace mhost
