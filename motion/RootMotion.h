#pragma once
/// The transform that places an agent while the poses of one pull move it by their root motion, in
/// the agent's own space: what the host's object-space MFnTransform::translateBy and rotateBy do to
/// a transform's translation and rotation, worked on a copy so that the transform is read once and
/// written once per pull.
///
/// Row vectors, as the host's matrices: the linear part is (scale x shear) x rotate axis x rotation,
/// a move m adds m x linear part to the translation, and a turn is applied before the rotation
/// (object space). Rotations are xyz Euler angles in radians. Host-free.

namespace throng {

class RootMotionMoves {
 public:
  /// The transform as read: translation, xyz rotation, scale, shear (xy, xz, yz) and rotate axis
  /// (a quaternion x, y, z, w in the host's convention).
  RootMotionMoves(const double translation[3], const double rotation[3], const double scale[3],
                  const double shear[3], const double rotateAxis[4]);

  /// translateBy(move, object space).
  void translateBy(const double move[3]);
  /// rotateBy(xyz turn in radians, object space).
  void rotateBy(const double turn[3]);

  const double* translation() const { return translation_; }
  /// The xyz angles of the rotation now: the middle one in [-pi/2, pi/2], the first 0 at gimbal
  /// lock.
  void rotation(double out[3]) const;

 private:
  void updateLinear();

  double translation_[3];
  double rotation_[3][3];   ///< the rotation as a matrix between moves
  double scaleAxis_[3][3];  ///< (scale x shear) x rotate axis, fixed for the pull
  double linear_[3][3];     ///< scaleAxis_ x rotation_
};

}  // namespace throng
