/*
 * Builds the one-line request a render-time procedural receives and packs it with the program path
 * into a C-allocated block for the renderer. The request is plain text with blank-separated
 * fields, so the order and blanks are the format. The block is later given back through a
 * process-wide free routine, which stays replaceable.
 */
#include "render/ProceduralRequest.h"

#include "core/Text.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace throng {

namespace {

std::atomic<ProceduralFreeRoutine> g_proceduralFreeRoutine{&releaseProceduralBlock};

// A C-allocated copy of the text; null when memory runs out.
char* proceduralStringCopy(const std::string& text) {
  // The extra byte holds the terminator; malloc is needed because the release calls free.
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

std::string shutterTimeText(float time) { return text::floatToFixed(time, 3); }

std::string proceduralRequestString(const ProceduralRequest& request) {
  std::string out = kProceduralRequestMarker;
  // The 48 is only a reservation for the numbers and blanks; a longer text still grows.
  out.reserve(out.size() + request.assetsFolder.size() + request.firstPose.size() + request.pose.size() + 48);
  out += request.assetsFolder;
  out += ' ';
  out += std::to_string(request.agentType);
  out += ' ';
  out += std::to_string(request.geometryIndex);
  out += ' ';
  out += request.firstPose.empty() ? "0 " : "1 ";
  out += shutterTimeText(request.shutterOpen);
  out += ' ';
  out += shutterTimeText(request.shutterClose);
  out += ' ';
  // No separator is added here, since a pose text already ends with a blank. Type 3, mesh 0,
  // shutter 0 to 0.5 and no first pose give "3 0 0 0.000 0.500 " before the pose.
  out += request.firstPose;
  out += request.pose;
  return out;
}

void appendUnusedBonePose(std::string* poseText) { *poseText += "* "; }

bool usesRunProgram(const std::string& programPath) {
  return programPath.find(kRunProgramMarker) != std::string::npos;
}

void* newProceduralBlock(const std::string& programPath, const std::string& request) {
  char** block = static_cast<char**>(std::malloc(2 * sizeof(char*)));
  if (block == nullptr) return nullptr;
  block[0] = proceduralStringCopy(programPath);
  block[1] = proceduralStringCopy(request);
  // A half-filled block can go through the normal release, because free ignores null.
  if (block[0] == nullptr || block[1] == nullptr) {
    releaseProceduralBlock(block);
    return nullptr;
  }
  return block;
}

void releaseProceduralBlock(void* block) {
  if (block == nullptr) return;
  char** strings = static_cast<char**>(block);
  std::free(strings[0]);
  std::free(strings[1]);
  std::free(strings);
}

ProceduralFreeRoutine proceduralFreeRoutine() { return g_proceduralFreeRoutine.load(); }

void setProceduralFreeRoutine(ProceduralFreeRoutine routine) {
  // Null is swapped for the default, so proceduralFreeRoutine never returns null.
  g_proceduralFreeRoutine.store(routine != nullptr ? routine : &releaseProceduralBlock);
}

}  // namespace throng
