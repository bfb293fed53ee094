// The current frame's agent cache files for the interface scripts: the action file read back
// (case 8) and numbered partial agent files joined into the frame's agent file (case 29).

#include "editor/SimpleCommand.h"

#include "cache/AgentCacheFiles.h"
#include "cache/CacheLayout.h"
#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"

#include <maya/MAnimControl.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace throng {
namespace {

MString frameCacheText(const MObject& global, const char* name) {
  const MPlug plug = namedPlug(global, name);
  return plug.isNull() ? MString() : plug.asString();
}

int frameCacheCurrentFrame() {
  return static_cast<int>(MAnimControl::currentTime().as(MTime::uiUnit()));
}

// One little-endian 32-bit float from the file; false at its end.
bool readFrameCacheFloat(std::FILE* file, float* value) {
  unsigned char bytes[4];
  if (std::fread(bytes, 1, 4, file) != 4) return false;
  const uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                        uint32_t(bytes[3]) << 24;
  std::memcpy(value, &bits, 4);
  return true;
}

// A count as stored (with its 0.01), truncated toward zero; 0 for what is not a number or lies
// beyond any file.
long long frameCacheCount(float stored) {
  if (!(std::fabs(stored) < 1.0e15f)) return 0;
  return static_cast<long long>(stored);
}

// Part k of the frame: folder + "/" + name + k + "." + frame + ".mmc".
std::string partFileName(const std::string& folder, const std::string& name, int part, int frame) {
  return cacheFileName(folder, name + std::to_string(part), frame, kAgentCacheExtension);
}

bool frameCacheFileOpens(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// The count of a part, read now; false when the part cannot be read.
bool readPartCount(const std::string& path, float* count) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const bool read = readFrameCacheFloat(file, count);
  std::fclose(file);
  return read;
}

// Copies the whole words after a part's count into `out`; false (with the error shown) when the
// part cannot be read or the joined file takes fewer bytes.
bool copyPartRecords(const std::string& path, std::FILE* out, float* count, std::vector<char>* buffer) {
  std::FILE* part = std::fopen(path.c_str(), "rb");
  if (!part) {
    MGlobal::displayError(MString("Cannot read the cache part ") + path.c_str());
    return false;
  }
  bool ok = std::fseek(part, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(part) : -1;
  ok = ok && size >= 4 && std::fseek(part, 0, SEEK_SET) == 0 && readFrameCacheFloat(part, count);
  if (!ok) {
    std::fclose(part);
    MGlobal::displayError(MString("Cannot read the cache part ") + path.c_str());
    return false;
  }
  // The whole words after the count, read at once.
  buffer->resize(static_cast<size_t>(size / 4 - 1) * 4);
  const size_t got = buffer->empty() ? 0 : std::fread(buffer->data(), 1, buffer->size(), part);
  std::fclose(part);
  if (got != buffer->size()) {
    MGlobal::displayError(MString("Cannot read the cache part ") + path.c_str());
    return false;
  }
  if (got > 0 && std::fwrite(buffer->data(), 1, got, out) != got) {
    MGlobal::displayError("Cannot write the joined cache file");
    return false;
  }
  return true;
}

}  // namespace

MDoubleArray readAgentCacheFrame() {
  MDoubleArray values;
  const MObject global = findGlobalNode();
  if (global.isNull()) return values;
  const std::string folder = expandCachePath(frameCacheText(global, "cacheFolder")).asChar();
  const std::string name = frameCacheText(global, "cacheName").asChar();
  const std::string path = cacheFileName(folder, name, frameCacheCurrentFrame(), kActionCacheExtension);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return values;
  float count = 0.0f;
  if (readFrameCacheFloat(file, &count)) {
    values.append(count);
    const long long agents = frameCacheCount(count);
    // A file cut short gives the values it holds, whatever its count announces.
    float v[3];
    for (long long i = 0; i < agents; ++i) {
      if (!readFrameCacheFloat(file, &v[0]) || !readFrameCacheFloat(file, &v[1]) ||
          !readFrameCacheFloat(file, &v[2]))
        break;
      for (float x : v) values.append(x);
    }
  }
  std::fclose(file);
  return values;
}

int mergeAgentCacheParts() {
  const MObject global = findGlobalNode();
  if (global.isNull()) return 0;
  const std::string folder = frameCacheText(global, "cacheFolder").asChar();
  const std::string name = frameCacheText(global, "cacheName").asChar();
  const int frame = frameCacheCurrentFrame();

  int n = 1;
  while (frameCacheFileOpens(partFileName(folder, name, n, frame))) ++n;
  printInt(n, true);
  if (n == 1) return 0;

  long long total = 0;
  for (int k = 1; k < n; ++k) {
    float count = 0.0f;
    const std::string path = partFileName(folder, name, k, frame);
    if (!readPartCount(path, &count)) {
      MGlobal::displayError(MString("Cannot read the cache part ") + path.c_str());
      return 0;
    }
    total += frameCacheCount(count);
  }
  if (total <= 0) return 0;
  printInt(static_cast<int>(total), true);

  // Written beside the joined file and put in its place only when whole.
  const std::string joined = cacheFileName(folder, name, frame, kAgentCacheExtension);
  const std::string partial = joined + ".part";
  std::FILE* out = std::fopen(partial.c_str(), "wb");
  if (!out) {
    MGlobal::displayError(MString("Cannot write the joined cache file ") + joined.c_str());
    return 0;
  }
  std::vector<char> buffer;
  bool ok = writeCacheFloat(out, static_cast<float>(total));
  if (!ok) MGlobal::displayError(MString("Cannot write the joined cache file ") + joined.c_str());
  for (int k = 1; ok && k < n; ++k) {
    float count = 0.0f;
    ok = copyPartRecords(partFileName(folder, name, k, frame), out, &count, &buffer);
    if (ok) printFloat(count, true);
  }
  if (std::fclose(out) != 0 && ok) {
    MGlobal::displayError(MString("Cannot write the joined cache file ") + joined.c_str());
    ok = false;
  }
  if (ok && std::rename(partial.c_str(), joined.c_str()) != 0) {
    MGlobal::displayError(MString("Cannot write the joined cache file ") + joined.c_str());
    ok = false;
  }
  if (!ok) {
    std::remove(partial.c_str());
    return 0;
  }
  return static_cast<int>(total);
}

}  // namespace throng
