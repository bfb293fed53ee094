// Pictures of a RIB stream: the renderer harness draws the polygon, point-polygon and
// subdivision meshes of the expanded stream through the stream's camera with OpenGL (Mesa,
// offscreen), each face in the colour of its normal, and saves one PNG per frame.
#pragma once

#include <rihost/Rib.h>

#include <string>
#include <vector>

namespace riharness {

/// The name of the picture of frame `frame` for the output `path` ("out.png", 7 gives
/// "out-0007.png"); without a frame, `path` itself.
std::string framePictureName(const std::string& path, const int* frame);

/// Draws the world blocks of `stream` and writes their pictures. The camera is what the options
/// give before WorldBegin: Format (640 x 480 by default), Projection "perspective" with its "fov"
/// (90 degrees by default) or "orthographic", ScreenWindow and FrameAspectRatio, Clipping, and the
/// transformation in force at WorldBegin. Faces are drawn from both sides, flat, coloured by their
/// camera-space normal turned towards the viewer: red and green grow with its x (right) and y (up),
/// blue with how squarely it faces the viewer, so a face seen head on is (0.5, 0.5, 1). The
/// background is black. Subdivision meshes are drawn as their control meshes; a motion block
/// counts with its first sample.
class Renderer {
 public:
  explicit Renderer(std::string output);
  ~Renderer();

  void render(const std::vector<rihost::RibRequest>& stream);

  /// The pictures written, in order.
  const std::vector<std::string>& pictures() const { return pictures_; }
  /// Problems met, one line each.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  struct State;
  void request(const rihost::RibRequest& r);
  void beginWorld(const rihost::RibRequest& r);
  void endWorld();
  void drawMesh(const rihost::RibRequest& r);
  void problem(const rihost::RibRequest& r, const std::string& what);

  std::string output_;
  std::vector<std::string> pictures_;
  std::vector<std::string> problems_;
  State* state_;
};

}  // namespace riharness
