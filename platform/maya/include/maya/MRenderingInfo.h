#pragma once
/// What a viewport renderer is told when it draws a view.

#include <maya/MDagPath.h>
#include <maya/MViewportRenderer.h>

namespace mhost {
struct RenderingInfoAccess;
}

class MRenderingInfo {
 public:
  MViewportRenderer::RenderingAPI renderingAPI() const { return api_; }
  float renderingVersion() const { return version_; }
  /// The camera shape of the view (an empty path when the view has no camera node).
  const MDagPath& cameraPath() const { return camera_; }
  unsigned int originX() const { return 0; }
  unsigned int originY() const { return 0; }
  /// Size of the view in pixels.
  unsigned int width() const { return width_; }
  unsigned int height() const { return height_; }

 private:
  MViewportRenderer::RenderingAPI api_ = MViewportRenderer::kOpenGL;
  float version_ = 2.0f;
  unsigned int width_ = 0;
  unsigned int height_ = 0;
  MDagPath camera_;
  friend struct mhost::RenderingInfoAccess;
};
