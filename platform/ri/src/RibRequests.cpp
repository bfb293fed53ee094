/*
 * Describes the arguments of the RIB requests it knows as short strings of letters and checks
 * requests against them. findRequest looks a name up in the table, matchingForm picks the
 * alternative whose letters suit the arguments, and checkArguments then applies the length and
 * sign rules that letters cannot express, returning an empty string on success and a message
 * otherwise. primitiveCounts works out how many items each storage class needs on a primitive, and
 * expectedValueCount turns that into single values. primitiveCounts reads arguments by fixed
 * position, so a request should pass checkArguments first.
 */
#include <rihost/RibRequests.h>

#include <algorithm>
#include <numeric>

namespace rihost {

namespace {

// The requests of the RenderMan Interface (with the RIS shading requests that newer writers add),
// in the order of the interface's chapters.
constexpr RequestSpec kRequests[] = {
    {"version", "f", false},
    {"Declare", "ss", false},
    {"ErrorHandler", "s", false},
    // Options and the camera.
    {"Option", "s", true},
    {"FrameBegin", "i", false},
    {"FrameEnd", "", false},
    {"WorldBegin", "", false},
    {"WorldEnd", "", false},
    {"Format", "iif", false},
    {"FrameAspectRatio", "f", false},
    {"ScreenWindow", "ffff|F", false},
    {"CropWindow", "ffff|F", false},
    {"Projection", "s", true},
    {"Clipping", "ff", false},
    {"ClippingPlane", "ffffff|F", false},
    {"DepthOfField", "fff|", false},
    {"Shutter", "ff", false},
    {"PixelVariance", "f", false},
    {"PixelSamples", "ff", false},
    {"PixelFilter", "sff", false},
    {"Exposure", "ff", false},
    {"Imager", "s", true},
    {"Quantize", "siiif", false},
    {"Display", "sss", true},
    {"DisplayChannel", "s", true},
    {"Hider", "s", true},
    {"ColorSamples", "FF", false},
    {"RelativeDetail", "f", false},
    {"Camera", "s", true},
    // Blocks.
    {"AttributeBegin", "", false},
    {"AttributeEnd", "", false},
    {"TransformBegin", "", false},
    {"TransformEnd", "", false},
    {"MotionBegin", "F", false},
    {"MotionEnd", "", false},
    {"SolidBegin", "s", false},
    {"SolidEnd", "", false},
    {"ObjectBegin", "h|", false},
    {"ObjectEnd", "", false},
    {"ObjectInstance", "h", false},
    {"ArchiveBegin", "s", true},
    {"ArchiveEnd", "", false},
    {"ResourceBegin", "", false},
    {"ResourceEnd", "", false},
    {"IfBegin", "s", true},
    {"ElseIf", "s", true},
    {"Else", "", false},
    {"IfEnd", "", false},
    // Attributes and shading.
    {"Attribute", "s", true},
    {"Color", "fff|F", false},
    {"Opacity", "fff|F", false},
    {"TextureCoordinates", "ffffffff|F", false},
    {"LightSource", "sh", true},
    {"AreaLightSource", "sh", true},
    {"Illuminate", "hi", false},
    {"Surface", "s", true},
    {"Displacement", "s", true},
    {"Atmosphere", "s", true},
    {"Interior", "s", true},
    {"Exterior", "s", true},
    {"Deformation", "s", true},
    {"Shader", "ss", true},
    {"Bxdf", "ss", true},
    {"Pattern", "ss", true},
    {"Light", "ss", true},
    {"LightFilter", "ss", true},
    {"Integrator", "ss", true},
    {"DisplayFilter", "ss", true},
    {"SampleFilter", "ss", true},
    {"ShadingRate", "f", false},
    {"ShadingInterpolation", "s", false},
    {"Matte", "i", false},
    {"Bound", "ffffff|F", false},
    {"Detail", "ffffff|F", false},
    {"DetailRange", "ffff|F", false},
    {"GeometricApproximation", "sf", false},
    {"Orientation", "s", false},
    {"ReverseOrientation", "", false},
    {"Sides", "i", false},
    {"Resource", "ss", true},
    // Transformations.
    {"Identity", "", false},
    {"Transform", "F", false},
    {"ConcatTransform", "F", false},
    {"Perspective", "f", false},
    {"Translate", "fff", false},
    {"Rotate", "ffff", false},
    {"Scale", "fff", false},
    {"Skew", "fffffff|F", false},
    {"CoordinateSystem", "s", false},
    {"ScopedCoordinateSystem", "s", false},
    {"CoordSysTransform", "s", false},
    // Geometry.
    {"Polygon", "", true},
    {"GeneralPolygon", "I", true},
    {"PointsPolygons", "II", true},
    {"PointsGeneralPolygons", "III", true},
    {"Basis", "bibi", false},
    {"Patch", "s", true},
    {"PatchMesh", "sisis", true},
    {"NuPatch", "iiFffiiFff", true},
    {"TrimCurve", "IIFFFIFFF", false},
    {"SubdivisionMesh", "sII(SIIF)|sII", true},
    {"HierarchicalSubdivisionMesh", "sII(SIIFS)", true},
    {"Sphere", "ffff|F", true},
    {"Cone", "fff|F", true},
    {"Cylinder", "ffff|F", true},
    {"Hyperboloid", "fffffff|F", true},
    {"Paraboloid", "ffff|F", true},
    {"Disk", "fff|F", true},
    {"Torus", "fffff|F", true},
    {"Points", "", true},
    {"Curves", "sIs", true},
    {"Blobby", "iIFS", true},
    {"Volume", "sFI", true},
    {"Procedural", "sSF", false},
    {"Geometry", "s", true},
    // Outside the scene: textures and archives.
    {"MakeTexture", "sssssff", true},
    {"MakeBump", "sssssff", true},
    {"MakeLatLongEnvironment", "sssff", true},
    {"MakeCubeFaceEnvironment", "sssssssfsff", true},
    {"MakeShadow", "ss", true},
    {"MakeBrickMap", "Ss", true},
    {"ReadArchive", "s", true},
    {"System", "s", false},
    // Not a RIB request: comments and verbatim text that the writer puts into the stream as is.
    {"ArchiveRecord", "ss", false},
};

// Sum of non-negative counts; false when one is negative.
bool sumOf(const std::vector<int>& values, std::size_t* sum) {
  // The total is built in a local and stored only at the end, so the caller's variable keeps its
  // old value when a count is negative. primitiveCounts ignores the result and relies on this to
  // stay at 0.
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
  // The cast would turn a negative value into a huge one, so callers rule negatives out first. For
  // {0, 1, 3, 1} and stride 2, first 0 gives 0 + 3 = 3 and first 1 gives 1 + 1 = 2.
  std::size_t s = 0;
  for (std::size_t i = first; i < values.size(); i += stride) s += static_cast<std::size_t>(values[i]);
  return s;
}

// Gives text such as "vertices holds 7 values where 8 are needed"; checkArguments puts the
// request's name in front.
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
  // Holds the expected length of the next array down: first the total of nloops, which nverts must
  // match, then the total of nverts, which verts must match. With nloops {1, 2} and nverts {4, 4,
  // 3}, three vertex counts and 11 vertex indices are needed.
  std::size_t want = 0;
  if (nloops) {
    if (!sumOf(*nloops, &want)) return "a loop count is negative";
    if (nverts.size() != want) return lengthProblem("nverts", nverts.size(), want);
  }
  if (!sumOf(nverts, &want)) return "a vertex count is negative";
  if (verts.size() != want) return lengthProblem("vertices", verts.size(), want);
  // primitiveCounts takes the largest index plus one as the point count, which only makes sense
  // for indices from 0 up.
  if (anyNegative(verts)) return "a vertex index is negative";
  return {};
}

// Checks a mesh that carries tags. argsPerTag is 2 when nargs gives an int and a float count for
// each tag, and 3 when a string count follows them. It reads args[3] to args[6], and args[7] when
// argsPerTag is 3, so the short three-argument form must not come here.
std::string checkSubdivision(const RibRequest& r, std::size_t argsPerTag) {
  const std::vector<int>& nverts = r.args[1].ints;
  const std::vector<int>& verts = r.args[2].ints;
  std::size_t want = 0;
  if (!sumOf(nverts, &want)) return "a vertex count is negative";
  if (verts.size() != want) return lengthProblem("vertices", verts.size(), want);
  if (anyNegative(verts)) return "a vertex index is negative";
  std::size_t tags = r.args[3].strings.size();
  const std::vector<int>& nargs = r.args[4].ints;
  // nargs is laid out tag by tag. For two tags with argsPerTag 2, {0, 1, 2, 1} means no ints and
  // one float, then two ints and one float, so intargs needs 2 values and floatargs needs 2.
  if (nargs.size() != tags * argsPerTag) return lengthProblem("nargs", nargs.size(), tags * argsPerTag);
  // Must come before the stride sums, which cast each count to an unsigned type.
  if (anyNegative(nargs)) return "an argument count is negative";
  if (r.args[5].ints.size() != strideSum(nargs, 0, argsPerTag))
    return lengthProblem("intargs", r.args[5].ints.size(), strideSum(nargs, 0, argsPerTag));
  if (r.args[6].floats.size() != strideSum(nargs, 1, argsPerTag))
    return lengthProblem("floatargs", r.args[6].floats.size(), strideSum(nargs, 1, argsPerTag));
  if (argsPerTag == 3 && r.args[7].strings.size() != strideSum(nargs, 2, argsPerTag))
    return lengthProblem("stringargs", r.args[7].strings.size(), strideSum(nargs, 2, argsPerTag));
  return {};
}

// A direction with n control vertices and order k needs n + k knots: 5 vertices of order 4 take 9.
std::string checkNuPatch(const RibRequest& r) {
  int nu = r.args[0].ints[0], uorder = r.args[1].ints[0];
  int nv = r.args[5].ints[0], vorder = r.args[6].ints[0];
  // Keeps the unsigned subtraction nu - uorder in primitiveCounts from wrapping round, and makes
  // the sums below positive before they are cast.
  if (uorder < 1 || vorder < 1 || nu < uorder || nv < vorder) return "control-vertex counts below the orders";
  if (r.args[2].floats.size() != static_cast<std::size_t>(nu + uorder))
    return lengthProblem("uknot", r.args[2].floats.size(), static_cast<std::size_t>(nu + uorder));
  if (r.args[7].floats.size() != static_cast<std::size_t>(nv + vorder))
    return lengthProblem("vknot", r.args[7].floats.size(), static_cast<std::size_t>(nv + vorder));
  return {};
}

// args[0] gives the number of curves in each loop. Its total fixes the length of the per-curve
// arrays order, min, max and n, whose own totals in turn fix the lengths of knot and of u, v and
// w.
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
  // Each curve brings order + n knots, all joined in one array. Orders {3, 2} with n {5, 2} need 5
  // + 7 = 12 knots, and 7 values in each of u, v and w.
  if (r.args[2].floats.size() != orders + points) return lengthProblem("knot", r.args[2].floats.size(), orders + points);
  for (std::size_t i = 6; i < 9; ++i)
    if (r.args[i].floats.size() != points) return lengthProblem("u, v or w", r.args[i].floats.size(), points);
  return {};
}

// The number of data strings is checked only for the three kinds named here; another kind may
// carry as many as it likes. The bound needs six floats whatever the kind.
std::string checkProcedural(const RibRequest& r) {
  const std::string& kind = r.args[0].strings[0];
  std::size_t strings = r.args[1].strings.size();
  if ((kind == "RunProgram" || kind == "DynamicLoad") && strings != 2) return lengthProblem("data", strings, 2);
  if (kind == "DelayedReadArchive" && strings != 1) return lengthProblem("data", strings, 1);
  if (r.args[2].floats.size() != 6) return lengthProblem("bound", r.args[2].floats.size(), 6);
  return {};
}

}  // namespace

// Capital letters stand for arrays and small ones for single values, except that 'h' takes an
// integer or a string and 'b' a string or a float array. Kinds are not converted, so an Int does
// not fit 'f'. An unlisted letter fits nothing, which is why matchingForm must skip parentheses
// before calling this.
bool argumentFits(char letter, RibKind kind) {
  switch (letter) {
    case 'h':
      return kind == RibKind::Int || kind == RibKind::String;
    case 'b':
      return kind == RibKind::String || kind == RibKind::FloatArray;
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

// The match is exact, including case. The pointer refers to the static table, so it stays valid
// for the whole run and must not be freed; null marks a request that callers treat as generic.
const RequestSpec* findRequest(std::string_view name) {
  for (const RequestSpec& spec : kRequests)
    if (spec.name == name) return &spec;
  return nullptr;
}

// Splits the letters at each '|', keeping the table's order, so the first form is the usual one. A
// trailing bar yields an empty last form: "fff|" becomes "fff" and "", meaning three floats or no
// arguments at all.
std::vector<std::string_view> requestForms(const RequestSpec& spec) {
  std::vector<std::string_view> forms;
  std::string_view rest = spec.args;
  for (;;) {
    std::size_t bar = rest.find('|');
    forms.push_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) return forms;
    rest.remove_prefix(bar + 1);
  }
}

// Returns the first form whose letters fit the arguments one for one. The result can be an engaged
// optional holding an empty view, for a request without arguments, so test the optional and not
// the text. The view points into the table's string and keeps its parentheses, which RibWriter
// uses to lay out lines.
std::optional<std::string_view> matchingForm(const RequestSpec& spec, const RibRequest& r) {
  for (std::string_view form : requestForms(spec)) {
    std::size_t argIndex = 0;
    bool fits = true;
    for (char letter : form) {
      // Parentheses only group arguments for layout and use up no argument.
      if (letter == '(' || letter == ')') continue;
      if (argIndex >= r.args.size() || !argumentFits(letter, r.args[argIndex].kind)) {
        fits = false;
        break;
      }
      ++argIndex;
    }
    // Leftover arguments rule a form out too. A SubdivisionMesh with three arguments fails
    // "sII(SIIF)" at the fourth letter and then matches "sII".
    if (fits && argIndex == r.args.size()) return form;
  }
  return std::nullopt;
}

// Number of items, not of single values; expectedValueCount multiplies by the components of each
// item.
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
    // Both classes carry one item per face corner, so they share a count.
    case StorageClass::FaceVarying:
    case StorageClass::FaceVertex:
      return faceVarying;
  }
  return 1;
}

namespace {

bool isQuadric(std::string_view name) {
  return name == "Sphere" || name == "Cone" || name == "Cylinder" || name == "Hyperboloid" || name == "Paraboloid" ||
         name == "Disk" || name == "Torus";
}

// The number of positions a primitive's "P" (3 values each), "Pw" (4) or "Pz" (1) holds.
std::size_t positionCount(const RibRequest& r) {
  // "P" wins over "Pw" and "Pw" over "Pz" when several are present. The division drops an
  // incomplete last position, so 13 values of "P" count as 4 points.
  if (const RibParam* p = r.param("P")) return p->value.size() / 3;
  if (const RibParam* p = r.param("Pw")) return p->value.size() / 4;
  if (const RibParam* p = r.param("Pz")) return p->value.size();
  return 0;
}

}  // namespace

// Derives the counts from the arguments, or from the positions where the arguments do not give
// them. When known is false, some counts could not be worked out and must not be used to judge
// lengths, though vertex may already be set. Counts that a branch leaves alone keep the initial
// values of PrimitiveCounts.
PrimitiveCounts primitiveCounts(const RibRequest& r) {
  PrimitiveCounts c;
  auto pointCount = [](const std::vector<int>& verts) {
    // Indices start at 0, so {0, 1, 4, 3} needs 5 points even though index 2 is unused. The empty
    // test is needed because max_element would return end().
    return verts.empty() ? std::size_t{0} : static_cast<std::size_t>(*std::max_element(verts.begin(), verts.end())) + 1;
  };
  if (r.name == "PointsPolygons" || r.name == "PointsGeneralPolygons") {
    // Vertex indices are the last argument of both requests, and the first has one entry per face:
    // vertex counts in one, loop counts in the other. That makes its length the uniform count.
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
    // A direction has nu - uorder + 1 segments and one more segment boundary than that. With nu 5,
    // nv 4 and both orders 4, there are 20 vertex, 2 * 1 = 2 uniform and 3 * 2 = 6 varying items.
    c.uniform = (nu - uorder + 1) * (nv - vorder + 1);
    c.varying = c.faceVarying = (nu - uorder + 2) * (nv - vorder + 2);
  } else if (r.name == "Polygon" || r.name == "Points") {
    std::size_t n = positionCount(r);
    c.vertex = c.varying = c.faceVarying = n;
    // A polygon is a single face, while each point counts as a primitive of its own.
    c.uniform = r.name == "Polygon" ? 1 : n;
  } else if (r.name == "GeneralPolygon") {
    std::size_t n = 0;
    // The loops' vertex counts add up to the whole polygon, holes included: {4, 3} gives 7.
    sumOf(r.args[0].ints, &n);
    c.vertex = c.varying = c.faceVarying = n;
  } else if (r.name == "Patch") {
    c.vertex = r.args[0].strings[0] == "bicubic" ? 16 : 4;
    c.varying = c.faceVarying = 4;
  } else if (r.name == "PatchMesh") {
    std::size_t nu = static_cast<std::size_t>(std::max(r.args[1].ints[0], 0));
    std::size_t nv = static_cast<std::size_t>(std::max(r.args[3].ints[0], 0));
    c.vertex = nu * nv;
    if (r.args[0].strings[0] == "bilinear") {
      // A periodic direction has an extra patch that joins the last row to the first. A 3 by 4
      // mesh has 2 * 3 = 6 patches, or 3 * 3 = 9 when u is periodic. The test for 0 stops the
      // unsigned subtraction from wrapping.
      std::size_t pu = r.args[2].strings[0] == "periodic" ? nu : (nu > 0 ? nu - 1 : 0);
      std::size_t pv = r.args[4].strings[0] == "periodic" ? nv : (nv > 0 ? nv - 1 : 0);
      c.uniform = pu * pv;
      c.varying = c.faceVarying = nu * nv;
    } else {
      c.known = false;  // the patches of a cubic mesh follow the basis's step
    }
  } else if (r.name == "Curves") {
    std::size_t n = 0;
    sumOf(r.args[1].ints, &n);
    c.vertex = n;
    c.uniform = r.args[1].ints.size();
    // Linear curves have a varying value at every vertex; for other types the number depends on
    // the basis, which this request does not hold.
    if (r.args[0].strings[0] == "linear") {
      c.varying = c.faceVarying = n;
    } else {
      c.known = false;
    }
  } else if (isQuadric(r.name)) {
    // A quadric has no control points, so its values sit at the four corners of its parameter
    // square.
    c.varying = c.vertex = c.faceVarying = 4;
  } else if (r.name == "Blobby" || r.name == "Volume" || r.name == "Geometry" || !findRequest(r.name)) {
    c.known = false;
  }
  return c;
}

// With 8 vertex items of 3 components each, 24 values are expected. Look at counts.known first,
// since this does not.
std::size_t expectedValueCount(const Declaration& d, const PrimitiveCounts& counts) {
  return counts.of(d.storage) * static_cast<std::size_t>(d.componentsPerItem());
}

// The form is settled before any argument is read by index, because the later checks rely on the
// number and kinds of arguments it guarantees. Only one branch of the chain runs, and the first
// problem found is the one reported.
std::string checkArguments(const RibRequest& r) {
  const RequestSpec* spec = findRequest(r.name);
  // A request outside the standard is the generic form: any parameters, nothing to check.
  if (!spec) return {};
  std::optional<std::string_view> form = matchingForm(*spec, r);
  if (!form) {
    // Said against the usual form.
    std::string_view usual = requestForms(*spec).front();
    std::size_t argIndex = 0;
    for (char letter : usual) {
      if (letter == '(' || letter == ')') continue;
      if (argIndex >= r.args.size()) return r.name + " lacks arguments";
      if (!argumentFits(letter, r.args[argIndex].kind))
        return r.name + ": argument " + std::to_string(argIndex + 1) + " is of the wrong kind";
      ++argIndex;
    }
    // Every letter of the usual form was satisfied, so the mismatch can only come from extra
    // arguments.
    return r.name + " has too many arguments";
  }
  if (!spec->takesParams && !r.params.empty()) return r.name + " takes no parameters";

  std::string problem;
  // A run of numbers given as one array holds as many as the run ("Sphere [1 -1 1 360]"); colours
  // hold as many as the colour samples, which are state.
  std::string_view usual = requestForms(*spec).front();
  // Applies where the usual form is a plain run of floats, so its letter count is the wanted
  // length: "ffff" asks for 4, and a Sphere given an array of 3 is refused.
  if (*form == "F" && usual != "F" && usual.find_first_not_of('f') == std::string_view::npos && r.name != "Color" &&
      r.name != "Opacity" && r.args[0].floats.size() != usual.size()) {
    problem = lengthProblem("the array", r.args[0].floats.size(), usual.size());
  } else if (r.name == "Transform" || r.name == "ConcatTransform") {
    if (r.args[0].floats.size() != 16) problem = lengthProblem("the matrix", r.args[0].floats.size(), 16);
  } else if (r.name == "MotionBegin") {
    if (r.args[0].floats.empty()) problem = "no motion times";
  } else if (r.name == "PointsPolygons") {
    problem = checkPolygons(nullptr, r.args[0].ints, r.args[1].ints);
  } else if (r.name == "PointsGeneralPolygons") {
    problem = checkPolygons(&r.args[0].ints, r.args[1].ints, r.args[2].ints);
  } else if (r.name == "GeneralPolygon") {
    // Only the signs are checked, as the total would have to be compared with the positions among
    // the parameters.
    if (anyNegative(r.args[0].ints)) problem = "a vertex count is negative";
  } else if (r.name == "Curves") {
    if (anyNegative(r.args[1].ints)) problem = "a vertex count is negative";
  } else if (r.name == "PatchMesh") {
    if (r.args[1].ints[0] < 1 || r.args[3].ints[0] < 1) problem = "a vertex count is below 1";
  } else if (r.name == "SubdivisionMesh" && r.args.size() == 3) {
    // The short form has no tag arguments, so it must be caught before checkSubdivision, which
    // would read past the end of args.
    problem = checkPolygons(nullptr, r.args[1].ints, r.args[2].ints);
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
