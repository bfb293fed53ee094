#pragma once
/// The host's 3-D view behind M3dView: its camera, size and renderer, how it draws, the
/// registered viewport renderers, and the snapshot the host program saves.

#include <maya/M3dView.h>
#include <maya/MMatrix.h>
#include <maya/MStatus.h>
#include <mayahost/Image.h>

#include <string>
#include <vector>

class MViewportRenderer;

namespace mhost {

/// The camera a view looks through. The camera looks down its own -z axis with +y up.
struct ViewCamera {
  MMatrix worldMatrix;                    ///< camera space to world space
  bool orthographic = false;
  double orthographicWidth = 30.0;        ///< centimetres across the fitted film side
  double focalLength = 35.0;              ///< millimetres
  double horizontalFilmAperture = 1.417;  ///< inches
  double verticalFilmAperture = 0.945;    ///< inches
  double horizontalFilmOffset = 0.0;      ///< inches
  double verticalFilmOffset = 0.0;        ///< inches
  int filmFit = 0;                        ///< 0 fill, 1 horizontal, 2 vertical, 3 overscan
  double cameraScale = 1.0;
  double nearClipPlane = 0.1;             ///< centimetres
  double farClipPlane = 10000.0;          ///< centimetres
};

/// The panel name of the host's one 3-D view (modelEditor, MUiMessage).
constexpr const char* kViewPanelName = "modelPanel4";

/// The host condition that is true while the playblast command draws its frames.
extern const char* const kPlayblastingCondition;

/// The host's default perspective camera placement: at (28, 21, 28) turned by (-27.938, 45, 0)
/// degrees, looking at the origin.
ViewCamera defaultPerspectiveCamera();

/// The camera's projection for a view of width x height pixels, in the host's row-vector form
/// (a camera-space point times this matrix gives clip coordinates). Its memory layout is what
/// glLoadMatrixd takes.
MMatrix cameraProjection(const ViewCamera& camera, int width, int height);

/// The colour the host clears a view to before its own drawing (red, green, blue).
constexpr float kViewBackground[3] = {0.36f, 0.36f, 0.36f};

// ---- the views ----

/// How many 3-D views the host has: 1 (the default: one offscreen view) or 0 (batch).
void setNumberOf3dViews(int count);
int numberOf3dViewsSetting();

/// Puts the view back as a new host has it: 640 x 480, wireframe, the default perspective
/// camera, the host's own drawing.
void resetView();

MStatus setViewSize(int width, int height);
/// Makes the view look through a camera given by its values (rather than a camera node).
void setViewCamera(const ViewCamera& camera);
/// The camera as the view sees it now.
ViewCamera viewCamera();
/// Lets a registered viewport renderer draw the view ("" gives the view back to the host's
/// drawing). Fails when no renderer has that name.
MStatus setViewRenderer(const std::string& rendererName);
std::string viewRenderer();

/// Draws the view into its offscreen target: the camera's projection and model-view, the view's
/// pre-render callbacks (MUiMessage), then either the chosen renderer or the host's drawing
/// (cleared to kViewBackground, then every visible locator's draw), then, with the projection
/// and model-view loaded again, the post-render callbacks. Fails with the reason when there is
/// no view or no OpenGL (and no callback runs).
MStatus drawView(std::string* error = nullptr);
/// Draws the view and reads it back, opaque, rows bottom-up.
MStatus grabView(Picture* out, std::string* error = nullptr);

/// Draws the active view of the current scene at width x height pixels and reads it back, as
/// grabView does. The view's own size is kept.
MStatus grabActiveView(int width, int height, Picture* out, std::string* error = nullptr);
/// Draws the active view of the current scene at width x height pixels and saves it as a PNG
/// file. The view's own size is kept.
MStatus snapshotActiveView(const std::string& pngPath, int width, int height, std::string* error = nullptr);

// ---- viewport renderers ----

/// Registered renderers in registration order.
std::vector<MViewportRenderer*> viewportRenderers();
MViewportRenderer* findViewportRenderer(const std::string& name);

}  // namespace mhost
