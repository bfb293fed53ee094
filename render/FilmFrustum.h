#pragma once
/// The render camera's view as RenderMan gets it: the film frustum of a host camera from its film
/// back and film fit, its view angles, and the ratio that turns the host's horizontal field of view
/// into the one RenderMan's perspective projection takes for the output resolution. Plain numbers.

namespace throng {

enum FilmFitMode : int { kFilmFitFill = 0, kFilmFitHorizontal = 1, kFilmFitVertical = 2, kFilmFitOverscan = 3 };

/// What the frustum is made of (apertures and offsets in inches, focal length in millimetres).
struct FilmBack {
  double aspectRatio = 1.0;  ///< horizontal / vertical aperture
  double horizontalAperture = 1.0, verticalAperture = 1.0;
  double horizontalOffset = 0.0, verticalOffset = 0.0;
  double nearPlane = 0.1;
  double focalLength = 35.0;
  double cameraScale = 1.0;
  int filmFit = kFilmFitFill;
  double filmFitOffset = 0.0;
};

struct FilmFrustum {
  double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
};

/// The frustum's sides at the near plane for a device of aspect `deviceAspect`.
FilmFrustum filmFrustum(const FilmBack& film, double deviceAspect);

/// The horizontal and vertical view angles (radians) for a device of width x height.
void fieldOfViewAngles(const FilmBack& film, double width, double height, double* horizontal, double* vertical);

/// The ratio of the horizontal to the vertical view angle for the resolution, by film fit. With the
/// resolution lock off (`locked` false) the fits that cannot hold the resolution give 1.
double computeFovRatio(const FilmBack& film, int resolutionX, int resolutionY, bool locked);

}  // namespace throng
