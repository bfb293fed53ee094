// Saving and opening scene files, the scene's file name, and running MEL text statement by
// statement.

#include <mayahost/SceneFile.h>

#include <mayahost/Log.h>
#include <mayahost/Mel.h>
#include <mayahost/Messages.h>
#include <mayahost/Scene.h>
#include <mayahost/Script.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace mhost {

namespace {

std::string& currentFileName() {
  static std::string name;
  return name;
}

bool readWholeFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  *text = buffer.str();
  return true;
}

// Writes beside the target and moves the result over it, so that the old file stays whole until
// the new one is.
MStatus writeWholeFile(const std::string& path, const std::string& text) {
  const std::string partial = path + ".saving";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    out.close();
    if (!out) {
      std::remove(partial.c_str());
      logMessage(MessageKind::Error, "Cannot write the scene file \"" + path + "\"");
      return MS::kFailure;
    }
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    std::remove(partial.c_str());
    logMessage(MessageKind::Error, "Cannot write the scene file \"" + path + "\"");
    return MS::kFailure;
  }
  return MS::kSuccess;
}

bool onlySpace(const std::string& text) {
  for (char c : text) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::vector<MelStatement> splitMelStatements(const std::string& text) {
  std::vector<MelStatement> out;
  std::string current;
  std::string meaningful;  // the statement without comments, to drop empty ones
  int line = 1;
  int startLine = 0;
  int depth = 0;
  bool inString = false;
  bool inBackquote = false;
  // Blanks and comments before a statement's first character are not part of it.
  auto keep = [&](char c) {
    if (!startLine) {
      if (std::isspace(static_cast<unsigned char>(c))) return;
      startLine = line;
    }
    current += c;
    meaningful += c;
  };
  auto comment = [&](const std::string& text) {
    if (startLine) current += text;
  };
  auto finish = [&] {
    if (!onlySpace(meaningful)) out.push_back(MelStatement{current, startLine});
    current.clear();
    meaningful.clear();
    startLine = 0;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (inString) {
      keep(c);
      if (c == '\\' && next) {
        keep(next);
        if (next == '\n') ++line;
        ++i;
      } else if (c == '"') {
        inString = false;
      } else if (c == '\n') {
        ++line;
      }
      continue;
    }
    if (c == '/' && next == '/') {
      const size_t end = text.find('\n', i);
      comment(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
      if (end == std::string::npos) break;
      i = end - 1;  // the line end is kept below
      continue;
    }
    if (c == '/' && next == '*') {
      size_t end = text.find("*/", i + 2);
      end = end == std::string::npos ? text.size() : end + 2;
      const std::string body = text.substr(i, end - i);
      comment(body);
      for (char b : body) line += b == '\n';
      i = end - 1;
      continue;
    }
    if (c == '\n') {
      keep(c);
      ++line;
      continue;
    }
    keep(c);
    if (c == '"') {
      inString = true;
    } else if (c == '`') {
      inBackquote = !inBackquote;
    } else if (c == '{' || c == '(') {
      ++depth;
    } else if ((c == '}' || c == ')') && depth > 0) {
      --depth;
    } else if (c == ';' && depth == 0 && !inBackquote) {
      finish();
    }
  }
  finish();
  return out;
}

MStatus runMelText(const std::string& text, const std::string& sourceName) {
  for (const MelStatement& statement : splitMelStatements(text)) {
    MStatus s = runMel(statement.text, false, nullptr);
    if (!s) {
      logMessage(MessageKind::Error, "Reading " + sourceName + " stopped at line " +
                                         std::to_string(statement.line) + ": the statement failed");
      return s;
    }
  }
  return MS::kSuccess;
}

int runMelStatements(const std::string& text) {
  int failed = 0;
  for (const MelStatement& statement : splitMelStatements(text)) {
    if (!runMelText(statement.text, false, nullptr, statement.line)) ++failed;
  }
  return failed;
}

std::string sceneFileName() {
  return currentFileName();
}

void renameSceneFile(const std::string& path) {
  currentFileName() = path;
}

void newSceneFile() {
  newSceneWithMessages();
  currentFileName().clear();
}

MStatus saveSceneFile(const std::string& path, bool* cancelled) {
  if (cancelled) *cancelled = false;
  const std::string target = path.empty() ? currentFileName() : path;
  if (target.empty()) {
    logMessage(MessageKind::Error, "The scene is untitled: give the file to save it to");
    return MS::kInvalidParameter;
  }
  MStatus s = saveWithMessages([&target] { return writeWholeFile(target, sceneText()); }, cancelled);
  if (s) currentFileName() = target;
  return s;
}

MStatus openSceneFile(const std::string& path, int* failedStatements) {
  if (failedStatements) *failedStatements = 0;
  std::string text;
  if (!readWholeFile(path, &text)) {
    logMessage(MessageKind::Error, "Cannot read the scene file \"" + path + "\"");
    return MS::kFailure;
  }
  int failed = 0;
  MStatus s = openWithMessages([&] {
    Scene::current().newScene();
    currentFileName().clear();
    failed = runMelStatements(text);
    // A scene read with errors stays untitled, so that a save cannot overwrite the file with a
    // part of it.
    if (!failed) currentFileName() = path;
    return MStatus(MS::kSuccess);
  });
  if (failed) {
    logMessage(MessageKind::Warning, "Errors have occurred while reading this scene that may result in data loss: " +
                                         std::to_string(failed) + " of the statements of \"" + path +
                                         "\" failed. The scene stays untitled.");
  }
  if (failedStatements) *failedStatements = failed;
  return s;
}

}  // namespace mhost
