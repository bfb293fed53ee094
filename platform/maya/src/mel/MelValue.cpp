// MEL values: conversions between the types, and to and from command results and arguments.

#include "MelInternal.h"

#include <mayahost/Access.h>
#include <mayahost/Commands.h>

#include <cctype>
#include <cstdlib>

namespace mhost {
namespace mel {

// Implements the typed value that MEL code works with. The type tag tells which field holds the
// data, and every switch below reads only that one. number(), text(), element() and setElement()
// are the basic conversions; convert() builds on them and refuses to mix arrays with single
// values. fromResult(), toResult() and addToArgs() carry values over to and from the host's
// command results and argument lists.
bool isArrayType(Type t) {
  return t == Type::IntArray || t == Type::FloatArray || t == Type::StringArray;
}

// Types that are not arrays come back unchanged, so callers need not test first.
Type elementType(Type t) {
  switch (t) {
    case Type::IntArray:
      return Type::Int;
    case Type::FloatArray:
      return Type::Float;
    case Type::StringArray:
      return Type::String;
    default:
      return t;
  }
}

// The inverse of elementType() for int, float and string. An array type stays as it is, since
// there are no arrays of arrays.
Type arrayOf(Type t) {
  switch (t) {
    case Type::Int:
      return Type::IntArray;
    case Type::Float:
      return Type::FloatArray;
    case Type::String:
      return Type::StringArray;
    default:
      return t;
  }
}

const char* typeName(Type t) {
  switch (t) {
    case Type::Int:
      return "int";
    case Type::Float:
      return "float";
    case Type::String:
      return "string";
    case Type::IntArray:
      return "int[]";
    case Type::FloatArray:
      return "float[]";
    case Type::StringArray:
      return "string[]";
    default:
      return "nothing";
  }
}

Value Value::ofInt(int v) {
  Value out;
  out.type = Type::Int;
  out.i = v;
  return out;
}

Value Value::ofFloat(double v) {
  Value out;
  out.type = Type::Float;
  out.f = v;
  return out;
}

Value Value::ofString(const std::string& v) {
  Value out;
  out.type = Type::String;
  out.s = v;
  return out;
}

// For an array type this is an empty array ready for setElement().
Value Value::emptyOf(Type t) {
  Value out;
  out.type = t;
  return out;
}

// For a string this is its length in bytes, not an element count. Int and float give 0.
size_t Value::size() const {
  switch (type) {
    case Type::IntArray:
      return ia.size();
    case Type::FloatArray:
      return fa.size();
    case Type::StringArray:
      return sa.size();
    case Type::String:
      return s.size();
    default:
      return 0;
  }
}

double Value::number() const {
  switch (type) {
    case Type::Int:
      return i;
    case Type::Float:
      return f;
    case Type::String: {
      // The leading number of the text, as MEL reads "12abc".
      const char* begin = s.c_str();
      char* end = nullptr;
      double v = std::strtod(begin, &end);
      // strtod leaves end at begin when it could read nothing, so "abc" counts as 0 while "12abc"
      // gives 12.
      return end == begin ? 0.0 : v;
    }
    default:
      return 0.0;
  }
}

std::string Value::text() const {
  switch (type) {
    case Type::Int:
      return std::to_string(i);
    case Type::Float:
      return melNumberText(f);
    case Type::String:
      return s;
    // Arrays are joined with single blanks, so {1, 2, 3} becomes "1 2 3". The recursion is one
    // level deep because element() of an array returns a single value. An untyped value has size 0
    // and gives empty text.
    default: {
      std::string out;
      for (size_t k = 0; k < size(); ++k) {
        if (k) out += ' ';
        out += element(k).text();
      }
      return out;
    }
  }
}

bool Value::truth() const {
  switch (type) {
    case Type::Int:
      return i != 0;
    case Type::Float:
      return f != 0.0;
    case Type::String:
      // Any non-empty text is true, even "0", whose number() is 0.
      return !s.empty();
    default:
      return size() > 0;
  }
}

// Reading beyond the end gives zero or an empty string and does not grow the array. A single value
// returns itself for any index.
Value Value::element(size_t k) const {
  switch (type) {
    case Type::IntArray:
      return Value::ofInt(k < ia.size() ? ia[k] : 0);
    case Type::FloatArray:
      return Value::ofFloat(k < fa.size() ? fa[k] : 0.0);
    case Type::StringArray:
      return Value::ofString(k < sa.size() ? sa[k] : std::string());
    default:
      return *this;
  }
}

// Writing beyond the end grows the array: setting index 3 of a one-element int array makes its
// size 4, with zeros at 1 and 2. The value is converted to the element type, and a value that is
// not an array is left unchanged.
void Value::setElement(size_t k, const Value& v) {
  switch (type) {
    case Type::IntArray:
      if (ia.size() <= k) ia.resize(k + 1, 0);
      // The cast cuts off the fraction, so 2.9 is stored as 2.
      ia[k] = static_cast<int>(v.number());
      break;
    case Type::FloatArray:
      if (fa.size() <= k) fa.resize(k + 1, 0.0);
      fa[k] = v.number();
      break;
    case Type::StringArray:
      if (sa.size() <= k) sa.resize(k + 1);
      sa[k] = v.text();
      break;
    default:
      break;
  }
}

Value convert(const Value& v, Type to) {
  if (v.type == to) return v;
  // Equal types have returned already. An array never collapses to a single value or the reverse,
  // and an untyped value converts to nothing else.
  if (isArrayType(to) != isArrayType(v.type) || v.type == Type::None) {
    Error e;
    e.text =
        std::string("Cannot convert data of type ") + typeName(v.type) + " to type " + typeName(to) + ".";
    throw e;
  }
  switch (to) {
    case Type::Int:
      return Value::ofInt(static_cast<int>(v.number()));
    case Type::Float:
      return Value::ofFloat(v.number());
    case Type::String:
      return Value::ofString(v.text());
    default: {
      Value out = Value::emptyOf(to);
      // Converts element by element, so the strings {"3x", "b"} become the ints {3, 0}.
      for (size_t k = 0; k < v.size(); ++k) out.setElement(k, v.element(k));
      return out;
    }
  }
}

Value fromResult(const ScriptResult& r) {
  Value v;
  switch (r.kind) {
    case ScriptResult::Int:
      // front() on an empty vector is undefined, so a result with a kind but no data becomes zero
      // here, and likewise below.
      return Value::ofInt(r.ints.empty() ? 0 : r.ints.front());
    case ScriptResult::Double:
      return Value::ofFloat(r.doubles.empty() ? 0.0 : r.doubles.front());
    case ScriptResult::String:
      return Value::ofString(r.strings.empty() ? std::string() : r.strings.front());
    case ScriptResult::IntArray:
      v.type = Type::IntArray;
      v.ia = r.ints;
      return v;
    case ScriptResult::DoubleArray:
      v.type = Type::FloatArray;
      v.fa = r.doubles;
      return v;
    case ScriptResult::StringArray:
      v.type = Type::StringArray;
      v.sa = r.strings;
      return v;
    default:
      return v;
  }
}

// A value of no listed type returns the result as it was built, with nothing set.
ScriptResult toResult(const Value& v) {
  ScriptResult r;
  switch (v.type) {
    case Type::Int:
      r.setInt(v.i);
      break;
    case Type::Float:
      r.setDouble(v.f);
      break;
    case Type::String:
      r.setString(v.s);
      break;
    case Type::IntArray:
      r.kind = ScriptResult::IntArray;
      r.ints = v.ia;
      break;
    case Type::FloatArray:
      r.kind = ScriptResult::DoubleArray;
      r.doubles = v.fa;
      break;
    case Type::StringArray:
      r.kind = ScriptResult::StringArray;
      r.strings = v.sa;
      break;
    default:
      break;
  }
  return r;
}

void addToArgs(const Value& v, bool stringFlags, MArgList* args) {
  mhost::ArgItem item;
  switch (v.type) {
    case Type::Int:
      item.kind = mhost::ArgItem::kInt;
      // Integers travel as doubles, which hold a 32-bit int exactly; the kind records that it was
      // an int.
      item.numbers = {static_cast<double>(v.i)};
      break;
    case Type::Float:
      item.kind = mhost::ArgItem::kDouble;
      item.numbers = {v.f};
      break;
    case Type::String:
      // With stringFlags set, a dash followed by a letter or underscore makes a flag, the same
      // rule the parser uses. "-5" and a lone "-" stay strings, and the size test protects the
      // read of the second character.
      item.kind = stringFlags && v.s.size() > 1 && v.s[0] == '-' &&
                          (std::isalpha(static_cast<unsigned char>(v.s[1])) || v.s[1] == '_')
                      ? mhost::ArgItem::kFlag
                      : mhost::ArgItem::kString;
      item.texts = {v.s};
      break;
    case Type::IntArray:
      item.kind = mhost::ArgItem::kIntArray;
      item.numbers.assign(v.ia.begin(), v.ia.end());
      break;
    case Type::FloatArray:
      item.kind = mhost::ArgItem::kDoubleArray;
      item.numbers = v.fa;
      break;
    case Type::StringArray:
      item.kind = mhost::ArgItem::kStringArray;
      item.texts = v.sa;
      break;
    default:
      // An untyped value still adds an argument, an empty string, so that later arguments keep
      // their positions.
      item.kind = mhost::ArgItem::kString;
      item.texts = {""};
      break;
  }
  mhost::addArgItem(*args, item);
}

}  // namespace mel
}  // namespace mhost
