#pragma once
/// The stand-in's own access to host strings: the UTF-8 bytes of an MString as a standard
/// string, and an MString made from one. Plug-ins have MString's own interface only.

#include <maya/MString.h>

#include <string>
#include <utility>

namespace mhost {

struct StringAccess {
  static const std::string& text(const MString& s) { return s.text_; }
  static MString make(std::string text) {
    MString s;
    s.text_ = std::move(text);
    return s;
  }
};

/// The string's bytes, without a copy.
inline const std::string& str(const MString& s) {
  return StringAccess::text(s);
}
/// The bytes as they are (embedded NULs included).
inline MString toMString(std::string text) {
  return StringAccess::make(std::move(text));
}

}  // namespace mhost
