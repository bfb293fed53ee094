#pragma once
/// Messages of the user interface's 3-D views. A refresh of a view (M3dView::refresh, a snapshot,
/// each playblast frame) runs, on the main thread with the view's OpenGL context current and its
/// projection and camera model-view matrices loaded: the pre-render callbacks, the view's drawing
/// (cleared, then every visible locator's draw, or a viewport renderer), then the post-render
/// callbacks, before the picture is shown or read. What a callback draws lands in the picture;
/// the OpenGL state it changes is put back after the refresh. The stand-in host's one view is the
/// panel "modelPanel4".

#include <maya/MMessage.h>
#include <maya/MString.h>

class MUiMessage : public MMessage {
 public:
  /// Runs at the start of each refresh of the view of `panelName`, before anything is drawn,
  /// with the panel's name. Fails with kInvalidParameter for a null function and with kFailure
  /// when no 3-D view has that panel name (a host without views has none).
  static MCallbackId add3dViewPreRenderMsgCallback(const MString& panelName, MMessage::MStringFunction func,
                                                   void* clientData = nullptr, MStatus* status = nullptr);
  /// Runs once at the end of each refresh of the view of `panelName`, after the scene's drawing,
  /// with the view's matrices current (the model-view maps world space), the panel's name and
  /// the same failures.
  static MCallbackId add3dViewPostRenderMsgCallback(const MString& panelName, MMessage::MStringFunction func,
                                                    void* clientData = nullptr, MStatus* status = nullptr);
};
