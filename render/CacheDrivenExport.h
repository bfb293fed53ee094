#pragma once
/// The cache-driven exports of HrdRenderExportCmd: renderer 11 (animated V-Ray mesh files and
/// their proxy nodes) and renderer 5 (Alembic files), each over the playback range in whole
/// frames, one agent at a time from the agent cache files of that range.
///
/// The agent cache files are named from the settings node's `cacheFolder` and `cacheName` as
/// stored, and every one is checked before the first agent loads from them
/// (render/CharCacheExport.h). For each agent i of the scene's agent list: its records are loaded
/// (`_SetOneMsg`), the brain's `singleCacheId` set to i, the meshes it renders from its type's
/// geometry group selected, and the exporter, stepping the host's time through the range, writes
/// them while the force update drives agent i alone and poses its type's rig; then the records are
/// freed. Agents without geometry group or meshes write nothing; hidden agents write nothing, but
/// renderer 11 still selects their meshes and renderer 5 still prints their command.
///
/// Renderer 11: "vrayCreateProxy ... -overwrite -animOn -startFrame <min> -endFrame <max>;" into
/// folder/<name>.<i>.vrmesh, then a proxy node "VRProxyAgent" + i over each file written in this
/// run (render/VRayExport.h). Renderer 5: "AbcExport -j "-frameRange <min> <max> -uvWrite
/// -root <path>... -file folder/<name>.<i + 1>.abc"", every command printed (Python print).
///
/// Failures show an error and answer false: no agents, no brain node, the cache off, a damaged or
/// missing cache file (nothing written), an exporter that fails (the export stops there). No
/// settings node: nothing happens. `singleCacheId` is -1 again on every way out. Main thread only.

namespace throng {

class HrdRenderExportCmd;

bool exportProxiesFromCache(const HrdRenderExportCmd& command);
bool exportAlembicFromCache(const HrdRenderExportCmd& command);

}  // namespace throng
