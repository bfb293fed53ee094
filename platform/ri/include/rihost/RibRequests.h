// The standard requests of the RenderMan Interface, their positional arguments, and the
// consistency rules between a request's arrays and its parameters. The writer lays requests out
// from the same table, and the reader matches tokens to arguments with it. A name outside the
// table is a request in the generic form: its name, then parameters.
#pragma once

#include <rihost/Rib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rihost {

/// A request's shape. `args` holds one letter per positional argument: i integer, f float,
/// s string, I integer array, F float array, S string array, h a handle (integer or string),
/// b a basis (name or float array); "(" and ")" around arrays that the writer keeps together on
/// one line (the tag arrays of subdivision meshes). Requests that RIB accepts in several forms
/// ("Color 1 0 0" or "Color [1 0 0]") list them separated by "|", the usual one first.
struct RequestSpec {
  std::string_view name;
  std::string_view args;
  bool takesParams;
};

/// The description of a request name, or null for a name outside the standard.
const RequestSpec* findRequest(std::string_view name);

/// The forms of a spec's `args`, in order.
std::vector<std::string_view> requestForms(const RequestSpec& spec);

/// True when argument letter `letter` accepts a value of `kind`.
bool argumentFits(char letter, RibKind kind);

/// The form of `spec` that the request's positional arguments fit, or null when none does.
std::optional<std::string_view> matchingForm(const RequestSpec& spec, const RibRequest& request);

/// The number of items of each storage class on a primitive (1 each for every other request).
/// `known` is false for primitives whose counts hang on state outside the request (the basis of
/// cubic patch meshes and curves, blobby and volume primitives, generic requests): their
/// parameters' lengths are not checked.
struct PrimitiveCounts {
  std::size_t uniform = 1;
  std::size_t varying = 1;
  std::size_t vertex = 1;
  std::size_t faceVarying = 1;
  bool known = true;
  std::size_t of(StorageClass storage) const;
};

/// The counts of a request whose positional arguments passed `checkArguments`. Primitives whose
/// size only their positions give (Polygon, Points) count the values of "P", "Pw" or "Pz" among
/// the parameters already in the request.
PrimitiveCounts primitiveCounts(const RibRequest& request);

/// The number of values a parameter of declaration `d` must hold on a primitive with `counts`.
std::size_t expectedValueCount(const Declaration& d, const PrimitiveCounts& counts);

/// Checks that the positional arguments fit the request's spec and one another (array lengths
/// against the counts before them, indices not negative). Empty when they do, else the problem.
std::string checkArguments(const RibRequest& request);

}  // namespace rihost
