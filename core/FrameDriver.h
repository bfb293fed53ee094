#pragma once
/// The frame driver: the plug-in has no loop of its own, the crowd advances because the host's
/// current time changes. The time-change handler drives the mesh drive and one solver step for the
/// new time and hands the time to the post step; the force-update handler, which the host sends
/// after the time change and the scene update it causes, runs the post step, or in the two
/// single-character modes poses one agent or one character rig from its cache instead.
///
/// Both only read settings, set time inputs and pull message attributes: the work happens in the
/// computes those pulls run. Nothing survives from one call to the next; every call finds its
/// nodes by walking the scene, and a node that is missing makes the step that needs it do nothing.
/// The plug-in's forwarders (plugin/PluginEntry.cpp) skip both while a FrameDriverHold lives.
/// Main thread only.

#include <maya/MObject.h>

class MTime;

namespace throng {

/// The time-change handler: pulls the first HrdMeshDrive's `_DriveMsg` (unless the settings node's
/// `manualMeshDrive` is on), then, unless the brain's `pause` is on, sets the brain's `inTime` to
/// `time`, pulls its `outTime` (one solver step) and sets the first HrdBrainPost's `input` to
/// `time`. Nothing at all without a settings node or while its `solverRight` is on.
void onTimeChanged(const MTime& time);

/// The force-update handler. Nothing without a settings node, while `solverRight` is on, without
/// a brain or while its `pause` is on. With the brain's `singleCacheId` 0 or more, pulls
/// `_DriveOneMsg` on the agent of that number (agents counted from 0 in locator order); else with
/// `enableChar` on and `charId` 0 or more, drives that character rig from its cache; else pulls
/// the first HrdBrainPost's `output` (the post step). Nothing while a LiveStepHold lives
/// (core/Mailboxes.h).
void onForceUpdate();

/// How the caching layer poses a character rig from its single-character cache file: the agent
/// index (`charId`), the settings node and the brain node.
using CharacterCacheDriver = void (*)(int agentIndex, const MObject& global, const MObject& brain);
/// Installs the character-rig driver of the force update (null: the character mode does nothing).
void setCharacterCacheDriver(CharacterCacheDriver driver);

}  // namespace throng
