#pragma once
/// Function set over a camera shape: its film back, lens, clipping planes and projection. Given
/// a transform (object or path) with a camera shape directly below, it works on that shape.
/// Lengths: focal length in millimetres, film apertures and offsets in inches, clipping planes
/// and the orthographic width in centimetres; angles in radians.

#include <maya/MFnDagNode.h>

class MFnCamera : public MFnDagNode {
 public:
  enum FilmFit { kFillFilmFit = 0, kHorizontalFilmFit, kVerticalFilmFit, kOverscanFilmFit, kInvalid };

  MFnCamera() = default;
  explicit MFnCamera(const MObject& object, MStatus* status = nullptr);
  explicit MFnCamera(const MDagPath& path, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kCamera; }
  /// Fails (and holds nothing) unless the object is a camera or a transform over one.
  MStatus setObject(const MObject& object) override;
  MStatus setObject(const MDagPath& path);

  double focalLength(MStatus* status = nullptr) const;
  double horizontalFilmAperture(MStatus* status = nullptr) const;
  double verticalFilmAperture(MStatus* status = nullptr) const;
  double horizontalFilmOffset(MStatus* status = nullptr) const;
  double verticalFilmOffset(MStatus* status = nullptr) const;
  /// Film aperture width over height.
  double aspectRatio(MStatus* status = nullptr) const;
  FilmFit filmFit(MStatus* status = nullptr) const;
  double filmFitOffset(MStatus* status = nullptr) const;
  double cameraScale(MStatus* status = nullptr) const;
  double nearClippingPlane(MStatus* status = nullptr) const;
  double farClippingPlane(MStatus* status = nullptr) const;
  /// The automatic render clipping planes switch (`bestFitClippingPlanes`, on by default).
  bool isClippingPlanes(MStatus* status = nullptr) const;
  bool isOrtho(MStatus* status = nullptr) const;
  double orthoWidth(MStatus* status = nullptr) const;
  /// Angles of view of the film back (radians), film fit not applied.
  double horizontalFieldOfView(MStatus* status = nullptr) const;
  double verticalFieldOfView(MStatus* status = nullptr) const;
  bool isMotionBlur(MStatus* status = nullptr) const;
  /// Radians.
  double shutterAngle(MStatus* status = nullptr) const;
  /// Width and height of the film back projected to `distance` in front of the camera, and the
  /// film offsets at that distance (no film fit, no overscan). An orthographic camera gives its
  /// orthographic width and the height of the same aspect at any distance.
  MStatus getFilmFrustum(double distance, double& hSize, double& vSize, double& hOffset, double& vOffset) const;

 private:
  mhost::Node* cameraNode(MStatus* status) const;
};
