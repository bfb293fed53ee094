#pragma once
// The joint layouts the benchmarks share: a spine of 6 with a head of 3, two arms of 4 with 3
// fingers of 3 each, and two legs of 4 hanging from the root: 40 joints; and one of 30 joints as
// the solver step's crowd has them: a spine of 8 with a head, two arms of 5 from the sixth spine
// joint and two legs of 5 from the root.

#include <maya/MObject.h>

namespace benchrig {

/// Makes the 40 joints, parents first, with `joint(parent)` (which makes one joint below `parent`
/// and answers it), starting below `top`; answers the root.
template <typename MakeJoint>
MObject buildFortyJointRig(const MObject& top, MakeJoint joint) {
  auto chain = [&joint](MObject from, int length) {
    for (int i = 0; i < length; ++i) from = joint(from);
    return from;
  };
  const MObject root = joint(top);
  const MObject chest = chain(root, 6);
  chain(chest, 3);
  for (int side = 0; side < 2; ++side) {
    const MObject hand = chain(chest, 4);
    for (int finger = 0; finger < 3; ++finger) chain(hand, 3);
    chain(root, 4);
  }
  return root;
}

/// Makes the 30 joints the same way.
template <typename MakeJoint>
MObject buildThirtyJointRig(const MObject& top, MakeJoint joint) {
  const MObject root = joint(top);
  MObject spine = root, shoulders;
  for (int i = 1; i <= 8; ++i) {
    spine = joint(spine);
    if (i == 6) shoulders = spine;
  }
  joint(spine);
  for (const MObject& from : {shoulders, shoulders, root, root}) {
    MObject limb = from;
    for (int i = 0; i < 5; ++i) limb = joint(limb);
  }
  return root;
}

}  // namespace benchrig
