// The requests that this stand-in knows, their positional arguments, and the consistency rules
// between a request's arrays and its parameters. The writer lays requests out from the same
// table, and the reader matches tokens to arguments with it.
#pragma once

#include <rihost/Rib.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace rihost {

/// A request's shape. `args` holds one letter per positional argument: i integer, f float,
/// s string, I integer array, F float array, S string array; "(" and ")" around arrays that the
/// writer keeps together on one line (the tag arrays of subdivision meshes).
struct RequestSpec {
  std::string_view name;
  std::string_view args;
  bool takesParams;
};

/// The description of a request name, or null for a name this stand-in does not know.
const RequestSpec* findRequest(std::string_view name);

/// The number of items of each storage class on a primitive (1 each for every other request).
struct PrimitiveCounts {
  std::size_t uniform = 1;
  std::size_t varying = 1;
  std::size_t vertex = 1;
  std::size_t faceVarying = 1;
  std::size_t of(StorageClass storage) const;
};

/// The counts of a request whose positional arguments passed `checkArguments`.
PrimitiveCounts primitiveCounts(const RibRequest& request);

/// The number of values a parameter of declaration `d` must hold on a primitive with `counts`.
std::size_t expectedValueCount(const Declaration& d, const PrimitiveCounts& counts);

/// Checks that the positional arguments fit the request's spec and one another (array lengths
/// against the counts before them, indices not negative). Empty when they do, else the problem.
std::string checkArguments(const RibRequest& request);

}  // namespace rihost
