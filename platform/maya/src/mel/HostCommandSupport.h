#pragma once
// What the host's command modules share.

#include "PlugNames.h"

#include <maya/MArgDatabase.h>
#include <maya/MStringArray.h>
#include <maya/MSyntax.h>
#include <mayahost/Commands.h>
#include <mayahost/Mel.h>

#include <string>

namespace mhost {

/// Whether a node type is `type` or derives from it.
bool derivesFrom(const NodeClass* cls, const std::string& type);
/// A node's name as commands list it: its full DAG path with `full`, else its name.
std::string shownName(Node* node, bool full);

/// Records a confirmDialog and gives its answer: the next scripted answer, else the default
/// button, else the first button, else "Confirm".
std::string answerDialog(const DialogRecord& shown, const std::string& defaultButton);

}  // namespace mhost
