#include <rihost/Rib.h>

#include <cctype>
#include <charconv>

namespace rihost {

std::string FileLoc::text() const {
  if (file.empty() && line == 0) return {};
  return file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

RibValue RibValue::integer(int v) {
  RibValue r;
  r.kind = RibKind::Int;
  r.ints.push_back(v);
  return r;
}

RibValue RibValue::real(float v) {
  RibValue r;
  r.kind = RibKind::Float;
  r.floats.push_back(v);
  return r;
}

RibValue RibValue::text(std::string v) {
  RibValue r;
  r.kind = RibKind::String;
  r.strings.push_back(std::move(v));
  return r;
}

RibValue RibValue::intArray(std::vector<int> v) {
  RibValue r;
  r.kind = RibKind::IntArray;
  r.ints = std::move(v);
  return r;
}

RibValue RibValue::floatArray(std::vector<float> v) {
  RibValue r;
  r.kind = RibKind::FloatArray;
  r.floats = std::move(v);
  return r;
}

RibValue RibValue::stringArray(std::vector<std::string> v) {
  RibValue r;
  r.kind = RibKind::StringArray;
  r.strings = std::move(v);
  return r;
}

std::size_t RibValue::size() const {
  switch (kind) {
    case RibKind::Int:
    case RibKind::IntArray:
      return ints.size();
    case RibKind::Float:
    case RibKind::FloatArray:
      return floats.size();
    case RibKind::String:
    case RibKind::StringArray:
      return strings.size();
  }
  return 0;
}

bool RibValue::operator==(const RibValue& other) const {
  return kind == other.kind && ints == other.ints && floats == other.floats && strings == other.strings;
}

namespace {

struct NamedType {
  std::string_view word;
  ValueType type;
  int components;
};

constexpr NamedType kTypes[] = {
    {"float", ValueType::Float, 1},   {"integer", ValueType::Integer, 1}, {"int", ValueType::Integer, 1},
    {"string", ValueType::String, 1}, {"point", ValueType::Point, 3},     {"vector", ValueType::Vector, 3},
    {"normal", ValueType::Normal, 3}, {"color", ValueType::Color, 3},     {"hpoint", ValueType::Hpoint, 4},
    {"matrix", ValueType::Matrix, 16},
};

struct NamedClass {
  std::string_view word;
  StorageClass storage;
};

constexpr NamedClass kClasses[] = {
    {"constant", StorageClass::Constant}, {"uniform", StorageClass::Uniform},
    {"varying", StorageClass::Varying},   {"vertex", StorageClass::Vertex},
    {"facevarying", StorageClass::FaceVarying}, {"facevertex", StorageClass::FaceVertex},
};

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// "float[2]" into the type word and the array size; the size may also stand apart ("float [2]"),
// which the caller joins before.
bool splitArraySize(std::string_view word, std::string_view* type, int* size) {
  std::size_t open = word.find('[');
  if (open == std::string_view::npos) {
    *type = word;
    *size = 1;
    return true;
  }
  if (word.back() != ']') return false;
  std::string_view digits = word.substr(open + 1, word.size() - open - 2);
  int n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size() || n < 1) return false;
  *type = word.substr(0, open);
  *size = n;
  return true;
}

}  // namespace

int Declaration::componentsPerItem() const {
  for (const NamedType& t : kTypes)
    if (t.type == type) return t.components * arraySize;
  return arraySize;
}

bool Declaration::operator==(const Declaration& other) const {
  return storage == other.storage && type == other.type && arraySize == other.arraySize && name == other.name;
}

std::optional<Declaration> parseDeclaration(std::string_view text, bool withName) {
  std::vector<std::string_view> w = words(text);
  // An array size written apart from its type word belongs to it.
  std::vector<std::string> joined;
  for (std::string_view piece : w) {
    if (!joined.empty() && piece.front() == '[') {
      joined.back() += std::string(piece);
    } else {
      joined.emplace_back(piece);
    }
  }
  Declaration d;
  std::size_t i = 0;
  for (const NamedClass& c : kClasses) {
    if (i < joined.size() && joined[i] == c.word) {
      d.storage = c.storage;
      ++i;
      break;
    }
  }
  if (i >= joined.size()) return std::nullopt;
  std::string_view typeWord;
  if (!splitArraySize(joined[i], &typeWord, &d.arraySize)) return std::nullopt;
  bool known = false;
  for (const NamedType& t : kTypes) {
    if (typeWord == t.word) {
      d.type = t.type;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  ++i;
  if (withName) {
    if (i + 1 != joined.size()) return std::nullopt;
    d.name = joined[i];
  } else if (i != joined.size()) {
    return std::nullopt;
  }
  return d;
}

std::string_view RibParam::name() const {
  std::size_t end = token.find_last_not_of(" \t");
  if (end == std::string::npos) return {};
  std::size_t start = token.find_last_of(" \t", end);
  start = start == std::string::npos ? 0 : start + 1;
  return std::string_view(token).substr(start, end + 1 - start);
}

const RibParam* RibRequest::param(std::string_view wanted) const {
  for (const RibParam& p : params)
    if (p.name() == wanted) return &p;
  return nullptr;
}

namespace {

// The standard declarations: the geometric variables, the standard shaders' parameters, and the
// options and attributes ("scope:name") that the renderers predeclare.
struct StandardDeclaration {
  const char* key;
  const char* type;
};

constexpr StandardDeclaration kStandard[] = {
    {"P", "vertex point"},
    {"Pz", "vertex float"},
    {"Pw", "vertex hpoint"},
    {"N", "varying normal"},
    {"Np", "uniform normal"},
    {"Cs", "varying color"},
    {"Os", "varying color"},
    {"s", "varying float"},
    {"t", "varying float"},
    {"st", "varying float[2]"},
    {"width", "varying float"},
    {"constantwidth", "constant float"},
    {"Ka", "uniform float"},
    {"Kd", "uniform float"},
    {"Ks", "uniform float"},
    {"Kr", "uniform float"},
    {"roughness", "uniform float"},
    {"specularcolor", "uniform color"},
    {"texturename", "uniform string"},
    {"amplitude", "uniform float"},
    {"intensity", "uniform float"},
    {"lightcolor", "uniform color"},
    {"from", "uniform point"},
    {"to", "uniform point"},
    {"coneangle", "uniform float"},
    {"conedeltaangle", "uniform float"},
    {"beamdistribution", "uniform float"},
    {"fov", "uniform float"},
    {"rib:compression", "string"},
    {"rib:format", "string"},
    {"hidden:depthfilter", "string"},
    {"hidden:jitter", "integer"},
    {"identifier:name", "string"},
    {"displacementbound:sphere", "float"},
    {"displacementbound:coordinatesystem", "string"},
    {"visibility:camera", "integer"},
    {"visibility:trace", "integer"},
    {"visibility:transmission", "string"},
    {"visibility:diffuse", "integer"},
    {"visibility:specular", "integer"},
    {"visibility:photon", "integer"},
    {"shade:transmissionhitmode", "string"},
    {"shade:diffusehitmode", "string"},
    {"shade:specularhitmode", "string"},
    {"shade:camerahitmode", "string"},
    {"trace:bias", "float"},
    {"trace:displacements", "integer"},
    {"trace:maxdiffusedepth", "integer"},
    {"trace:maxspeculardepth", "integer"},
    {"procedural:reentrant", "integer"},
    {"dice:binary", "integer"},
    {"dice:rasterorient", "integer"},
    {"limits:bucketsize", "integer[2]"},
    {"limits:gridsize", "integer"},
    {"searchpath:shader", "string"},
    {"searchpath:texture", "string"},
    {"searchpath:procedural", "string"},
    {"searchpath:archive", "string"},
};

}  // namespace

DeclarationTable::DeclarationTable() {
  for (const StandardDeclaration& s : kStandard) {
    std::optional<Declaration> d = parseDeclaration(s.type, false);
    std::string key = s.key;
    d->name = key.substr(key.find(':') == std::string::npos ? 0 : key.find(':') + 1);
    standard_.push_back({key, *d});
  }
}

bool DeclarationTable::declare(const std::string& name, std::string_view type) {
  std::optional<Declaration> d = parseDeclaration(type, false);
  if (!d || name.empty() || name.find_first_of(" \t") != std::string::npos) return false;
  d->name = name;
  for (Entry& e : declared_) {
    if (e.key == name) {
      e.declaration = *d;
      return true;
    }
  }
  declared_.push_back({name, *d});
  return true;
}

const Declaration* DeclarationTable::find(const std::vector<Entry>& entries, std::string_view key) {
  for (const Entry& e : entries)
    if (e.key == key) return &e.declaration;
  return nullptr;
}

std::optional<Declaration> DeclarationTable::resolve(std::string_view requestName, const RibValue* firstArg,
                                                     std::string_view token) const {
  if (token.find_first_of(" \t") != std::string_view::npos) return parseDeclaration(token, true);
  if (const Declaration* d = find(declared_, token)) return *d;
  // Options, attributes and hiders name their own parameters: "visibility" "transmission".
  if ((requestName == "Option" || requestName == "Attribute" || requestName == "Hider") && firstArg &&
      firstArg->kind == RibKind::String && !firstArg->strings.empty()) {
    std::string scoped = firstArg->strings[0] + ":" + std::string(token);
    if (const Declaration* d = find(standard_, scoped)) return *d;
  }
  if (const Declaration* d = find(standard_, token)) return *d;
  return std::nullopt;
}

}  // namespace rihost
