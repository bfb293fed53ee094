#pragma once
/// The texts with which HrdRenderExportCmd drives the other renderers' exporters, host-free: the
/// file paths of a mental ray frame, the exporter and namespace commands, and the mental ray
/// assembly text. Every outside text (folder, file and node names) enters a command only as a MEL
/// string literal (text::melStringLiteral), so that it reaches the exporter as one unchanged string
/// and cannot end the command.
///
/// mental ray files of one frame, under F = folder + "/" + name:
///   F/mat<name>.mi                              materials (renderers 0 and 10)
///   F/mat<name><index>.mi                       indexed materials (renderer 20)
///   F/miFrameDump/geo<name>.<i>.<frame>.mi      agent i's geometry, written by the exporter
///   F/geo<name>.<frame>.mi                      the agents' geometry files joined
///   F/miProxy/proxy<name>.<frame>.mi            the assembly
/// V-Ray: folder/<name>.<i>.vrmesh, one mesh file per agent (i from 0).
/// Alembic: folder/<name>.<i + 1>.abc, one file per agent (numbered from 1).

#include <string>
#include <vector>

namespace throng {

std::string mentalRayMaterialsPath(const std::string& folder, const std::string& name);
std::string indexedMaterialsPath(const std::string& folder, const std::string& name, int index);
std::string agentGeometryPath(const std::string& folder, const std::string& name, int agent,
                              const std::string& frame);
std::string frameGeometryPath(const std::string& folder, const std::string& name, const std::string& frame);
std::string assemblyPath(const std::string& folder, const std::string& name, const std::string& frame);

/// The mental ray export of the selected shading groups' materials into `path`.
std::string mentalRayMaterialsCommand(const std::string& path);
/// The mental ray export of the selected meshes, as binary fragments, into `path`.
std::string mentalRayAgentCommand(const std::string& path);
/// The rename of namespace `from` to `to`.
std::string namespaceRenameCommand(const std::string& from, const std::string& to);

/// The namespace of the agent types' geometry while no agent is being exported.
constexpr const char* kGeometryNamespace = "temptemp";
/// "agent" + i: the geometry's namespace while agent i is exported.
std::string agentNamespace(int agent);

/// agent i's V-Ray mesh file name, "<name>.<i>.vrmesh", and its node name "VRProxyAgent" + i.
std::string vrayMeshFileName(const std::string& name, int agent);
std::string vrayProxyNodeName(int agent);
/// The V-Ray proxy export of the selected meshes into folder/vrayMeshFileName.
std::string vrayMeshCommand(const std::string& folder, const std::string& name, int agent);
/// The animated form: the same export over the frames `first` to `last`, ending with ";".
std::string vrayAnimatedMeshCommand(const std::string& folder, const std::string& name, int agent, short first,
                                    short last);
/// agent i's Alembic file, folder/<name>.<i + 1>.abc.
std::string alembicPath(const std::string& folder, const std::string& name, int agent);
/// The Alembic export of the meshes below `roots` (full path names) over the frames `first` to
/// `last` into alembicPath; the job is one MEL string.
std::string alembicCommand(const std::string& folder, const std::string& name, int agent, short first, short last,
                           const std::vector<std::string>& roots);
/// The V-Ray proxy node of agent i over its existing mesh file.
std::string vrayProxyNodeCommand(const std::string& folder, const std::string& name, int agent);

/// An axis-aligned box; `empty` until a point is added.
struct AssemblyBox {
  bool empty = true;
  float min[3] = {0.0f, 0.0f, 0.0f};
  float max[3] = {0.0f, 0.0f, 0.0f};
  void expand(const double point[3]);
};

/// The assembly: the root box line (each coordinate "%f" cut after the third decimal; an empty box
/// shows zeros), the two includes, the instance group `name` with one line per exported object,
/// and the root. Every line ends with a line end; the file gets one more after it.
std::string assemblyText(const AssemblyBox& box, const std::string& materialsPath,
                         const std::string& frameGeometryPath, const std::string& name,
                         const std::vector<std::string>& objects);

}  // namespace throng
