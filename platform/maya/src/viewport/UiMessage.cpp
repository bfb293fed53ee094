// The view messages: callbacks around each refresh of the host's one 3-D view.

#include <maya/MUiMessage.h>

#include <mayahost/Callbacks.h>
#include <mayahost/StatusOut.h>
#include <mayahost/Strings.h>
#include <mayahost/Viewport.h>

#include <string>

namespace {

MCallbackId addViewCallback(mhost::CallbackKind kind, const MString& panelName, MMessage::MStringFunction func,
                            void* clientData, MStatus* status) {
  // A null function is told apart from an unusable panel: kInvalidParameter here, kFailure below.
  // Both return the id 0, with nothing registered.
  if (func == nullptr) {
    setStatus(status, MS::kInvalidParameter);
    return 0;
  }
  const std::string panel = mhost::str(panelName);
  // The name must equal the single view's panel name exactly, and a host set to have no views
  // refuses even that one.
  if (mhost::numberOf3dViewsSetting() < 1 || panel != mhost::kViewPanelName) {
    setStatus(status, MS::kFailure);
    return 0;
  }
  setStatus(status, MS::kSuccess);
  // The function is stored untyped and cast back to MStringFunction in fireViewMessage, so the two
  // places must agree on the type.
  return mhost::CallbackRegistry::instance().add(kind, reinterpret_cast<void*>(func), clientData, panel);
}

}  // namespace

MCallbackId MUiMessage::add3dViewPreRenderMsgCallback(const MString& panelName, MMessage::MStringFunction func,
                                                      void* clientData, MStatus* status) {
  return addViewCallback(mhost::ViewPreRender, panelName, func, clientData, status);
}

MCallbackId MUiMessage::add3dViewPostRenderMsgCallback(const MString& panelName, MMessage::MStringFunction func,
                                                       void* clientData, MStatus* status) {
  return addViewCallback(mhost::ViewPostRender, panelName, func, clientData, status);
}

namespace mhost {

void fireViewMessage(CallbackKind kind) {
  // With no listener of this kind the refresh skips building the names.
  if (!CallbackRegistry::instance().hasKind(kind)) return;
  const std::string panel = kViewPanelName;
  const MString name(kViewPanelName);
  // The panel goes along as the filter matching the one stored at registration.
  fireCallbacks(
      kind, [&name](const CallbackEntry& e) { reinterpret_cast<MMessage::MStringFunction>(e.function)(name, e.clientData); },
      &panel);
}

}  // namespace mhost
