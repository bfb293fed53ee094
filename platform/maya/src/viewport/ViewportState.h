#pragma once
// Shared between the viewport's sources: the registered renderers and the one host view.

#include <maya/M3dView.h>
#include <mayahost/Callbacks.h>
#include <mayahost/Viewport.h>

#include <memory>
#include <string>
#include <vector>

namespace mhost {

class PluginRecord;
class Node;
class Object;

struct RendererEntry {
  MViewportRenderer* renderer = nullptr;
  PluginRecord* owner = nullptr;  ///< the plug-in that registered it (null: the host's code)
};

std::vector<RendererEntry>& rendererRegistry();

struct HostView {
  int width = 640;
  int height = 480;
  M3dView::DisplayStyle style = M3dView::kWireFrame;
  /// The camera shape chosen with M3dView::setCamera; when it is gone, the scene's "perspShape".
  std::weak_ptr<Object> cameraNode;
  /// A camera given by its values (setViewCamera) stands in for a camera node.
  bool fixedCamera = false;
  ViewCamera camera = defaultPerspectiveCamera();
  std::string rendererName;
  MViewportRenderer* initialized = nullptr;  ///< renderer whose initialize() ran for this view
};

HostView& hostView();

/// The camera shape the view looks through: the chosen one while it lives, else the scene's
/// "perspShape"; null while the view uses a camera given by values, or when there is none.
Node* viewCameraNode();

/// Called when a renderer leaves the registry: a view drawing with it goes back to the host's
/// drawing. With `uninitialize` the renderer's uninitialize() runs first when the view had
/// initialised it (never from its destructor or for a plug-in being unloaded).
void forgetRendererInViews(MViewportRenderer* renderer, bool uninitialize);

/// Runs the view's pre- or post-render callbacks (ViewPreRender, ViewPostRender) with its panel
/// name.
void fireViewMessage(CallbackKind kind);

/// The host's drawing of the scene's locators into the bound view (the camera is loaded).
void drawSceneLocators(M3dView& view, M3dView::DisplayStyle style);

/// The nodes of the active selection, in its order.
std::vector<Node*> selectedNodes();
/// Selection status of a DAG node: the lead when the last selected item is the node or one of its
/// ancestors, active when any other selected one is, dormant otherwise.
M3dView::DisplayStatus statusOf(Node* node, const std::vector<Node*>& selected);

/// Pixel position (fractional, origin bottom-left) of a world point; false when it lies
/// behind a perspective camera.
bool viewPixelOf(const MPoint& world, double* x, double* y);
/// The world points under a pixel position on the near and far clipping planes.
void viewRayOf(double x, double y, MPoint* nearPoint, MPoint* farPoint);

}  // namespace mhost
