/*
 * Converts the crowd into one character cache file per agent, and holds the cache check and the
 * scopes that the cache-driven exports share. exportCharCacheByAgent loads one agent's records and
 * plays the whole range for it; exportCharCacheByFrame plays the range once and fetches all agents
 * at each frame. Both start with prepareCharCacheRun, take poses through fetchAgentRecord and hand
 * them to a CharCacheWriter. Requests reach the nodes through shared mailboxes and a flag, so
 * these must be filled before a plug is pulled and stay valid until the pull returns.
 */
#include "render/CharCacheExport.h"

#include "agent/AgentNode.h"
#include "agent/AgentRequests.h"
#include "cache/AgentCacheFiles.h"
#include "cache/AgentCacheRecord.h"
#include "cache/CacheLayout.h"
#include "core/GlobalNode.h"
#include "core/Mailboxes.h"
#include "core/Messages.h"
#include "core/PlugValues.h"
#include "core/SceneLookups.h"
#include "core/ScriptPrint.h"
#include "motion/ChannelInterface.h"
#include "render/CharCacheFile.h"
#include "render/RenderExportCmd.h"
#include "solver/FrameHooks.h"

#include <maya/M3dView.h>
#include <maya/MAnimControl.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MObjectArray.h>
#include <maya/MTime.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace throng {

const char* const kAgentCacheUnfitError = "Agent cache file missing, or not one whole record per agent: ";
const char* const kNoBrainError = "No brain node in scene, please create one firstly.";

namespace {

constexpr const char* kCharCacheNoAgents = "No agents in scene, please place them out firstly.";
constexpr const char* kCharCacheBatchNotice = "Turn off progress feedback automatically.";

// What both conversions find before they start.
struct CharCacheRun {
  std::vector<ExportAgent> agents;
  MObject global;
  MObject brain;
  PlaybackFrames frames;
  // The first frame handed to the writers. The export loops still step from frames.min, even when
  // this is later.
  int startFrame = 0;
  std::string folder;
};

// Steps shared by both: false (with `*result`) when the run stops here.
bool prepareCharCacheRun(CharCacheRun* run, bool* result) {
  run->agents = collectExportAgents();
  // Both conversions later use agents[0] to switch the fetch format, so an empty list must stop
  // here.
  if (run->agents.empty()) {
    MGlobal::displayError(kCharCacheNoAgents);
    *result = false;
    return false;
  }
  run->global = findGlobalNode();
  if (run->global.isNull()) {
    *result = true;
    return false;
  }
  run->brain = findBrainNode();
  if (run->brain.isNull()) {
    MGlobal::displayError(kNoBrainError);
    *result = false;
    return false;
  }
  run->frames = playbackFrames();
  run->startFrame = run->frames.min;
  // The brain's own start counts when differCTime is on, but not before the playback range: with a
  // range from 1 to 100, startCTime 20 gives 20 and startCTime -5 gives 1.
  if (plugBool(run->brain, "differCTime"))
    run->startFrame = std::max(static_cast<int>(plugShort(run->brain, "startCTime", 1)), run->frames.min);
  run->folder = expandCachePath(plugString(run->global, "scFolder")).asChar();
  return true;
}

// The progress of a conversion, or the batch notice.
class CharCacheProgress {
 public:
  // False (error shown) when the window is in use.
  bool start(int count, const char* title) {
    // Without a 3D view no window is created and window_ stays null. That is why step must test
    // batch_ before it touches the window.
    batch_ = M3dView::numberOf3dViews() == 0;
    if (batch_) {
      melPrint(kCharCacheBatchNotice, true);
      return true;
    }
    window_ = std::make_unique<ExportProgress>(count, title, "");
    return window_->held();
  }
  // After step i: the batch line, or the cancel test and the advance. True when cancelled.
  bool step(int i, int count, const char* batchWord) {
    if (batch_) {
      melPrint(MString(batchWord) + i + " of " + count, true);
      return false;
    }
    // Called after the work of step i, so that work is already done when a cancel is noticed. Step
    // 0 does not test for it: a cancel during the first step takes effect after the second.
    if (i > 0 && window_->cancelled()) return true;
    window_->setStatus(MString("converting: ") + i);
    window_->advance();
    return false;
  }
  void end() {
    if (window_) window_->end();
  }

 private:
  bool batch_ = false;
  std::unique_ptr<ExportProgress> window_;
};

// Shows why a character cache file stopped taking records.
void reportCharCacheWriter(const CharCacheWriter& writer) {
  std::string text;
  switch (writer.state()) {
    case CharCacheWriter::State::kCannotCreate:
      text = "io error: cannot create character cache file " + writer.path();
      break;
    case CharCacheWriter::State::kWriteFailed:
      text = "io error: cannot write character cache file " + writer.path();
      break;
    case CharCacheWriter::State::kLengthChanged:
      text = "Character cache record of frame " + std::to_string(writer.stoppedFrame()) + " holds " +
             std::to_string(writer.stoppedLength()) + " values, not " + std::to_string(writer.valuesPerFrame()) +
             "; file stopped after frame " + std::to_string(writer.lastWritten()) + ": " + writer.path();
      break;
    default:
      return;
  }
  MGlobal::displayError(text.c_str());
}

// Adds a record; shows the error once when it stops the file.
void addCharCacheRecord(CharCacheWriter* writer, int frame, const std::vector<double>& record) {
  // A writer that is no longer open is passed over here, in flushCharCache and in finishCharCache,
  // so one agent's failed file does not hold up the files of the others.
  if (writer->state() != CharCacheWriter::State::kOpen) return;
  if (!writer->add(frame, record)) reportCharCacheWriter(*writer);
}
void flushCharCache(CharCacheWriter* writer) {
  if (writer->state() != CharCacheWriter::State::kOpen) return;
  if (!writer->flush()) reportCharCacheWriter(*writer);
}
void finishCharCache(CharCacheWriter* writer) {
  if (writer->state() != CharCacheWriter::State::kOpen) return;
  if (!writer->finish()) reportCharCacheWriter(*writer);
}
bool createCharCache(CharCacheWriter* writer) {
  if (writer->create()) return true;
  reportCharCacheWriter(*writer);
  return false;
}

// Whether the open file holds a whole agent count of `count` and, after it, exactly one record
// per agent.
bool agentCacheFileFits(std::FILE* file, const std::vector<ExportAgent>& agents,
                        const CacheRecordSwitches& switches) {
  FileFloatReader reader(file);
  float count = 0.0f;
  // The negated comparison also turns away NaN, which must not reach the cast. Adding 0.1 before
  // the cut lets a count stored slightly low, such as 2.99999, still read as 3.
  if (!reader.next(&count) || !(count >= 0.0f) || static_cast<size_t>(count + 0.1f) != agents.size()) return false;
  // The records are read in the order of the agent list, because each agent's own bone count is
  // needed to read its record. A file written for another order of agents can therefore fail here.
  for (const ExportAgent& agent : agents) {
    auto* node = dynamic_cast<HrdAgent*>(MFnDependencyNode(agent.node).userNode());
    if (node == nullptr) return false;
    AgentCacheImage image;
    // The image is thrown away; what matters is that a whole record could be read.
    if (!readCacheRecord(&reader, bonesInRecordOrder(node->skeleton()).size(), switches, &image)) return false;
  }
  // A single byte left after the last record makes the file unfit.
  return std::fgetc(file) == EOF;
}

}  // namespace

std::string characterCacheFileOf(const std::string& folder, int agent) {
  return folder + "/agent" + std::to_string(agent) + ".mcc";
}

PlaybackFrames playbackFrames() {
  const MTime::Unit unit = MTime::uiUnit();
  PlaybackFrames frames;
  // The casts cut toward zero: a range from -2.5 to 10.5 gives frames -2 to 10.
  frames.min = static_cast<int>(MAnimControl::minTime().as(unit));
  frames.max = static_cast<int>(MAnimControl::maxTime().as(unit));
  return frames;
}

void setCurrentFrame(int frame) {
  MAnimControl::setCurrentTime(MTime(static_cast<double>(frame), MTime::uiUnit()));
}

bool checkSingleAgentCacheFiles(const MStringArray& files, const std::vector<ExportAgent>& agents,
                                bool boneTranslates, bool agentScale) {
  CacheRecordSwitches switches;
  switches.boneTranslates = boneTranslates;
  switches.agentScale = agentScale;
  // Comes from a shared flag, not from the caller, so the flag must stand as it will when the
  // agents load.
  switches.scaleChannels = cacheScaleFlag != 0;
  // Stops at the first file that does not fit. An empty list, as from a range whose end lies
  // before its start, passes.
  for (unsigned i = 0; i < files.length(); ++i) {
    std::FILE* file = std::fopen(files[i].asChar(), "rb");
    const bool fits = file != nullptr && agentCacheFileFits(file, agents, switches);
    if (file != nullptr) std::fclose(file);
    if (!fits) {
      MGlobal::displayError(MString(kAgentCacheUnfitError) + files[i]);
      return false;
    }
  }
  return true;
}

// Runs on early returns too, so the brain is not left set to the last agent.
SingleCacheIdScope::~SingleCacheIdScope() {
  namedPlug(brain_, "singleCacheId").setShort(-1);
}

void SingleCacheIdScope::set(int agent) {
  // The plug takes a 16-bit number, so list indexes up to 32767 arrive unchanged.
  namedPlug(brain_, "singleCacheId").setShort(static_cast<short>(agent));
}

// Loading happens on construction and freeing on destruction, both through the same list. The list
// must therefore outlive this object.
SingleAgentRecords::SingleAgentRecords(const MObject& agent, SingleAgentCacheList* list) : agent_(agent), list_(list) {
  send(1);
}

SingleAgentRecords::~SingleAgentRecords() {
  send(0);
}

void SingleAgentRecords::send(unsigned char load) {
  MailboxScope<SingleAgentCacheList> scope(singleAgentCacheList, list_);
  // The switch must be set before the pull, since the pull is what makes the agent act on the
  // list: 1 loads its records, 0 frees them.
  list_->loadSwitch = load;
  pullPlug(agent_, "_SetOneMsg");
}

void listAgentCacheFiles(const std::string& folder, const std::string& name, const PlaybackFrames& frames,
                         bool boneTranslates, bool agentScale, SingleAgentCacheList* list) {
  // Both ends count, so frames 1 to 3 add three names in frame order. Names are appended, so the
  // list should come in empty.
  for (int f = frames.min; f <= frames.max; ++f)
    list->fileNames.append(cacheFileName(folder, name, f, kAgentCacheExtension).c_str());
  list->offset = 4;
  list->layoutSwitch = boneTranslates ? 1 : 0;
  list->scaleSwitch = agentScale ? 1 : 0;
}

std::vector<double> fetchAgentRecord(const MObject& agent) {
  MDoubleArray values;
  {
    MailboxScope<MDoubleArray> scope(sharedDoubleArray, &values);
    // The agent clears the flag once it has answered; it is set before every pull.
    fetchModeFlag = 1;
    pullPlug(agent, "_FetchMsg");
  }
  // Cleared here as well, so a pull that the agent did not answer cannot leave the flag set for
  // later requests. The record is then empty.
  fetchModeFlag = 0;
  std::vector<double> record(values.length());
  for (unsigned i = 0; i < values.length(); ++i) record[i] = values[i];
  return record;
}

bool exportCharCacheByAgent(const HrdRenderExportCmd& /*command*/) {
  CharCacheRun run;
  bool result = true;
  if (!prepareCharCacheRun(&run, &result)) return result;
  const AgentCacheSettings cache = readAgentCacheSettings(run.global);
  if (!cache.enabled) {
    MGlobal::displayError("Need agent cache, please create and enable it.");
    return false;
  }
  SingleAgentCacheList list;
  listAgentCacheFiles(cache.folder, cache.name, run.frames, cache.boneTranslates, cache.agentScale, &list);
  // Checks all files against all agents before any character cache file is created, so a bad agent
  // cache leaves existing output untouched.
  if (!checkSingleAgentCacheFiles(list.fileNames, run.agents, cache.boneTranslates, cache.agentScale)) return false;

  MObjectArray originalAgents = collectOriginalAgents();
  MailboxScope<MObjectArray> groupsScope(fetchedAgentNodes, &originalAgents);
  const int count = static_cast<int>(run.agents.size());
  CharCacheProgress progress;
  // Comes before the fetch format and the brain are changed, so a window in use ends the run with
  // neither altered.
  if (!progress.start(count, "Single Cache Convert:")) return false;
  ChannelSwitchScope fetchFormat(run.agents[0].node, 16);
  SingleCacheIdScope singleAgent(run.brain);
  for (int i = 0; i < count; ++i) {
    const MObject& agent = run.agents[static_cast<size_t>(i)].node;
    singleAgent.set(i);
    {
      // The inner block ends the writer first and then frees the records, before the next agent's
      // turn.
      SingleAgentRecords records(agent, &list);
      CharCacheWriter writer(characterCacheFileOf(run.folder, i), run.startFrame, run.frames.max, true);
      // A file that cannot be created costs this agent its turn, not the run: the error is shown
      // and the loop goes on.
      if (createCharCache(&writer)) {
        // Also ends when the writer stops, which spares stepping the host through frames that
        // could no longer be stored.
        for (int t = run.frames.min; t <= run.frames.max && writer.state() == CharCacheWriter::State::kOpen; ++t) {
          setCurrentFrame(t);
          addCharCacheRecord(&writer, t, fetchAgentRecord(agent));
          flushCharCache(&writer);
        }
        finishCharCache(&writer);
      }
    }
    // On a cancel this agent's file is already finished and the later agents get none. The run
    // still counts as a success.
    if (progress.step(i, count, "Agent: ")) return true;
  }
  progress.end();
  return true;
}

bool exportCharCacheByFrame(const HrdRenderExportCmd& /*command*/) {
  CharCacheRun run;
  bool result = true;
  if (!prepareCharCacheRun(&run, &result)) return result;
  int stride = plugShort(run.global, "scStride", 1);
  // A stride of 0 would divide by zero in the chunk test below, so anything under 1 is raised to
  // 1.
  if (stride < 1) {
    MGlobal::displayWarning(("Single cache stride " + std::to_string(stride) + " is below 1; 1 is used.").c_str());
    stride = 1;
  }
  const bool hooks = plugElementBool(run.global, "boolMaster", kBoolMasterCharacterCacheHooks);
  if (hooks) runStartFrameHook(run.global);
  // Both ends count: 1 to 10 is ten frames.
  const int frameCount = run.frames.max - run.frames.min + 1;
  if (!plugBool(run.global, "enableCache"))
    MGlobal::displayWarning("Recommend create and enable agent cache. Ignore this if you know risk.");
  const size_t count = run.agents.size();
  std::vector<std::unique_ptr<CharCacheWriter>> writers;
  for (size_t j = 0; j < count; ++j)
    writers.push_back(std::make_unique<CharCacheWriter>(characterCacheFileOf(run.folder, static_cast<int>(j)),
                                                        run.startFrame, run.frames.max, false));
  MObjectArray originalAgents = collectOriginalAgents();
  MailboxScope<MObjectArray> groupsScope(fetchedAgentNodes, &originalAgents);
  CharCacheProgress progress;
  if (!progress.start(frameCount, "Char Cache Convert:")) return false;
  {
    ChannelSwitchScope fetchFormat(run.agents[0].node, 16);
    // A failed creation is reported and its writer stays in the list, so the index in `writers`
    // keeps matching the agent's number.
    for (auto& writer : writers) createCharCache(writer.get());
    const int start = static_cast<int>(namedPlug(run.brain, "startTime").asMTime().as(MTime::uiUnit()));
    // Going to the frame before the start makes the next call a real change of time even if the
    // scene already stood on the start frame. With startTime 1 the host goes to 0, then 1, and the
    // loop then moves on to frames.min.
    setCurrentFrame(start - 1);
    setCurrentFrame(start);
    bool cancelled = false;
    for (int i = 0; i < frameCount && !cancelled; ++i) {
      const int t = run.frames.min + i;
      if (hooks) runPreFrameHook(run.global);
      setCurrentFrame(t);
      std::vector<std::vector<double>> records(count);
      // Fetches all agents while the host stands on frame t, before the first of these records is
      // written.
      for (size_t j = 0; j < count; ++j) records[j] = fetchAgentRecord(run.agents[j].node);
      // With stride 4 and ten frames the files are flushed after i = 3, 7 and 9; the last frame
      // closes a chunk that is not full.
      const bool chunkEnds = i % stride == stride - 1 || i == frameCount - 1;
      for (size_t j = 0; j < count; ++j) {
        addCharCacheRecord(writers[j].get(), t, records[j]);
        if (chunkEnds) flushCharCache(writers[j].get());
      }
      // The records of this frame are already added, so a cancel keeps them. It skips the
      // solved-frame hook, but the files are still finished and the end hook still runs.
      cancelled = progress.step(i, frameCount, "Frame: ");
      if (!cancelled && hooks) runSolvedFrameHook(run.global);
    }
    for (auto& writer : writers) finishCharCache(writer.get());
    progress.end();
  }
  // Placed after the inner block, so the fetch format has been put back before the end hook runs.
  if (hooks) runEndFrameHook(run.global);
  return true;
}

}  // namespace throng
