// The RenderMan Interface calls inside a context: each one reads its C arguments into a request,
// checks them, and sends the request to the context's target. Bad input is reported through the
// error handler and the call (or the one parameter) is left out; no exception leaves a call.
#include "Internal.h"

#include <rihost/RibRequests.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <new>

using namespace rihost;
using namespace rihost::detail;

namespace {

// More values than this in one array are taken for garbage counts, not data.
constexpr std::size_t kMaxValues = std::size_t{1} << 30;
constexpr int kMaxParams = 4096;

template <class F>
void withContext(const char* call, F&& body) {
  Context* c = currentContext();
  if (!c) {
    report(RIE_NOTSTARTED, RIE_ERROR, std::string(call) + ": no context is open (RiBegin was not called); the call is ignored");
    return;
  }
  try {
    body(*c);
  } catch (const std::bad_alloc&) {
    report(RIE_NOMEM, RIE_SEVERE, std::string(call) + ": out of memory; the call is ignored");
  } catch (...) {
    report(RIE_BUG, RIE_ERROR, std::string(call) + ": an exception stopped the call");
  }
}

RibRequest make(const char* name, std::vector<RibValue> args = {}) {
  RibRequest r;
  r.name = name;
  r.args = std::move(args);
  return r;
}

struct VarParams {
  std::vector<RtToken> tokens;
  std::vector<RtPointer> values;
  RtInt count() const { return static_cast<RtInt>(tokens.size()); }
};

// The (token, value) pairs of a parameter list up to RI_NULL.
VarParams collect(va_list ap) {
  VarParams p;
  for (int i = 0; i < kMaxParams; ++i) {
    RtToken token = va_arg(ap, RtToken);
    if (!token) return p;
    p.tokens.push_back(token);
    p.values.push_back(va_arg(ap, RtPointer));
  }
  report(RIE_LIMIT, RIE_ERROR, "a parameter list holds more than 4096 parameters; is its RI_NULL missing?");
  return p;
}

// The parameter list after the argument `last` of a list form, into `p` for its V form.
#define RI_COLLECT_PARAMS(last) \
  va_list ap;                   \
  va_start(ap, last);           \
  VarParams p = collect(ap);    \
  va_end(ap)

template <class T>
bool readArray(const char* call, const char* what, const T* values, std::size_t count, std::vector<T>* out) {
  if (count > kMaxValues) {
    report(RIE_LIMIT, RIE_ERROR, std::string(call) + ": " + what + " is too long; the call is ignored");
    return false;
  }
  if (count > 0 && !values) {
    report(RIE_MISSINGDATA, RIE_ERROR, std::string(call) + ": " + what + " is missing; the call is ignored");
    return false;
  }
  out->assign(values, values + count);
  return true;
}

bool readStrings(const char* call, const char* what, RtToken* values, std::size_t count, std::vector<std::string>* out) {
  if (count > kMaxValues || (count > 0 && !values)) {
    report(RIE_MISSINGDATA, RIE_ERROR, std::string(call) + ": " + what + " is missing; the call is ignored");
    return false;
  }
  out->clear();
  for (std::size_t i = 0; i < count; ++i) {
    if (!values[i]) {
      report(RIE_MISSINGDATA, RIE_ERROR, std::string(call) + ": a string of " + what + " is null; the call is ignored");
      return false;
    }
    out->emplace_back(values[i]);
  }
  return true;
}

bool countOk(const char* call, const char* what, RtInt n) {
  if (n >= 0) return true;
  report(RIE_RANGE, RIE_ERROR, std::string(call) + ": " + what + " is negative; the call is ignored");
  return false;
}

// Sum of a counts array, or false (reported) when one is negative.
bool sumCounts(const char* call, const char* what, const std::vector<int>& counts, std::size_t* sum, std::size_t first = 0,
               std::size_t stride = 1) {
  std::size_t s = 0;
  for (std::size_t i = first; i < counts.size(); i += stride) {
    if (counts[i] < 0) {
      report(RIE_RANGE, RIE_ERROR, std::string(call) + ": a value of " + what + " is negative; the call is ignored");
      return false;
    }
    s += static_cast<std::size_t>(counts[i]);
  }
  *sum = s;
  return true;
}

std::string stringValue(RtString s) { return s ? std::string(s) : std::string(); }

// Decodes a parameter list against the request's arguments. A parameter that cannot be read is
// reported and left out; the others go into the request.
void addParams(const DeclarationTable& declarations, const char* call, RibRequest& r, RtInt n, RtToken tokens[],
               RtPointer values[]) {
  if (n <= 0) {
    if (n < 0) report(RIE_RANGE, RIE_ERROR, std::string(call) + ": the parameter count is negative");
    return;
  }
  if (!tokens || !values) {
    report(RIE_MISSINGDATA, RIE_ERROR, std::string(call) + ": the parameter list is missing");
    return;
  }
  PrimitiveCounts counts = primitiveCounts(r);
  for (RtInt i = 0; i < n; ++i) {
    if (!tokens[i]) {
      report(RIE_MISSINGDATA, RIE_ERROR, std::string(call) + ": parameter " + std::to_string(i + 1) + " has no token");
      continue;
    }
    std::string token = tokens[i];
    std::optional<Declaration> d = declarations.resolve(r.name, r.args.empty() ? nullptr : &r.args[0], token);
    if (!d) {
      report(RIE_BADTOKEN, RIE_ERROR, std::string(call) + ": parameter \"" + token + "\" is not declared; it is left out");
      continue;
    }
    if (!values[i]) {
      report(RIE_MISSINGDATA, RIE_ERROR, std::string(call) + ": parameter \"" + token + "\" has no value; it is left out");
      continue;
    }
    std::size_t count = expectedValueCount(*d, counts);
    RibParam p;
    p.token = token;
    if (d->type == ValueType::String) {
      p.value.kind = RibKind::StringArray;
      const RtString* strings = static_cast<const RtString*>(values[i]);
      for (std::size_t k = 0; k < count; ++k) p.value.strings.push_back(stringValue(strings[k]));
    } else if (d->type == ValueType::Integer) {
      p.value.kind = RibKind::IntArray;
      const RtInt* ints = static_cast<const RtInt*>(values[i]);
      p.value.ints.assign(ints, ints + count);
    } else {
      p.value.kind = RibKind::FloatArray;
      const RtFloat* floats = static_cast<const RtFloat*>(values[i]);
      p.value.floats.assign(floats, floats + count);
    }
    r.params.push_back(std::move(p));
  }
}

// Checks the arguments, decodes the parameters and sends the request.
void sendChecked(Context& c, const char* call, RibRequest& r, RtInt n, RtToken tokens[], RtPointer values[]) {
  std::string problem = checkArguments(r);
  if (!problem.empty()) {
    report(RIE_CONSISTENCY, RIE_ERROR, std::string(call) + ": " + problem + "; the call is ignored");
    return;
  }
  addParams(c.declarations, call, r, n, tokens, values);
  c.send(r);
}

bool optionsAllowed(Context& c, const char* call) {
  if (!c.inWorld()) return true;
  report(RIE_NOTOPTIONS, RIE_ERROR, std::string(call) + ": options cannot change inside a world block; the call is ignored");
  return false;
}

// A request with one string argument and a parameter list (shaders, hiders, projections).
void namedWithParams(const char* call, const char* request, RtToken name, RtInt n, RtToken tokens[], RtPointer values[],
                     bool isOption) {
  withContext(call, [&](Context& c) {
    if (!name) {
      report(RIE_MISSINGDATA, RIE_ERROR, std::string(call) + ": the name is missing; the call is ignored");
      return;
    }
    if (isOption && !optionsAllowed(c, call)) return;
    RibRequest r = make(request, {RibValue::text(name)});
    sendChecked(c, call, r, n, tokens, values);
  });
}

void blockBegin(const char* call, Block block, RibRequest r) {
  withContext(call, [&](Context& c) {
    if (c.openBlock(block, call)) c.send(r);
  });
}

void blockEnd(const char* call, Block block) {
  withContext(call, [&](Context& c) {
    if (!c.closeBlock(block, call)) return;
    if (block == Block::Motion) c.endMotion(call);
    c.send(make(blockEndName(block)));
  });
}

void simple(const char* call, RibRequest r, bool isOption) {
  withContext(call, [&](Context& c) {
    if (isOption && !optionsAllowed(c, call)) return;
    c.send(r);
  });
}

std::vector<float> matrixValues(RtMatrix m) {
  std::vector<float> v;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) v.push_back(m[row][col]);
  return v;
}

float sinc(float x) {
  if (std::fabs(x) < 1.0e-6f) return 1.0f;
  const float px = 3.14159265358979f * x;
  return std::sin(px) / px;
}

}  // namespace

extern "C" {

RtToken RI_FRAMEBUFFER = const_cast<char*>("framebuffer");
RtToken RI_FILE = const_cast<char*>("file");
RtToken RI_RGB = const_cast<char*>("rgb");
RtToken RI_RGBA = const_cast<char*>("rgba");
RtToken RI_RGBZ = const_cast<char*>("rgbz");
RtToken RI_RGBAZ = const_cast<char*>("rgbaz");
RtToken RI_A = const_cast<char*>("a");
RtToken RI_Z = const_cast<char*>("z");
RtToken RI_AZ = const_cast<char*>("az");
RtToken RI_PERSPECTIVE = const_cast<char*>("perspective");
RtToken RI_ORTHOGRAPHIC = const_cast<char*>("orthographic");
RtToken RI_HIDDEN = const_cast<char*>("hidden");
RtToken RI_PAINT = const_cast<char*>("paint");
RtToken RI_CONSTANT = const_cast<char*>("constant");
RtToken RI_SMOOTH = const_cast<char*>("smooth");
RtToken RI_FLATNESS = const_cast<char*>("flatness");
RtToken RI_FOV = const_cast<char*>("fov");
RtToken RI_AMBIENTLIGHT = const_cast<char*>("ambientlight");
RtToken RI_POINTLIGHT = const_cast<char*>("pointlight");
RtToken RI_DISTANTLIGHT = const_cast<char*>("distantlight");
RtToken RI_SPOTLIGHT = const_cast<char*>("spotlight");
RtToken RI_INTENSITY = const_cast<char*>("intensity");
RtToken RI_LIGHTCOLOR = const_cast<char*>("lightcolor");
RtToken RI_FROM = const_cast<char*>("from");
RtToken RI_TO = const_cast<char*>("to");
RtToken RI_CONEANGLE = const_cast<char*>("coneangle");
RtToken RI_CONEDELTAANGLE = const_cast<char*>("conedeltaangle");
RtToken RI_BEAMDISTRIBUTION = const_cast<char*>("beamdistribution");
RtToken RI_MATTE = const_cast<char*>("matte");
RtToken RI_METAL = const_cast<char*>("metal");
RtToken RI_SHINYMETAL = const_cast<char*>("shinymetal");
RtToken RI_PLASTIC = const_cast<char*>("plastic");
RtToken RI_PAINTEDPLASTIC = const_cast<char*>("paintedplastic");
RtToken RI_KA = const_cast<char*>("Ka");
RtToken RI_KD = const_cast<char*>("Kd");
RtToken RI_KS = const_cast<char*>("Ks");
RtToken RI_ROUGHNESS = const_cast<char*>("roughness");
RtToken RI_KR = const_cast<char*>("Kr");
RtToken RI_TEXTURENAME = const_cast<char*>("texturename");
RtToken RI_SPECULARCOLOR = const_cast<char*>("specularcolor");
RtToken RI_BUMPY = const_cast<char*>("bumpy");
RtToken RI_AMPLITUDE = const_cast<char*>("amplitude");
RtToken RI_P = const_cast<char*>("P");
RtToken RI_PZ = const_cast<char*>("Pz");
RtToken RI_PW = const_cast<char*>("Pw");
RtToken RI_N = const_cast<char*>("N");
RtToken RI_NP = const_cast<char*>("Np");
RtToken RI_CS = const_cast<char*>("Cs");
RtToken RI_OS = const_cast<char*>("Os");
RtToken RI_S = const_cast<char*>("s");
RtToken RI_T = const_cast<char*>("t");
RtToken RI_ST = const_cast<char*>("st");
RtToken RI_RH = const_cast<char*>("rh");
RtToken RI_LH = const_cast<char*>("lh");
RtToken RI_CATMULLCLARK = const_cast<char*>("catmull-clark");
RtToken RI_INTERPOLATEBOUNDARY = const_cast<char*>("interpolateboundary");
RtToken RI_COMMENT = const_cast<char*>("comment");
RtToken RI_STRUCTURE = const_cast<char*>("structure");
RtToken RI_VERBATIM = const_cast<char*>("verbatim");

RtVoid RiFrameBegin(RtInt frame) { blockBegin("RiFrameBegin", Block::Frame, make("FrameBegin", {RibValue::integer(frame)})); }
RtVoid RiFrameEnd(void) { blockEnd("RiFrameEnd", Block::Frame); }
RtVoid RiWorldBegin(void) { blockBegin("RiWorldBegin", Block::World, make("WorldBegin")); }
RtVoid RiWorldEnd(void) { blockEnd("RiWorldEnd", Block::World); }
RtVoid RiAttributeBegin(void) { blockBegin("RiAttributeBegin", Block::Attribute, make("AttributeBegin")); }
RtVoid RiAttributeEnd(void) { blockEnd("RiAttributeEnd", Block::Attribute); }
RtVoid RiTransformBegin(void) { blockBegin("RiTransformBegin", Block::Transform, make("TransformBegin")); }
RtVoid RiTransformEnd(void) { blockEnd("RiTransformEnd", Block::Transform); }

RtVoid RiMotionBeginV(RtInt n, RtFloat times[]) {
  withContext("RiMotionBegin", [&](Context& c) {
    if (n < 1 || n > 64) {
      report(RIE_RANGE, RIE_ERROR, "RiMotionBegin: " + std::to_string(n) + " motion times; the call is ignored");
      return;
    }
    std::vector<float> t;
    if (!readArray("RiMotionBegin", "the motion times", times, static_cast<std::size_t>(n), &t)) return;
    if (!c.openBlock(Block::Motion, "RiMotionBegin")) return;
    c.send(make("MotionBegin", {RibValue::floatArray(std::move(t))}));
    c.beginMotion(static_cast<std::size_t>(n));
  });
}

RtVoid RiMotionBegin(RtInt n, ...) {
  std::vector<RtFloat> times;
  va_list ap;
  va_start(ap, n);
  for (RtInt i = 0; i < n && i < 64; ++i) times.push_back(static_cast<RtFloat>(va_arg(ap, double)));
  va_end(ap);
  RiMotionBeginV(n, times.data());
}

RtVoid RiMotionEnd(void) { blockEnd("RiMotionEnd", Block::Motion); }

RtVoid RiOptionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
  try {
    if (!name) {
      report(RIE_MISSINGDATA, RIE_ERROR, "RiOption: the name is missing; the call is ignored");
      return;
    }
    Context* c = currentContext();
    RibRequest r = make("Option", {RibValue::text(name)});
    addParams(c ? c->declarations : declarationsOutsideContexts(), "RiOption", r, n, tokens, values);
    if (takeWriterOption(r)) return;
    if (!c) {
      keepOptionForNextContext(r);
      return;
    }
    if (optionsAllowed(*c, "RiOption")) c->send(r);
  } catch (...) {
    report(RIE_NOMEM, RIE_SEVERE, "RiOption: out of memory; the call is ignored");
  }
}

RtVoid RiOption(RtToken name, ...) {
  RI_COLLECT_PARAMS(name);
  RiOptionV(name, p.count(), p.tokens.data(), p.values.data());
}

RtVoid RiFormat(RtInt x, RtInt y, RtFloat aspect) {
  simple("RiFormat", make("Format", {RibValue::integer(x), RibValue::integer(y), RibValue::real(aspect)}), true);
}

RtVoid RiOrientation(RtToken orientation) {
  simple("RiOrientation", make("Orientation", {RibValue::text(stringValue(orientation))}), false);
}

RtVoid RiSides(RtInt nsides) { simple("RiSides", make("Sides", {RibValue::integer(nsides)}), false); }

RtVoid RiPixelSamples(RtFloat x, RtFloat y) {
  simple("RiPixelSamples", make("PixelSamples", {RibValue::real(x), RibValue::real(y)}), true);
}

RtFloat RiBoxFilter(RtFloat, RtFloat, RtFloat, RtFloat) { return 1.0f; }

RtFloat RiTriangleFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth) {
  const float hx = xwidth * 0.5f, hy = ywidth * 0.5f;
  if (hx <= 0 || hy <= 0) return 0.0f;
  const float fx = (hx - std::fabs(x)) / hx, fy = (hy - std::fabs(y)) / hy;
  return fx > 0 && fy > 0 ? fx * fy : 0.0f;
}

RtFloat RiCatmullRomFilter(RtFloat x, RtFloat y, RtFloat, RtFloat) {
  const float r = std::sqrt(x * x + y * y);
  if (r >= 2.0f) return 0.0f;
  if (r < 1.0f) return 3.0f * r * r * r - 5.0f * r * r + 2.0f;
  return -r * r * r + 5.0f * r * r - 8.0f * r + 4.0f;
}

RtFloat RiGaussianFilter(RtFloat x, RtFloat y, RtFloat xwidth, RtFloat ywidth) {
  if (xwidth <= 0 || ywidth <= 0) return 0.0f;
  x *= 2.0f / xwidth;
  y *= 2.0f / ywidth;
  return std::exp(-2.0f * (x * x + y * y));
}

RtFloat RiSincFilter(RtFloat x, RtFloat y, RtFloat, RtFloat) { return sinc(x) * sinc(y); }

RtVoid RiPixelFilter(RtFilterFunc filter, RtFloat xwidth, RtFloat ywidth) {
  const char* name = filter == RiBoxFilter           ? "box"
                     : filter == RiTriangleFilter    ? "triangle"
                     : filter == RiCatmullRomFilter  ? "catmull-rom"
                     : filter == RiGaussianFilter    ? "gaussian"
                     : filter == RiSincFilter        ? "sinc"
                                                     : nullptr;
  if (!name) {
    withContext("RiPixelFilter", [](Context&) {
      report(RIE_UNIMPLEMENT, RIE_ERROR, "RiPixelFilter: only the standard filters can be written; the call is ignored");
    });
    return;
  }
  simple("RiPixelFilter", make("PixelFilter", {RibValue::text(name), RibValue::real(xwidth), RibValue::real(ywidth)}),
         true);
}

RtVoid RiHiderV(RtToken type, RtInt n, RtToken tokens[], RtPointer values[]) {
  namedWithParams("RiHider", "Hider", type, n, tokens, values, true);
}

RtVoid RiHider(RtToken type, ...) {
  RI_COLLECT_PARAMS(type);
  RiHiderV(type, p.count(), p.tokens.data(), p.values.data());
}

RtVoid RiDisplayV(char* name, RtToken type, RtToken mode, RtInt n, RtToken tokens[], RtPointer values[]) {
  withContext("RiDisplay", [&](Context& c) {
    if (!name || !type || !mode) {
      report(RIE_MISSINGDATA, RIE_ERROR, "RiDisplay: the name, type or mode is missing; the call is ignored");
      return;
    }
    if (!optionsAllowed(c, "RiDisplay")) return;
    RibRequest r = make("Display", {RibValue::text(name), RibValue::text(type), RibValue::text(mode)});
    sendChecked(c, "RiDisplay", r, n, tokens, values);
  });
}

RtVoid RiDisplay(char* name, RtToken type, RtToken mode, ...) {
  RI_COLLECT_PARAMS(mode);
  RiDisplayV(name, type, mode, p.count(), p.tokens.data(), p.values.data());
}

RtVoid RiProjectionV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
  namedWithParams("RiProjection", "Projection", name, n, tokens, values, true);
}

RtVoid RiProjection(RtToken name, ...) {
  RI_COLLECT_PARAMS(name);
  RiProjectionV(name, p.count(), p.tokens.data(), p.values.data());
}

RtVoid RiClipping(RtFloat hither, RtFloat yon) {
  simple("RiClipping", make("Clipping", {RibValue::real(hither), RibValue::real(yon)}), true);
}

RtVoid RiShutter(RtFloat opentime, RtFloat closetime) {
  simple("RiShutter", make("Shutter", {RibValue::real(opentime), RibValue::real(closetime)}), true);
}

RtVoid RiIdentity(void) { simple("RiIdentity", make("Identity"), false); }

RtVoid RiTransform(RtMatrix transform) {
  withContext("RiTransform", [&](Context& c) {
    if (!transform) {
      report(RIE_MISSINGDATA, RIE_ERROR, "RiTransform: the matrix is missing; the call is ignored");
      return;
    }
    c.send(make("Transform", {RibValue::floatArray(matrixValues(transform))}));
  });
}

RtVoid RiConcatTransform(RtMatrix transform) {
  withContext("RiConcatTransform", [&](Context& c) {
    if (!transform) {
      report(RIE_MISSINGDATA, RIE_ERROR, "RiConcatTransform: the matrix is missing; the call is ignored");
      return;
    }
    c.send(make("ConcatTransform", {RibValue::floatArray(matrixValues(transform))}));
  });
}

RtVoid RiAttributeV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
  namedWithParams("RiAttribute", "Attribute", name, n, tokens, values, false);
}

RtVoid RiAttribute(RtToken name, ...) {
  RI_COLLECT_PARAMS(name);
  RiAttributeV(name, p.count(), p.tokens.data(), p.values.data());
}

RtVoid RiShadingInterpolation(RtToken type) {
  simple("RiShadingInterpolation", make("ShadingInterpolation", {RibValue::text(stringValue(type))}), false);
}

RtVoid RiMatte(RtBoolean onoff) { simple("RiMatte", make("Matte", {RibValue::integer(onoff ? 1 : 0)}), false); }

RtVoid RiSurfaceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
  namedWithParams("RiSurface", "Surface", name, n, tokens, values, false);
}

RtVoid RiSurface(RtToken name, ...) {
  RI_COLLECT_PARAMS(name);
  RiSurfaceV(name, p.count(), p.tokens.data(), p.values.data());
}

RtVoid RiDisplacementV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
  namedWithParams("RiDisplacement", "Displacement", name, n, tokens, values, false);
}

RtVoid RiDisplacement(RtToken name, ...) {
  RI_COLLECT_PARAMS(name);
  RiDisplacementV(name, p.count(), p.tokens.data(), p.values.data());
}

RtLightHandle RiLightSourceV(RtToken name, RtInt n, RtToken tokens[], RtPointer values[]) {
  RtLightHandle handle = nullptr;
  withContext("RiLightSource", [&](Context& c) {
    if (!name) {
      report(RIE_MISSINGDATA, RIE_ERROR, "RiLightSource: the shader name is missing; the call is ignored");
      return;
    }
    int sequence = c.nextLightHandle();
    RibRequest r = make("LightSource", {RibValue::text(name), RibValue::integer(sequence)});
    sendChecked(c, "RiLightSource", r, n, tokens, values);
    handle = reinterpret_cast<RtLightHandle>(static_cast<std::intptr_t>(sequence));
  });
  return handle;
}

RtLightHandle RiLightSource(RtToken name, ...) {
  RI_COLLECT_PARAMS(name);
  return RiLightSourceV(name, p.count(), p.tokens.data(), p.values.data());
}

RtVoid RiPointsPolygonsV(RtInt npolys, RtInt nverts[], RtInt verts[], RtInt n, RtToken tokens[], RtPointer values[]) {
  const char* call = "RiPointsPolygons";
  withContext(call, [&](Context& c) {
    if (!countOk(call, "npolys", npolys)) return;
    std::vector<int> counts, indices;
    std::size_t total = 0;
    if (!readArray(call, "nverts", nverts, static_cast<std::size_t>(npolys), &counts) ||
        !sumCounts(call, "nverts", counts, &total) || !readArray(call, "verts", verts, total, &indices))
      return;
    RibRequest r = make("PointsPolygons", {RibValue::intArray(std::move(counts)), RibValue::intArray(std::move(indices))});
    sendChecked(c, call, r, n, tokens, values);
  });
}

RtVoid RiPointsPolygons(RtInt npolys, RtInt nverts[], RtInt verts[], ...) {
  RI_COLLECT_PARAMS(verts);
  RiPointsPolygonsV(npolys, nverts, verts, p.count(), p.tokens.data(), p.values.data());
}

RtVoid RiPointsGeneralPolygonsV(RtInt npolys, RtInt nloops[], RtInt nverts[], RtInt verts[], RtInt n, RtToken tokens[],
                                RtPointer values[]) {
  const char* call = "RiPointsGeneralPolygons";
  withContext(call, [&](Context& c) {
    if (!countOk(call, "npolys", npolys)) return;
    std::vector<int> loops, counts, indices;
    std::size_t loopTotal = 0, vertexTotal = 0;
    if (!readArray(call, "nloops", nloops, static_cast<std::size_t>(npolys), &loops) ||
        !sumCounts(call, "nloops", loops, &loopTotal) || !readArray(call, "nverts", nverts, loopTotal, &counts) ||
        !sumCounts(call, "nverts", counts, &vertexTotal) || !readArray(call, "verts", verts, vertexTotal, &indices))
      return;
    RibRequest r = make("PointsGeneralPolygons", {RibValue::intArray(std::move(loops)), RibValue::intArray(std::move(counts)),
                                                  RibValue::intArray(std::move(indices))});
    sendChecked(c, call, r, n, tokens, values);
  });
}

RtVoid RiPointsGeneralPolygons(RtInt npolys, RtInt nloops[], RtInt nverts[], RtInt verts[], ...) {
  RI_COLLECT_PARAMS(verts);
  RiPointsGeneralPolygonsV(npolys, nloops, nverts, verts, p.count(), p.tokens.data(), p.values.data());
}

}  // extern "C"

namespace {

// Both subdivision forms: `argsPerTag` 2 (integers, floats) or 3 (and strings).
void subdivisionMesh(const char* call, const char* request, std::size_t argsPerTag, RtToken scheme, RtInt nfaces,
                     RtInt nvertices[], RtInt vertices[], RtInt ntags, RtToken tags[], RtInt nargs[], RtInt intargs[],
                     RtFloat floatargs[], RtToken stringargs[], RtInt n, RtToken tokens[], RtPointer values[]) {
  withContext(call, [&](Context& c) {
    if (!scheme) {
      report(RIE_MISSINGDATA, RIE_ERROR, std::string(call) + ": the scheme is missing; the call is ignored");
      return;
    }
    if (!countOk(call, "nfaces", nfaces) || !countOk(call, "ntags", ntags)) return;
    std::vector<int> counts, indices, argCounts, ints;
    std::vector<float> floats;
    std::vector<std::string> tagNames, strings;
    std::size_t vertexTotal = 0, intTotal = 0, floatTotal = 0, stringTotal = 0;
    const std::size_t tagCount = static_cast<std::size_t>(ntags);
    if (!readArray(call, "nvertices", nvertices, static_cast<std::size_t>(nfaces), &counts) ||
        !sumCounts(call, "nvertices", counts, &vertexTotal) ||
        !readArray(call, "vertices", vertices, vertexTotal, &indices) ||
        !readStrings(call, "tags", tags, tagCount, &tagNames) ||
        !readArray(call, "nargs", nargs, tagCount * argsPerTag, &argCounts) ||
        !sumCounts(call, "nargs", argCounts, &intTotal, 0, argsPerTag) ||
        !sumCounts(call, "nargs", argCounts, &floatTotal, 1, argsPerTag) ||
        (argsPerTag == 3 && !sumCounts(call, "nargs", argCounts, &stringTotal, 2, argsPerTag)) ||
        !readArray(call, "intargs", intargs, intTotal, &ints) || !readArray(call, "floatargs", floatargs, floatTotal, &floats) ||
        (argsPerTag == 3 && !readStrings(call, "stringargs", stringargs, stringTotal, &strings)))
      return;
    RibRequest r = make(request, {RibValue::text(scheme), RibValue::intArray(std::move(counts)),
                                  RibValue::intArray(std::move(indices)), RibValue::stringArray(std::move(tagNames)),
                                  RibValue::intArray(std::move(argCounts)), RibValue::intArray(std::move(ints)),
                                  RibValue::floatArray(std::move(floats))});
    if (argsPerTag == 3) r.args.push_back(RibValue::stringArray(std::move(strings)));
    sendChecked(c, call, r, n, tokens, values);
  });
}

}  // namespace

extern "C" {

RtVoid RiSubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[], RtInt ntags, RtToken tags[],
                          RtInt nargs[], RtInt intargs[], RtFloat floatargs[], RtInt n, RtToken tokens[],
                          RtPointer values[]) {
  subdivisionMesh("RiSubdivisionMesh", "SubdivisionMesh", 2, scheme, nfaces, nvertices, vertices, ntags, tags, nargs,
                  intargs, floatargs, nullptr, n, tokens, values);
}

RtVoid RiSubdivisionMesh(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[], RtInt ntags, RtToken tags[],
                         RtInt nargs[], RtInt intargs[], RtFloat floatargs[], ...) {
  RI_COLLECT_PARAMS(floatargs);
  RiSubdivisionMeshV(scheme, nfaces, nvertices, vertices, ntags, tags, nargs, intargs, floatargs, p.count(),
                     p.tokens.data(), p.values.data());
}

RtVoid RiHierarchicalSubdivisionMeshV(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[], RtInt ntags,
                                      RtToken tags[], RtInt nargs[], RtInt intargs[], RtFloat floatargs[],
                                      RtToken stringargs[], RtInt n, RtToken tokens[], RtPointer values[]) {
  subdivisionMesh("RiHierarchicalSubdivisionMesh", "HierarchicalSubdivisionMesh", 3, scheme, nfaces, nvertices, vertices,
                  ntags, tags, nargs, intargs, floatargs, stringargs, n, tokens, values);
}

RtVoid RiHierarchicalSubdivisionMesh(RtToken scheme, RtInt nfaces, RtInt nvertices[], RtInt vertices[], RtInt ntags,
                                     RtToken tags[], RtInt nargs[], RtInt intargs[], RtFloat floatargs[],
                                     RtToken stringargs[], ...) {
  RI_COLLECT_PARAMS(stringargs);
  RiHierarchicalSubdivisionMeshV(scheme, nfaces, nvertices, vertices, ntags, tags, nargs, intargs, floatargs, stringargs,
                                 p.count(), p.tokens.data(), p.values.data());
}

RtVoid RiNuPatchV(RtInt nu, RtInt uorder, RtFloat uknot[], RtFloat umin, RtFloat umax, RtInt nv, RtInt vorder,
                  RtFloat vknot[], RtFloat vmin, RtFloat vmax, RtInt n, RtToken tokens[], RtPointer values[]) {
  const char* call = "RiNuPatch";
  withContext(call, [&](Context& c) {
    if (uorder < 1 || vorder < 1 || nu < uorder || nv < vorder) {
      report(RIE_RANGE, RIE_ERROR, "RiNuPatch: fewer control vertices than the order; the call is ignored");
      return;
    }
    std::vector<float> us, vs;
    if (!readArray(call, "uknot", uknot, static_cast<std::size_t>(nu) + static_cast<std::size_t>(uorder), &us) ||
        !readArray(call, "vknot", vknot, static_cast<std::size_t>(nv) + static_cast<std::size_t>(vorder), &vs))
      return;
    RibRequest r = make("NuPatch", {RibValue::integer(nu), RibValue::integer(uorder), RibValue::floatArray(std::move(us)),
                                    RibValue::real(umin), RibValue::real(umax), RibValue::integer(nv),
                                    RibValue::integer(vorder), RibValue::floatArray(std::move(vs)), RibValue::real(vmin),
                                    RibValue::real(vmax)});
    sendChecked(c, call, r, n, tokens, values);
  });
}

RtVoid RiNuPatch(RtInt nu, RtInt uorder, RtFloat uknot[], RtFloat umin, RtFloat umax, RtInt nv, RtInt vorder,
                 RtFloat vknot[], RtFloat vmin, RtFloat vmax, ...) {
  RI_COLLECT_PARAMS(vmax);
  RiNuPatchV(nu, uorder, uknot, umin, umax, nv, vorder, vknot, vmin, vmax, p.count(), p.tokens.data(), p.values.data());
}

RtVoid RiTrimCurve(RtInt nloops, RtInt ncurves[], RtInt order[], RtFloat knot[], RtFloat min[], RtFloat max[], RtInt n[],
                   RtFloat u[], RtFloat v[], RtFloat w[]) {
  const char* call = "RiTrimCurve";
  withContext(call, [&](Context& c) {
    if (!countOk(call, "nloops", nloops)) return;
    std::vector<int> curves, orders, counts;
    std::vector<float> knots, mins, maxs, us, vs, ws;
    std::size_t curveTotal = 0, orderTotal = 0, pointTotal = 0;
    if (!readArray(call, "ncurves", ncurves, static_cast<std::size_t>(nloops), &curves) ||
        !sumCounts(call, "ncurves", curves, &curveTotal) || !readArray(call, "order", order, curveTotal, &orders) ||
        !readArray(call, "n", n, curveTotal, &counts) || !sumCounts(call, "order", orders, &orderTotal) ||
        !sumCounts(call, "n", counts, &pointTotal) || !readArray(call, "knot", knot, orderTotal + pointTotal, &knots) ||
        !readArray(call, "min", min, curveTotal, &mins) || !readArray(call, "max", max, curveTotal, &maxs) ||
        !readArray(call, "u", u, pointTotal, &us) || !readArray(call, "v", v, pointTotal, &vs) ||
        !readArray(call, "w", w, pointTotal, &ws))
      return;
    RibRequest r = make("TrimCurve", {RibValue::intArray(std::move(curves)), RibValue::intArray(std::move(orders)),
                                      RibValue::floatArray(std::move(knots)), RibValue::floatArray(std::move(mins)),
                                      RibValue::floatArray(std::move(maxs)), RibValue::intArray(std::move(counts)),
                                      RibValue::floatArray(std::move(us)), RibValue::floatArray(std::move(vs)),
                                      RibValue::floatArray(std::move(ws))});
    sendChecked(c, call, r, 0, nullptr, nullptr);
  });
}

RtVoid RiProcedural(RtPointer data, RtBound bound, RtProcSubdivFunc subdivide, RtProcFreeFunc freeFunc) {
  const char* call = "RiProcedural";
  bool handedOver = false;
  withContext(call, [&](Context& c) {
    handedOver = true;
    const char* kind = subdivide == RiProcRunProgram           ? "RunProgram"
                       : subdivide == RiProcDynamicLoad        ? "DynamicLoad"
                       : subdivide == RiProcDelayedReadArchive ? "DelayedReadArchive"
                                                               : nullptr;
    if (!bound || !subdivide) {
      report(RIE_MISSINGDATA, RIE_ERROR, "RiProcedural: the bound or the subdivide routine is missing; the call is ignored");
      c.releaseProcedural(freeFunc, data);
      return;
    }
    std::vector<float> box(bound, bound + 6);
    if (!kind) {
      // A routine of the caller's own: a RIB stream cannot name it, so a writer expands it at once
      // (its calls go into the stream); a recorder keeps the call.
      if (c.writes()) {
        subdivide(data, RI_INFINITY);
      } else {
        c.send(make("Procedural", {RibValue::text("Function"), RibValue::stringArray({}), RibValue::floatArray(box)}));
      }
      c.releaseProcedural(freeFunc, data);
      return;
    }
    std::size_t strings = std::string_view(kind) == "DelayedReadArchive" ? 1 : 2;
    std::vector<std::string> text;
    if (!data) {
      report(RIE_MISSINGDATA, RIE_ERROR, std::string("RiProcedural: the data of a ") + kind + " procedural is missing");
      return;
    }
    const RtString* block = static_cast<const RtString*>(data);
    for (std::size_t i = 0; i < strings; ++i) text.push_back(stringValue(block[i]));
    c.send(make("Procedural", {RibValue::text(kind), RibValue::stringArray(std::move(text)), RibValue::floatArray(box)}));
    c.releaseProcedural(freeFunc, data);
  });
  // Without a context the data still belongs to this call: it is freed here, once.
  if (!handedOver) callFree(freeFunc, data);
}

RtVoid RiProcDelayedReadArchive(RtPointer, RtFloat) {
  report(RIE_INCAPABLE, RIE_ERROR, "RiProcDelayedReadArchive: only a renderer expands procedurals; pass it to RiProcedural");
}

RtVoid RiProcRunProgram(RtPointer, RtFloat) {
  report(RIE_INCAPABLE, RIE_ERROR, "RiProcRunProgram: only a renderer expands procedurals; pass it to RiProcedural");
}

RtVoid RiProcDynamicLoad(RtPointer, RtFloat) {
  report(RIE_INCAPABLE, RIE_ERROR, "RiProcDynamicLoad: only a renderer expands procedurals; pass it to RiProcedural");
}

RtVoid RiArchiveRecord(RtToken type, char* format, ...) {
  std::string text;
  if (format) {
    va_list ap, copy;
    va_start(ap, format);
    va_copy(copy, ap);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size > 0) {
      text.resize(static_cast<std::size_t>(size) + 1);
      std::vsnprintf(text.data(), text.size(), format, ap);
      text.resize(static_cast<std::size_t>(size));
    }
    va_end(ap);
  }
  withContext("RiArchiveRecord", [&](Context& c) {
    std::string kind = stringValue(type);
    if (kind != "comment" && kind != "structure" && kind != "verbatim") {
      report(RIE_BADTOKEN, RIE_ERROR, "RiArchiveRecord: unknown record type \"" + kind + "\"; the call is ignored");
      return;
    }
    c.send(make("ArchiveRecord", {RibValue::text(kind), RibValue::text(std::move(text))}));
  });
}

}  // extern "C"
