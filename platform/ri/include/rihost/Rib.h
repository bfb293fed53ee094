// RIB requests as plain records: what a RenderMan Interface call or a parsed RIB request holds,
// the targets that receive them (a writer, a recorder, a renderer) and the declarations that give
// parameters their types. Used by the stand-in itself, its harness and tests, never by product code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rihost {

/// Where a request was read: file name, line and column, counted from 1.
struct FileLoc {
  std::string file;
  int line = 0;
  int column = 0;
  /// "file:line:column", or an empty text for a request that was not read from a file.
  std::string text() const;
};

enum class RibKind : std::uint8_t { Int, Float, String, IntArray, FloatArray, StringArray };

/// One positional argument of a request, or the value of one parameter. Scalars keep their one
/// value in the vector of their kind.
struct RibValue {
  RibKind kind = RibKind::FloatArray;
  std::vector<int> ints;
  std::vector<float> floats;
  std::vector<std::string> strings;

  static RibValue integer(int v);
  static RibValue real(float v);
  static RibValue text(std::string v);
  static RibValue intArray(std::vector<int> v);
  static RibValue floatArray(std::vector<float> v);
  static RibValue stringArray(std::vector<std::string> v);

  bool isArray() const { return kind == RibKind::IntArray || kind == RibKind::FloatArray || kind == RibKind::StringArray; }
  /// Number of values, whatever their kind.
  std::size_t size() const;
  bool operator==(const RibValue& other) const;
  bool operator!=(const RibValue& other) const { return !(*this == other); }
};

enum class StorageClass : std::uint8_t { Constant, Uniform, Varying, Vertex, FaceVarying, FaceVertex };
enum class ValueType : std::uint8_t { Float, Integer, String, Point, Vector, Normal, Color, Hpoint, Matrix };

/// The type of a parameter: "[class] type[[n]] [name]", as in RiDeclare or an inline token such as
/// "vertex point P". The class defaults to uniform.
struct Declaration {
  StorageClass storage = StorageClass::Uniform;
  ValueType type = ValueType::Float;
  int arraySize = 1;
  std::string name;
  /// Numbers or strings per item: the type's components times the array size.
  int componentsPerItem() const;
  bool operator==(const Declaration& other) const;
};

/// Reads a declaration. With `withName` the text must end in the parameter's name (an inline
/// token); without it the text is the type alone (the second argument of RiDeclare). Nothing when
/// the text is no declaration.
std::optional<Declaration> parseDeclaration(std::string_view text, bool withName);

/// One entry of a parameter list: the token as written (a declared name or an inline
/// declaration) and its values.
struct RibParam {
  std::string token;
  RibValue value;
  /// The parameter's name: the token's last word ("P" for "vertex point P").
  std::string_view name() const;
  bool operator==(const RibParam& other) const { return token == other.token && value == other.value; }
};

/// One request: its RIB name ("PointsGeneralPolygons"), its positional arguments in order and its
/// parameter list. Counts that RIB leaves out (the number of polygons, of tags) are not stored.
struct RibRequest {
  std::string name;
  std::vector<RibValue> args;
  std::vector<RibParam> params;
  FileLoc where;

  /// The parameter whose name (the token's last word) is `name`, or null.
  const RibParam* param(std::string_view name) const;
  bool operator==(const RibRequest& other) const {
    return name == other.name && args == other.args && params == other.params;
  }
};

/// What receives requests: a writer, a recorder, a renderer.
class RibTarget {
 public:
  virtual ~RibTarget() = default;
  virtual void request(const RibRequest& request) = 0;
};

/// Declared parameter types: the standard declarations, the scoped ones of options and attributes
/// ("visibility" "transmission"), and what RiDeclare or a Declare request adds.
class DeclarationTable {
 public:
  /// The standard declarations.
  DeclarationTable();
  /// Declares `name` with the type text `type` ("facevarying float[2]"); false when the text is
  /// no declaration.
  bool declare(const std::string& name, std::string_view type);
  /// The type of `token` in a request named `requestName` whose first argument is `firstArg`: the
  /// token's own inline declaration, else a declared name, else the standard declaration of an
  /// option's, attribute's or hider's parameter ("visibility" "transmission"), else a standard name.
  std::optional<Declaration> resolve(std::string_view requestName, const RibValue* firstArg,
                                     std::string_view token) const;

 private:
  struct Entry {
    std::string key;
    Declaration declaration;
  };
  std::vector<Entry> standard_;
  std::vector<Entry> declared_;
  static const Declaration* find(const std::vector<Entry>& entries, std::string_view key);
};

}  // namespace rihost
