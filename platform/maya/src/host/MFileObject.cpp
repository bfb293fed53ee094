/*
 * Splits a file name into folder and name and joins them again, either as given or resolved
 * against the project folder. The root folder has its own flag, rooted_, because its path is
 * stored as empty and would otherwise look like no folder at all. The existence test works on the
 * resolved name. The project folder is one setting for the whole process, guarded by a mutex, with
 * the working directory standing in while it is empty.
 */
#include <maya/MFileObject.h>

#include <mayahost/Host.h>
#include <mayahost/Strings.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <mutex>
#include <string>

namespace {

std::mutex& projectMutex() {
  static std::mutex m;
  return m;
}

std::string& projectSetting() {
  static std::string folder;
  return folder;
}

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

// "C:/…", "C:\…" or "\\server\…": names that belong to Windows.
bool isWindowsName(const std::string& name) {
  // The cast matters because isalpha is undefined for negative char values, which bytes outside
  // ASCII can have.
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return true;
  return name.size() >= 2 && name[0] == '\\' && name[1] == '\\';
}

// Stops at one character so that a lone "/" survives: "/proj//" becomes "/proj".
std::string withoutTrailingSeparators(std::string s) {
  while (s.size() > 1 && isSeparator(s.back())) s.pop_back();
  return s;
}

}  // namespace

namespace mhost {

std::string projectFolder() {
  std::lock_guard<std::mutex> lock(projectMutex());
  if (!projectSetting().empty()) return projectSetting();
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

void setProjectFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(projectMutex());
  projectSetting() = withoutTrailingSeparators(folder);
}

}  // namespace mhost

MStatus MFileObject::setRawFullName(const MString& fullFileName) {
  const std::string full = mhost::str(fullFileName);
  // Cuts at the last separator of either kind: "scenes/a.ma" gives "scenes" and "a.ma". In "/a.ma"
  // the cut is at 0, so the path is empty and rooted_ is set.
  size_t cut = full.find_last_of("/\\");
  if (cut == std::string::npos) {
    path_ = MString();
    name_ = fullFileName;
    rooted_ = false;
  } else {
    path_ = mhost::toMString(full.substr(0, cut));
    name_ = mhost::toMString(full.substr(cut + 1));
    rooted_ = cut == 0;
  }
  return MS::kSuccess;
}

MStatus MFileObject::setRawName(const MString& fileName) {
  name_ = fileName;
  return MS::kSuccess;
}

MStatus MFileObject::setRawPath(const MString& filePath) {
  std::string p = mhost::str(filePath);
  // Rooted means that the text is nothing but separators, such as "/" or "//"; "/tmp" is an
  // ordinary path.
  rooted_ = !p.empty() && isSeparator(p[0]) && p.find_first_not_of("/\\") == std::string::npos;
  path_ = mhost::toMString(rooted_ ? std::string() : withoutTrailingSeparators(p));
  return MS::kSuccess;
}

MString MFileObject::rawName() const {
  return name_;
}

MString MFileObject::rawPath() const {
  return rooted_ ? MString("/") : path_;
}

MString MFileObject::rawFullName() const {
  const std::string p = mhost::str(path_);
  if (rooted_) return mhost::toMString("/" + mhost::str(name_));
  if (p.empty()) return name_;
  return mhost::toMString(p + "/" + mhost::str(name_));
}

bool MFileObject::isSet() const {
  return name_.length() > 0 || path_.length() > 0 || rooted_;
}

bool MFileObject::isAbsolutePath(const MString& fileName) {
  const std::string n = mhost::str(fileName);
  return (!n.empty() && isSeparator(n[0])) || isWindowsName(n);
}

// A relative path is put below the project: "scenes" with project "/proj" gives "/proj/scenes".
// The rooted_ test must come before the others, since path_ is empty then and would resolve to the
// project.
MString MFileObject::resolvedPath() const {
  if (!isSet()) return MString();
  const std::string p = mhost::str(path_);
  if (rooted_) return MString("/");
  if (isAbsolutePath(path_)) return path_;
  const std::string project = mhost::projectFolder();
  return mhost::toMString(p.empty() ? project : project + "/" + p);
}

MString MFileObject::resolvedName() const {
  return name_;
}

MString MFileObject::resolvedFullName() const {
  if (!isSet()) return MString();
  const std::string folder = mhost::str(resolvedPath());
  const std::string name = mhost::str(name_);
  if (name.empty()) return mhost::toMString(folder);
  // The root already ends in a slash, so joining it the usual way would give "//name".
  return mhost::toMString(folder == "/" ? "/" + name : folder + "/" + name);
}

bool MFileObject::exists() const {
  const std::string full = mhost::str(resolvedFullName());
  // Windows names are reported as missing without asking the file system. For other names, a
  // folder counts as existing too.
  if (full.empty() || isWindowsName(full)) return false;
  struct stat info;
  return stat(full.c_str(), &info) == 0;
}
