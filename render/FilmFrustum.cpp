/*
 * Derives a near-plane window from the film back, the view angles from that window, and the ratio
 * of the angles from a resolution that computeFovRatio first adapts to the film fit. The results
 * depend on the arguments alone; the divisions need nonzero apertures, focal length, near plane
 * and resolution.
 */
#include "render/FilmFrustum.h"

#include <algorithm>
#include <cmath>

namespace throng {

namespace {

constexpr double kInchesPerMillimetre = 0.03937;

double fovRatioOf(const FilmBack& film, int width, int height) {
  double horizontal = 0.0, vertical = 0.0;
  fieldOfViewAngles(film, width, height, &horizontal, &vertical);
  return horizontal / vertical;
}

}  // namespace

FilmFrustum filmFrustum(const FilmBack& film, double x) {
  const double r = film.aspectRatio, ha = film.horizontalAperture, va = film.verticalAperture;
  double hs = 1.0, vs = 1.0, hShift = 0.0, vShift = 0.0;
  // hs and vs scale the apertures so that the window takes the device's aspect. With r = 1.5 and x
  // = 1.2, fill narrows it (hs = 0.8) and overscan heightens it (vs = 1.25).
  switch (film.filmFit) {
    case kFilmFitFill:
      if (r > x) hs = x / r;
      else vs = r / x;
      break;
    case kFilmFitHorizontal:
      vs = r / x;
      // Only a window taller than the film slides: vs = 1.5, va = 1 and a fit offset of 1 give
      // -0.25, which brings its top edge from 0.75 to the film's 0.5.
      if (vs > 1.0) vShift = film.filmFitOffset * (va - vs * va) * 0.5;
      break;
    case kFilmFitVertical:
      hs = x / r;
      if (hs > 1.0) hShift = film.filmFitOffset * (ha - hs * ha) * 0.5;
      break;
    case kFilmFitOverscan:
      if (r > x) vs = r / x;
      else hs = x / r;
      break;
    default: break;
  }
  const double s = film.nearPlane / (film.focalLength * kInchesPerMillimetre) * film.cameraScale;
  FilmFrustum f;
  f.left = (film.horizontalOffset - ha * 0.5 * hs + hShift) * s;
  f.right = (ha * 0.5 * hs + film.horizontalOffset + hShift) * s;
  f.bottom = (film.verticalOffset - va * 0.5 * vs + vShift) * s;
  f.top = (va * 0.5 * vs + film.verticalOffset + vShift) * s;
  return f;
}

void fieldOfViewAngles(const FilmBack& film, double width, double height, double* horizontal, double* vertical) {
  const FilmFrustum f = filmFrustum(film, width / height);
  *horizontal = 2.0 * std::atan((f.right - f.left) * 0.5 / film.nearPlane);
  *vertical = 2.0 * std::atan((f.top - f.bottom) * 0.5 / film.nearPlane);
}

double computeFovRatio(const FilmBack& film, int resolutionX, int resolutionY, bool locked) {
  const double ha = film.horizontalAperture, va = film.verticalAperture;
  int w = resolutionX, h = resolutionY;
  switch (film.filmFit) {
    case kFilmFitHorizontal:
      if (!locked) h = std::min(h, static_cast<int>(w / (ha / va)));
      return fovRatioOf(film, w, h);
    case kFilmFitVertical: {
      // The width that the film's aspect gives at this height: 480 lines at aspect 2 give 960, so
      // an unlocked width of 1280 answers 1.
      const int v = static_cast<int>(h / (va / ha));
      if (v < w && !locked) return 1.0;
      return fovRatioOf(film, v, h);
    }
    case kFilmFitOverscan: {
      const int u = static_cast<int>(w / (ha / va));
      const int v = static_cast<int>(h / (va / ha));
      if (v < w) return locked ? fovRatioOf(film, v, h) : 1.0;
      if (!locked) h = u;
      return fovRatioOf(film, w, h);
    }
    default: {
      const int v = static_cast<int>(h / (va / ha));
      return v >= w ? fovRatioOf(film, v, h) : fovRatioOf(film, w, h);
    }
  }
}

}  // namespace throng
