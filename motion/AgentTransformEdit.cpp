#include "motion/AgentTransformEdit.h"

#include <maya/MEulerRotation.h>
#include <maya/MFn.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

namespace throng {
namespace {

MTransformationMatrix::RotationOrder matrixOrder(int eulerOrder) {
  return static_cast<MTransformationMatrix::RotationOrder>(eulerOrder + 1);
}

// The transform's linear components as the host composes them for a move in object space: the
// pivots play no part in it.
MTransformationMatrix linearTransformation(const TransformComponents& c) {
  MTransformationMatrix tm;
  tm.setRotation(c.rotation, matrixOrder(c.rotateOrder));
  tm.setShear(c.shear, MSpace::kTransform);
  tm.setRotationOrientation(MQuaternion(c.rotateAxis), false);
  tm.setScale(c.scale, MSpace::kTransform);
  tm.setTranslation(MVector(c.translation[0], c.translation[1], c.translation[2]), MSpace::kTransform);
  return tm;
}

}  // namespace

Mailbox<AgentTransformEdit> agentTransformEditMailbox;

void flushAgentTransformEdit() {
  if (AgentTransformEdit* edit = agentTransformEditMailbox.get()) edit->flush();
}

MFnTransform& AgentTransformEdit::fn() {
  if (!fn_) fn_.emplace(*transform_);
  return *fn_;
}

TransformComponents* AgentTransformEdit::components() {
  if (read_) return kept_ ? &*kept_ : nullptr;
  read_ = true;
  kept_.reset();
  const MObject& node = *transform_;
  if (node.isNull()) return nullptr;
  // A plain transform (an agent's, nearly always) is told by its type alone; any other kind by the
  // kinds it is a case of.
  if (node.apiType() != MFn::kTransform && (!node.hasFn(MFn::kTransform) || node.hasFn(MFn::kJoint))) return nullptr;
  const MFnTransform& transform = fn();
  TransformComponents c;
  MEulerRotation rotation;
  transform.getRotation(rotation);
  c.rotation[0] = rotation.x;
  c.rotation[1] = rotation.y;
  c.rotation[2] = rotation.z;
  c.rotateOrder = static_cast<int>(rotation.order);
  const MVector t = transform.getTranslation(MSpace::kTransform);
  c.translation[0] = t.x;
  c.translation[1] = t.y;
  c.translation[2] = t.z;
  transform.getScale(c.scale);
  transform.getShear(c.shear);
  const MQuaternion axis = transform.rotateOrientation(MSpace::kTransform);
  c.rotateAxis[0] = axis.x;
  c.rotateAxis[1] = axis.y;
  c.rotateAxis[2] = axis.z;
  c.rotateAxis[3] = axis.w;
  kept_ = c;
  return &*kept_;
}

void AgentTransformEdit::translateBy(const double move[3]) {
  const MVector by(move[0], move[1], move[2]);
  TransformComponents* c = components();
  if (c == nullptr) {
    if (!transform_->isNull()) fn().translateBy(by, MSpace::kObject);
    return;
  }
  MTransformationMatrix tm = linearTransformation(*c);
  tm.addTranslation(by, MSpace::kObject);
  const MVector t = tm.getTranslation(MSpace::kTransform);
  c->translation[0] = t.x;
  c->translation[1] = t.y;
  c->translation[2] = t.z;
  translated_ = true;
}

void AgentTransformEdit::rotateBy(const double turn[3]) {
  const MQuaternion by = MEulerRotation(turn[0], turn[1], turn[2]).asQuaternion();
  TransformComponents* c = components();
  if (c == nullptr) {
    if (!transform_->isNull()) fn().rotateBy(by, MSpace::kObject);
    return;
  }
  // The rotate component alone, turned about its own axes.
  MTransformationMatrix tm;
  tm.setRotation(c->rotation, matrixOrder(c->rotateOrder));
  tm.addRotationQuaternion(by.x, by.y, by.z, by.w, MSpace::kObject);
  const MEulerRotation r = tm.eulerRotation();
  c->rotation[0] = r.x;
  c->rotation[1] = r.y;
  c->rotation[2] = r.z;
  c->rotateOrder = static_cast<int>(r.order);
  rotated_ = true;
}

void AgentTransformEdit::flush() {
  if (kept_ && (translated_ || rotated_)) {
    MFnTransform& transform = fn();
    const TransformComponents& c = *kept_;
    if (translated_)
      transform.setTranslation(MVector(c.translation[0], c.translation[1], c.translation[2]), MSpace::kTransform);
    if (rotated_) transform.setRotation(c.rotation, matrixOrder(c.rotateOrder));
  }
  translated_ = rotated_ = false;
  read_ = false;
  kept_.reset();
}

}  // namespace throng
