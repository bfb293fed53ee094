#include <rihost/RibRequests.h>

#include <algorithm>
#include <numeric>

namespace rihost {

namespace {

constexpr RequestSpec kRequests[] = {
    {"version", "f", false},
    {"Declare", "ss", false},
    {"Option", "s", true},
    {"FrameBegin", "i", false},
    {"FrameEnd", "", false},
    {"WorldBegin", "", false},
    {"WorldEnd", "", false},
    {"AttributeBegin", "", false},
    {"AttributeEnd", "", false},
    {"TransformBegin", "", false},
    {"TransformEnd", "", false},
    {"MotionBegin", "F", false},
    {"MotionEnd", "", false},
    {"Format", "iif", false},
    {"Orientation", "s", false},
    {"Sides", "i", false},
    {"PixelSamples", "ff", false},
    {"PixelFilter", "sff", false},
    {"Hider", "s", true},
    {"Display", "sss", true},
    {"Projection", "s", true},
    {"Clipping", "ff", false},
    {"Shutter", "ff", false},
    {"Identity", "", false},
    {"Transform", "F", false},
    {"ConcatTransform", "F", false},
    {"Attribute", "s", true},
    {"ShadingInterpolation", "s", false},
    {"Matte", "i", false},
    {"Surface", "s", true},
    {"Displacement", "s", true},
    {"LightSource", "si", true},
    {"PointsPolygons", "II", true},
    {"PointsGeneralPolygons", "III", true},
    {"SubdivisionMesh", "sII(SIIF)", true},
    {"HierarchicalSubdivisionMesh", "sII(SIIFS)", true},
    {"NuPatch", "iiFffiiFff", true},
    {"TrimCurve", "IIFFFIFFF", false},
    {"Procedural", "sSF", false},
    // Not a RIB request: comments and verbatim text that the writer puts into the stream as is.
    {"ArchiveRecord", "ss", false},
};

// Sum of non-negative counts; false when one is negative.
bool sumOf(const std::vector<int>& values, std::size_t* sum) {
  std::size_t s = 0;
  for (int v : values) {
    if (v < 0) return false;
    s += static_cast<std::size_t>(v);
  }
  *sum = s;
  return true;
}

// Sum of every `stride`-th value starting at `first`.
std::size_t strideSum(const std::vector<int>& values, std::size_t first, std::size_t stride) {
  std::size_t s = 0;
  for (std::size_t i = first; i < values.size(); i += stride) s += static_cast<std::size_t>(values[i]);
  return s;
}

std::string lengthProblem(const char* what, std::size_t have, std::size_t want) {
  return std::string(what) + " holds " + std::to_string(have) + " values where " + std::to_string(want) +
         " are needed";
}

bool anyNegative(const std::vector<int>& values) {
  return std::any_of(values.begin(), values.end(), [](int v) { return v < 0; });
}

// Polygons with one loop each (`nloops` null) or general polygons.
std::string checkPolygons(const std::vector<int>* nloops, const std::vector<int>& nverts,
                          const std::vector<int>& verts) {
  std::size_t want = 0;
  if (nloops) {
    if (!sumOf(*nloops, &want)) return "a loop count is negative";
    if (nverts.size() != want) return lengthProblem("nverts", nverts.size(), want);
  }
  if (!sumOf(nverts, &want)) return "a vertex count is negative";
  if (verts.size() != want) return lengthProblem("vertices", verts.size(), want);
  if (anyNegative(verts)) return "a vertex index is negative";
  return {};
}

std::string checkSubdivision(const RibRequest& r, std::size_t argsPerTag) {
  const std::vector<int>& nverts = r.args[1].ints;
  const std::vector<int>& verts = r.args[2].ints;
  std::size_t want = 0;
  if (!sumOf(nverts, &want)) return "a vertex count is negative";
  if (verts.size() != want) return lengthProblem("vertices", verts.size(), want);
  if (anyNegative(verts)) return "a vertex index is negative";
  std::size_t tags = r.args[3].strings.size();
  const std::vector<int>& nargs = r.args[4].ints;
  if (nargs.size() != tags * argsPerTag) return lengthProblem("nargs", nargs.size(), tags * argsPerTag);
  if (anyNegative(nargs)) return "an argument count is negative";
  if (r.args[5].ints.size() != strideSum(nargs, 0, argsPerTag))
    return lengthProblem("intargs", r.args[5].ints.size(), strideSum(nargs, 0, argsPerTag));
  if (r.args[6].floats.size() != strideSum(nargs, 1, argsPerTag))
    return lengthProblem("floatargs", r.args[6].floats.size(), strideSum(nargs, 1, argsPerTag));
  if (argsPerTag == 3 && r.args[7].strings.size() != strideSum(nargs, 2, argsPerTag))
    return lengthProblem("stringargs", r.args[7].strings.size(), strideSum(nargs, 2, argsPerTag));
  return {};
}

std::string checkNuPatch(const RibRequest& r) {
  int nu = r.args[0].ints[0], uorder = r.args[1].ints[0];
  int nv = r.args[5].ints[0], vorder = r.args[6].ints[0];
  if (uorder < 1 || vorder < 1 || nu < uorder || nv < vorder) return "control-vertex counts below the orders";
  if (r.args[2].floats.size() != static_cast<std::size_t>(nu + uorder))
    return lengthProblem("uknot", r.args[2].floats.size(), static_cast<std::size_t>(nu + uorder));
  if (r.args[7].floats.size() != static_cast<std::size_t>(nv + vorder))
    return lengthProblem("vknot", r.args[7].floats.size(), static_cast<std::size_t>(nv + vorder));
  return {};
}

std::string checkTrimCurve(const RibRequest& r) {
  std::size_t curves = 0;
  if (!sumOf(r.args[0].ints, &curves)) return "a curve count is negative";
  const std::vector<int>& order = r.args[1].ints;
  const std::vector<int>& n = r.args[5].ints;
  if (order.size() != curves) return lengthProblem("order", order.size(), curves);
  if (n.size() != curves) return lengthProblem("n", n.size(), curves);
  if (r.args[3].floats.size() != curves) return lengthProblem("min", r.args[3].floats.size(), curves);
  if (r.args[4].floats.size() != curves) return lengthProblem("max", r.args[4].floats.size(), curves);
  std::size_t orders = 0, points = 0;
  if (!sumOf(order, &orders) || !sumOf(n, &points)) return "an order or control-vertex count is negative";
  if (r.args[2].floats.size() != orders + points) return lengthProblem("knot", r.args[2].floats.size(), orders + points);
  for (std::size_t i = 6; i < 9; ++i)
    if (r.args[i].floats.size() != points) return lengthProblem("u, v or w", r.args[i].floats.size(), points);
  return {};
}

std::string checkProcedural(const RibRequest& r) {
  const std::string& kind = r.args[0].strings[0];
  std::size_t strings = r.args[1].strings.size();
  if ((kind == "RunProgram" || kind == "DynamicLoad") && strings != 2) return lengthProblem("data", strings, 2);
  if (kind == "DelayedReadArchive" && strings != 1) return lengthProblem("data", strings, 1);
  if (r.args[2].floats.size() != 6) return lengthProblem("bound", r.args[2].floats.size(), 6);
  return {};
}

bool kindFits(char letter, RibKind kind) {
  switch (letter) {
    case 'i':
      return kind == RibKind::Int;
    case 'f':
      return kind == RibKind::Float;
    case 's':
      return kind == RibKind::String;
    case 'I':
      return kind == RibKind::IntArray;
    case 'F':
      return kind == RibKind::FloatArray;
    case 'S':
      return kind == RibKind::StringArray;
  }
  return false;
}

}  // namespace

const RequestSpec* findRequest(std::string_view name) {
  for (const RequestSpec& spec : kRequests)
    if (spec.name == name) return &spec;
  return nullptr;
}

std::size_t PrimitiveCounts::of(StorageClass storage) const {
  switch (storage) {
    case StorageClass::Constant:
      return 1;
    case StorageClass::Uniform:
      return uniform;
    case StorageClass::Varying:
      return varying;
    case StorageClass::Vertex:
      return vertex;
    case StorageClass::FaceVarying:
    case StorageClass::FaceVertex:
      return faceVarying;
  }
  return 1;
}

PrimitiveCounts primitiveCounts(const RibRequest& r) {
  PrimitiveCounts c;
  auto pointCount = [](const std::vector<int>& verts) {
    return verts.empty() ? std::size_t{0} : static_cast<std::size_t>(*std::max_element(verts.begin(), verts.end())) + 1;
  };
  if (r.name == "PointsPolygons" || r.name == "PointsGeneralPolygons") {
    const std::vector<int>& verts = r.args.back().ints;
    c.uniform = r.args[0].ints.size();
    c.vertex = c.varying = pointCount(verts);
    c.faceVarying = verts.size();
  } else if (r.name == "SubdivisionMesh" || r.name == "HierarchicalSubdivisionMesh") {
    const std::vector<int>& verts = r.args[2].ints;
    c.uniform = r.args[1].ints.size();
    c.vertex = c.varying = pointCount(verts);
    c.faceVarying = verts.size();
  } else if (r.name == "NuPatch") {
    std::size_t nu = static_cast<std::size_t>(r.args[0].ints[0]), uorder = static_cast<std::size_t>(r.args[1].ints[0]);
    std::size_t nv = static_cast<std::size_t>(r.args[5].ints[0]), vorder = static_cast<std::size_t>(r.args[6].ints[0]);
    c.vertex = nu * nv;
    c.uniform = (nu - uorder + 1) * (nv - vorder + 1);
    c.varying = c.faceVarying = (nu - uorder + 2) * (nv - vorder + 2);
  }
  return c;
}

std::size_t expectedValueCount(const Declaration& d, const PrimitiveCounts& counts) {
  return counts.of(d.storage) * static_cast<std::size_t>(d.componentsPerItem());
}

std::string checkArguments(const RibRequest& r) {
  const RequestSpec* spec = findRequest(r.name);
  if (!spec) return "unknown request " + r.name;
  std::size_t argIndex = 0;
  for (char letter : spec->args) {
    if (letter == '(' || letter == ')') continue;
    if (argIndex >= r.args.size()) return r.name + " lacks arguments";
    if (!kindFits(letter, r.args[argIndex].kind)) return r.name + ": argument " + std::to_string(argIndex + 1) + " is of the wrong kind";
    ++argIndex;
  }
  if (argIndex != r.args.size()) return r.name + " has too many arguments";
  if (!spec->takesParams && !r.params.empty()) return r.name + " takes no parameters";

  std::string problem;
  if (r.name == "Transform" || r.name == "ConcatTransform") {
    if (r.args[0].floats.size() != 16) problem = lengthProblem("the matrix", r.args[0].floats.size(), 16);
  } else if (r.name == "MotionBegin") {
    if (r.args[0].floats.empty()) problem = "no motion times";
  } else if (r.name == "PointsPolygons") {
    problem = checkPolygons(nullptr, r.args[0].ints, r.args[1].ints);
  } else if (r.name == "PointsGeneralPolygons") {
    problem = checkPolygons(&r.args[0].ints, r.args[1].ints, r.args[2].ints);
  } else if (r.name == "SubdivisionMesh") {
    problem = checkSubdivision(r, 2);
  } else if (r.name == "HierarchicalSubdivisionMesh") {
    problem = checkSubdivision(r, 3);
  } else if (r.name == "NuPatch") {
    problem = checkNuPatch(r);
  } else if (r.name == "TrimCurve") {
    problem = checkTrimCurve(r);
  } else if (r.name == "Procedural") {
    problem = checkProcedural(r);
  }
  return problem.empty() ? problem : r.name + ": " + problem;
}

}  // namespace rihost
