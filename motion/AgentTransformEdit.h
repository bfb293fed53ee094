#pragma once
/// An agent's transform as one agent's output phase moves it: the transform words ("tx" ... "rz")
/// and the root motion of the agent's poses work on a copy of the transform's components, read at
/// the first move and written back once, when something else is about to act on the agent or the
/// phase ends. The words get the host's own arithmetic for MFnTransform::translateBy and rotateBy
/// in object space (a transformation matrix of the components, the move added in pre-transform
/// space), so that the transform ends as the host's calls one by one would leave it, bit for bit.
///
/// Kept only for a transform that is no joint; for any other node the moves go to the host at once.
/// Whoever acts on the agent in any other way calls flush() first: the edit then writes what
/// changed and forgets the copy, and the next move reads the transform again.
///
/// Main thread only (it reads and writes the host's transform).

#include "core/Mailboxes.h"

#include <maya/MFnTransform.h>
#include <maya/MObject.h>

#include <optional>

namespace throng {

/// A transform's components as the moves read and change them: rotations in radians, the rotate
/// order as the host's MEulerRotation order (0 = xyz), shear (xy, xz, yz), the rotate axis as the
/// host's quaternion of it (x, y, z, w; MFnTransform::rotateOrientation).
struct TransformComponents {
  double translation[3] = {0.0, 0.0, 0.0};
  double rotation[3] = {0.0, 0.0, 0.0};
  int rotateOrder = 0;
  double scale[3] = {1.0, 1.0, 1.0};
  double shear[3] = {0.0, 0.0, 0.0};
  double rotateAxis[4] = {0.0, 0.0, 0.0, 1.0};
};

class AgentTransformEdit {
 public:
  /// `transform`: where the agent's transform is kept (the step's list); it must outlive the edit.
  /// A null object: moves do nothing.
  explicit AgentTransformEdit(const MObject* transform) : transform_(transform) {}
  ~AgentTransformEdit() { flush(); }
  AgentTransformEdit(const AgentTransformEdit&) = delete;
  AgentTransformEdit& operator=(const AgentTransformEdit&) = delete;

  /// The transform the edit moves.
  const MObject& transform() const { return *transform_; }

  /// MFnTransform::translateBy(move, object space).
  void translateBy(const double move[3]);
  /// MFnTransform::rotateBy(xyz turn in radians, object space).
  void rotateBy(const double turn[3]);

  /// The components, read now unless kept; null when the transform is no plain transform (a joint,
  /// another node, none): then whoever moves it asks the host. Marking what the caller changed
  /// (changed()) has it written by the next flush.
  TransformComponents* components();
  void changed(bool translation, bool rotation) {
    translated_ = translated_ || translation;
    rotated_ = rotated_ || rotation;
  }

  /// Writes what the moves changed (the translation, the rotation with its order) and forgets the
  /// copy.
  void flush();

 private:
  MFnTransform& fn();

  const MObject* transform_;
  std::optional<MFnTransform> fn_;
  std::optional<TransformComponents> kept_;
  bool read_ = false;
  bool translated_ = false;
  bool rotated_ = false;
};

/// The edit of the agent whose outputs are under way; null outside an agent's output phase.
extern Mailbox<AgentTransformEdit> agentTransformEditMailbox;

/// Flushes the edit under way, if any: before anything acts on an agent other than its moves.
void flushAgentTransformEdit();

}  // namespace throng
