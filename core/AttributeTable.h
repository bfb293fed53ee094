#pragma once
/// Attribute tables: a node type lists its attributes as rows (long name, short name, type,
/// default, flags, limits, enumeration fields or compound children), and its initialize creates
/// and adds them with createAttributes(), in row order. Tests compare a node with its table
/// through compareWithTable(), and check the table itself with tableProblems().
///
/// Compound attributes take the rows just above them as their children: a Float3 row the three
/// rows before it, a Compound row the `children` rows before it (a child that is itself a compound
/// counts once, with its own children above it). Children are not added to the node type by
/// themselves (the compound brings them) unless they carry kAddedAlone.

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <cstddef>
#include <string>
#include <vector>

namespace throng {

enum class AttrType {
  Bool,
  Byte,
  Short,  ///< 16-bit integer
  Int,    ///< 32-bit integer
  Float,
  Double,
  Float3,    ///< numeric compound of the three rows above (float children)
  Double3,   ///< numeric compound of the three rows above (double children)
  Enum,      ///< 16-bit value with named fields (`text`)
  Compound,  ///< compound of the `children` rows above
  String,    ///< string data; `text` is the default (null: empty)
  Matrix,    ///< matrix of doubles (default: the identity)
  FloatMatrix,
  Time,      ///< default in the current time unit
  Angle,     ///< default in radians
  Distance,  ///< default in centimetres
  Message,   ///< a plug that holds nothing and only connects
  Mesh,
  NurbsCurve,
  NurbsSurface,
  IntArrayData,
  DoubleArrayData,
  PointArrayData,
  VectorArrayData,
  StringArrayData,
};

/// Flags of a row; everything else keeps the host's defaults (readable, writable, connectable,
/// storable, not keyable, not hidden, not in the channel box, single, no limits).
enum AttrFlag : unsigned {
  kHidden = 1u << 0,
  kNotStored = 1u << 1,
  kArray = 1u << 2,  ///< a multi attribute of the row's type
  kChannelBox = 1u << 3,
  kKeyable = 1u << 4,
  kNotWritable = 1u << 5,
  kNotReadable = 1u << 6,
  kNotConnectable = 1u << 7,
  kMin = 1u << 8,            ///< AttrRow::minValue applies
  kMax = 1u << 9,            ///< AttrRow::maxValue applies
  kAddedAlone = 1u << 10,    ///< a compound child that is also added by itself, before its compound
  kArrayBuilder = 1u << 11,  ///< the node's compute builds the array's elements with a builder
};

/// One attribute. Rows are aggregates so that a table reads one line per attribute:
///   {"collideDB", "cldb", AttrType::Short, 16384, kHidden | kMin, 1024},
struct AttrRow {
  const char* longName;
  const char* shortName;
  AttrType type;
  double defaultValue = 0.0;  ///< numbers, switches (0 or 1), enumerations and units
  unsigned flags = 0;         ///< AttrFlag bits
  double minValue = 0.0;      ///< with kMin
  double maxValue = 0.0;      ///< with kMax
  /// Enum: the fields, "a:b:c" (values 0, 1, 2 …) or "a=1:b=5". String: the default text.
  const char* text = nullptr;
  int children = 0;  ///< Compound: how many of the rows above are its direct children
};

/// A view of a node type's rows (the table itself is a static array that outlives every use).
class AttrTable {
 public:
  AttrTable(const AttrRow* rows, size_t count) : rows_(rows), count_(count) {}
  template <size_t N>
  AttrTable(const AttrRow (&rows)[N]) : rows_(rows), count_(N) {}  // NOLINT: implicit by design

  size_t size() const { return count_; }
  const AttrRow& operator[](size_t i) const { return rows_[i]; }
  const AttrRow* begin() const { return rows_; }
  const AttrRow* end() const { return rows_ + count_; }

  /// The row index of a long name; -1 when the table has none.
  int indexOf(const std::string& longName) const;
  /// For each row, the row index of its compound parent, or -1 for a top-level row. False (and
  /// the parents so far) when a compound has fewer rows above it than it needs.
  bool parents(std::vector<int>* parentOfRow) const;

 private:
  const AttrRow* rows_;
  size_t count_;
};

/// Creates every attribute of the table in row order, applies its flags and limits, and adds it
/// to the node type being initialized (inside the type's initialize only). `handles`, when not
/// null, receives one attribute object per row, in row order (size >= table.size()): the type's
/// class-level attribute objects. Answers the first failure (kInvalidParameter at once for a
/// table whose compounds lack their children); the rows after a failed one are still made.
MStatus createAttributes(const AttrTable& table, MObject* handles);

/// The same for one node, as dynamic attributes of that node alone (MFnDependencyNode's
/// addAttribute): for attributes that a command adds to the nodes it sets up. A row whose name the
/// node already has is not added and its failure is the answer; the rows after it still are.
MStatus addDynamicAttributes(const MObject& node, const AttrTable& table, MObject* handles);

/// Declares that `source` affects each of `targets` (type being initialized). Stops at the first
/// failure and answers it.
MStatus declareAffects(const MObject& source, const MObject* targets, size_t count);

/// Mistakes in a table that no host call would catch in time: a long or short name used twice
/// (a short name may repeat its own long name), a compound without enough rows above it, the
/// children of a Float3 or Double3 that are not of its number type, an enumeration without fields,
/// kAddedAlone on a row that is no child. One line per problem; empty when the table is sound.
std::vector<std::string> tableProblems(const AttrTable& table);

/// How `node`'s attributes differ from the table: missing attributes, short names, kinds, number
/// types, defaults, flags, limits, enumeration fields, compound children, and the order in which
/// the type added them (the type's own attributes follow the inherited ones). Unit attributes are
/// not compared by default. One line per difference; empty when the node matches. For tests.
std::vector<std::string> compareWithTable(const MObject& node, const AttrTable& table);

}  // namespace throng
