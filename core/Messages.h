#pragma once
/// Messages between nodes. A message is a boolean attribute whose value means nothing: reading it
/// makes the host run the owning node's compute for it at once, on the reading thread. A sender
/// leaves the address of its request record in a mailbox (core/Mailboxes.h), pulls the message
/// with pullPlug(), and reads the answer from its record when the pull returns. A node type that
/// takes messages makes them as boolean rows of its attribute table (core/AttributeTable.h) and
/// declares that its entry message affects the others (declareAffects()). Main thread only.

#include <maya/MObject.h>
#include <maya/MString.h>

namespace throng {

/// Reads the boolean attribute `name` (long or short name) of `node` and drops the value, so that
/// the host runs the node's compute for it before this returns. A node without such an attribute,
/// or a null object, is left alone; nothing is reported either way.
void pullPlug(const MObject& node, const MString& name);
/// The same through the attribute object of the node's type (no look-up by name), for senders
/// that pull one message on many nodes of one type.
void pullPlug(const MObject& node, const MObject& attribute);

/// Makes a message that its node marks clean run again at the next pull: reads the entry message
/// `entry` of `node` and writes its negation, which dirties the messages it affects. Does nothing
/// when the node has no such attribute.
void flipEntryMessage(const MObject& node, const MString& entry);

}  // namespace throng
