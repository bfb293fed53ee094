#pragma once
// Shared by the scene file's writer and reader.

#include <mayahost/Attribute.h>

#include <optional>
#include <string>

namespace mhost {

/// The setAttr arguments of a leaf value (the attribute's default when `stored` is empty);
/// nothing for values that a file does not hold (messages, addresses, unknown data).
std::optional<std::string> valueText(const Attribute* attribute, const Value& stored);

}  // namespace mhost
