#include "Expander.h"

#include "RunProgram.h"

#include <ri.h>
#include <rihost/Context.h>
#include <rihost/RibReader.h>
#include <rihost/RibWriter.h>

#include <atomic>
#include <dlfcn.h>
#include <exception>
#include <thread>

namespace riharness {

namespace {

// The harness has no camera, so every procedural is asked for with one level of detail: the raster
// area of a 1000 x 1000 image that it fills.
constexpr RtFloat kDetail = 1.0e6f;
constexpr const char* kDetailText = "1000000";

using ConvertFn = RtPointer (*)(RtString);
using SubdivideFn = RtVoid (*)(RtPointer, RtFloat);
using FreeFn = RtVoid (*)(RtPointer);

std::vector<ExpandedItem> wrap(const std::vector<rihost::RibRequest>& requests) {
  std::vector<ExpandedItem> items(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) items[i].request = requests[i];
  return items;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string describe(const rihost::RibRequest& r) {
  std::string text = "Procedural \"" + r.args[0].strings[0] + "\"";
  for (const std::string& s : r.args[1].strings) text += " " + rihost::quotedText(s);
  return text;
}

void flattenInto(const std::vector<ExpandedItem>& items, std::vector<rihost::RibRequest>& out) {
  for (const ExpandedItem& item : items) {
    if (!item.expanded) {
      out.push_back(item.request);
      continue;
    }
    rihost::RibRequest note;
    note.name = "ArchiveRecord";
    note.args = {rihost::RibValue::text("comment"), rihost::RibValue::text(" expanded " + describe(item.request))};
    out.push_back(std::move(note));
    rihost::RibRequest begin;
    begin.name = "AttributeBegin";
    begin.where = item.request.where;
    out.push_back(begin);
    flattenInto(item.children, out);
    rihost::RibRequest end;
    end.name = "AttributeEnd";
    end.where = item.request.where;
    out.push_back(std::move(end));
  }
}

}  // namespace

struct DynamicLibrary {
  ConvertFn convert = nullptr;
  SubdivideFn subdivide = nullptr;
  FreeFn free = nullptr;
  std::string error;
};

std::string platformLibraryName(const std::string& name) {
  if (endsWith(name, ".dll")) return name.substr(0, name.size() - 4) + ".so";
  if (endsWith(name, ".so")) return name;
  return name + ".so";
}

Expander::Expander(ExpanderOptions options) : options_(options) {
  if (options_.threads < 1) options_.threads = 1;
}

// The libraries stay loaded for the life of the process, as a renderer keeps them.
Expander::~Expander() = default;

void Expander::problem(const rihost::RibRequest& request, const std::string& what) {
  std::string where = request.where.text();
  problems_.push_back((where.empty() ? std::string() : where + ": ") + describe(request) + ": " + what);
}

std::vector<ExpandedItem> Expander::expand(const std::vector<rihost::RibRequest>& requests) {
  std::vector<ExpandedItem> items = wrap(requests);
  expandLevel(items, 0);
  return items;
}

void Expander::expandLevel(std::vector<ExpandedItem>& items, int depth) {
  std::vector<ExpandedItem*> dynamic;
  for (ExpandedItem& item : items) {
    if (item.request.name != "Procedural") continue;
    if (depth >= options_.maxDepth) {
      problem(item.request, "procedurals nest deeper than " + std::to_string(options_.maxDepth) + "; left as it is");
      continue;
    }
    const std::string& kind = item.request.args[0].strings[0];
    std::vector<rihost::RibRequest> out;
    if (kind == "RunProgram") {
      item.expanded = runProgram(item.request, &out);
    } else if (kind == "DelayedReadArchive") {
      item.expanded = readArchive(item.request, &out);
    } else if (kind == "DynamicLoad") {
      dynamic.push_back(&item);
      continue;
    } else {
      problem(item.request, "no renderer expands this kind of procedural");
    }
    if (item.expanded) item.children = wrap(out);
  }
  dynamicLoads(dynamic);
  for (ExpandedItem& item : items)
    if (item.expanded) expandLevel(item.children, depth + 1);
}

bool Expander::runProgram(const rihost::RibRequest& request, std::vector<rihost::RibRequest>* out) {
  const std::string& command = request.args[1].strings[0];
  const std::string& data = request.args[1].strings[1];
  std::unique_ptr<RunProgram>& program = programs_[command];
  if (!program || !program->running()) {
    program = std::make_unique<RunProgram>();
    std::string error;
    if (!program->start(command, &error)) {
      problem(request, error);
      return false;
    }
  }
  std::string answer, error;
  if (!program->ask(kDetailText, data, options_.answerTimeoutSeconds, &answer, &error)) {
    problem(request, error);
    return false;
  }
  rihost::RiRecorder recorder;
  rihost::RibReader reader(recorder);
  reader.parse(answer, command + " (answer to \"" + data + "\")");
  for (const std::string& e : reader.errors()) problems_.push_back(e);
  *out = recorder.calls();
  ++runPrograms_;
  return true;
}

bool Expander::readArchive(const rihost::RibRequest& request, std::vector<rihost::RibRequest>* out) {
  rihost::RiRecorder recorder;
  rihost::RibReader reader(recorder);
  bool opened = reader.parseFile(request.args[1].strings[0]);
  for (const std::string& e : reader.errors()) problems_.push_back(e);
  if (!opened && recorder.calls().empty()) return false;
  *out = recorder.calls();
  ++archives_;
  return true;
}

DynamicLibrary* Expander::library(const std::string& name) {
  const std::string file = platformLibraryName(name);
  std::unique_ptr<DynamicLibrary>& lib = libraries_[file];
  if (lib) return lib.get();
  lib = std::make_unique<DynamicLibrary>();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    lib->error = "cannot load " + file + ": " + (why ? why : "unknown reason");
    return lib.get();
  }
  lib->convert = reinterpret_cast<ConvertFn>(dlsym(handle, "ConvertParameters"));
  lib->subdivide = reinterpret_cast<SubdivideFn>(dlsym(handle, "Subdivide"));
  lib->free = reinterpret_cast<FreeFn>(dlsym(handle, "Free"));
  if (!lib->convert || !lib->subdivide || !lib->free)
    lib->error = file + " lacks ConvertParameters, Subdivide or Free";
  return lib.get();
}

void Expander::dynamicLoads(std::vector<ExpandedItem*>& items) {
  struct Job {
    ExpandedItem* item;
    DynamicLibrary* lib;
    RtPointer data;
    rihost::RiRecorder recorder;
    std::string error;
  };
  std::vector<Job> jobs;
  jobs.reserve(items.size());
  // The renderer converts each primitive's arguments as it meets it, in stream order.
  for (ExpandedItem* item : items) {
    DynamicLibrary* lib = library(item->request.args[1].strings[0]);
    if (!lib->error.empty()) {
      problem(item->request, lib->error);
      continue;
    }
    std::string arguments = item->request.args[1].strings[1];
    RtPointer data = nullptr;
    try {
      data = lib->convert(arguments.data());
    } catch (...) {
      problem(item->request, "ConvertParameters threw an exception");
      continue;
    }
    jobs.push_back(Job{item, lib, data, {}, {}});
  }
  // Subdivisions run on the worker threads, each into a context of its own; Free follows each.
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      Job& job = jobs[i];
      try {
        rihost::ThreadContextScope scope(job.recorder);
        job.lib->subdivide(job.data, kDetail);
      } catch (const std::exception& e) {
        job.error = std::string("Subdivide threw: ") + e.what();
      } catch (...) {
        job.error = "Subdivide threw an exception";
      }
      try {
        job.lib->free(job.data);
      } catch (...) {
        if (job.error.empty()) job.error = "Free threw an exception";
      }
    }
  };
  std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(options_.threads), jobs.size());
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& t : workers) t.join();
  for (Job& job : jobs) {
    if (!job.error.empty()) {
      problem(job.item->request, job.error);
      continue;
    }
    job.item->expanded = true;
    job.item->children = wrap(job.recorder.calls());
    ++dynamicLoads_;
  }
}

std::vector<rihost::RibRequest> Expander::flatten(const std::vector<ExpandedItem>& items) {
  std::vector<rihost::RibRequest> out;
  flattenInto(items, out);
  return out;
}

bool Expander::write(const std::vector<ExpandedItem>& items, const std::string& path) {
  std::unique_ptr<rihost::RibSink> sink = rihost::openFileSink(path, false);
  if (!sink) return false;
  rihost::RibWriter writer(std::move(sink));
  for (const rihost::RibRequest& r : flatten(items)) writer.request(r);
  return writer.close();
}

}  // namespace riharness
