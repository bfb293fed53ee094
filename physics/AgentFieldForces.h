#pragma once
/// The host's dynamics fields and fluids on agents' bodies: the post step publishes the scene's
/// field and fluid nodes in a FieldForceRequest and pulls `_AddForceMsg` on every agent; each
/// agent samples the host's forces at its own bodies and adds them as impulses.
///
/// Main thread only; the mailbox is valid only during the pulls of sendFieldForcesToAgents.

#include "core/Mailboxes.h"

#include <maya/MObjectArray.h>

namespace throng {

class HrdAgent;

struct FieldForceRequest {
  float fieldForce = 0.0f;  ///< gain of the host fields
  float fluidForce = 0.0f;  ///< gain of the host fluids
  MObjectArray fields;
  MObjectArray fluids;
  float maxSpeed = 100.0f;  ///< bodies at or above this speed get nothing
};

extern Mailbox<FieldForceRequest> fieldForceRequest;

/// Forces shorter than this are dropped.
inline constexpr double kAgentFieldForceFloor = 10.0;

/// Pulls `_AddForceMsg` on every HrdAgent when the scene holds any host field or fluid.
void sendFieldForcesToAgents();
/// The agent's `_AddForceMsg`: the request's forces at the root body and at every bone body that
/// is dynamic and feels fields, as impulses.
void applyAgentFieldForces(HrdAgent& agent);

}  // namespace throng
