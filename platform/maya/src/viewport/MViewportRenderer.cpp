// Viewport renderers: the registry, and the removal of those a plug-in leaves behind.

#include <maya/MViewportRenderer.h>

#include <mayahost/Callbacks.h>
#include <mayahost/Host.h>
#include <mayahost/Strings.h>

#include <algorithm>

#include "ViewportState.h"

namespace mhost {

std::vector<RendererEntry>& rendererRegistry() {
  static std::vector<RendererEntry> entries;
  return entries;
}

namespace {

auto findEntry(const MViewportRenderer* renderer) {
  auto& entries = rendererRegistry();
  return std::find_if(entries.begin(), entries.end(), [&](const RendererEntry& e) { return e.renderer == renderer; });
}

const bool leftoversHooked = [] {
  addLeftoverRemover([](PluginRecord* plugin, std::vector<std::string>* lines) {
    auto& entries = rendererRegistry();
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->owner != plugin) {
        ++it;
        continue;
      }
      lines->push_back("viewport renderer " + mhost::str(it->renderer->name()));
      MViewportRenderer* renderer = it->renderer;
      it = entries.erase(it);
      forgetRendererInViews(renderer, false);
    }
  });
  return true;
}();

}  // namespace

std::vector<MViewportRenderer*> viewportRenderers() {
  std::vector<MViewportRenderer*> out;
  for (const RendererEntry& e : rendererRegistry()) out.push_back(e.renderer);
  return out;
}

MViewportRenderer* findViewportRenderer(const std::string& name) {
  for (const RendererEntry& e : rendererRegistry()) {
    if (mhost::str(e.renderer->name()) == name) return e.renderer;
  }
  return nullptr;
}

}  // namespace mhost

MViewportRenderer::MViewportRenderer(const MString& name) : fName(name), fUIName(name) {}

MViewportRenderer::~MViewportRenderer() {
  // A renderer deleted while registered must not stay on the list as a dangling pointer.
  auto it = mhost::findEntry(this);
  if (it != mhost::rendererRegistry().end()) {
    mhost::rendererRegistry().erase(it);
    mhost::forgetRendererInViews(this, false);
  }
}

unsigned int MViewportRenderer::overrideThenStandardExclusion() const { return 0; }

MStatus MViewportRenderer::registerRenderer() {
  if (fName.length() == 0 || mhost::findEntry(this) != mhost::rendererRegistry().end() ||
      mhost::findViewportRenderer(mhost::str(fName))) {
    return MS::kFailure;
  }
  // The owner is the plug-in being loaded, or else the library that holds the renderer's class
  // (its virtual table), so that its leftovers go when that library is unloaded.
  mhost::PluginRecord* owner = mhost::pluginInCall();
  if (!owner) owner = mhost::pluginOwningAddress(*reinterpret_cast<void* const*>(this));
  mhost::rendererRegistry().push_back({this, owner});
  return MS::kSuccess;
}

MStatus MViewportRenderer::deregisterRenderer() {
  auto it = mhost::findEntry(this);
  if (it == mhost::rendererRegistry().end()) return MS::kFailure;
  mhost::rendererRegistry().erase(it);
  mhost::forgetRendererInViews(this, true);
  return MS::kSuccess;
}
