// ASCII RIB out of requests. The layout is a contract with the readers of the geometry files:
// - every request begins a new line;
// - the first array of a request may stand on the request line; every later array opens on a
//   new line, except that the arrays of one group (the tag arrays of a subdivision mesh) stand
//   together on one line;
// - every parameter begins a new line: its token, then its values in brackets;
// - values are separated by one blank, with a blank after "[" and before "]"; floats are the
//   shortest text that reads back as the same 32-bit float, integers decimal.
#pragma once

#include <rihost/Rib.h>

#include <cstdio>
#include <memory>
#include <string>

namespace rihost {

/// Where written bytes go. `close` reports whether every byte reached its place.
class RibSink {
 public:
  virtual ~RibSink() = default;
  virtual bool write(const char* bytes, std::size_t count) = 0;
  virtual bool close() = 0;
};

/// A file opened for writing (replaced), plain or gzip-compressed; null when it does not open.
std::unique_ptr<RibSink> openFileSink(const std::string& path, bool gzip);
/// A file opened for appending (the render log); null when it does not open.
std::unique_ptr<RibSink> openAppendSink(const std::string& path);
/// Bytes into a string the caller keeps alive.
std::unique_ptr<RibSink> stringSink(std::string& out);
/// Bytes that go nowhere.
std::unique_ptr<RibSink> nullSink();

class RibWriter : public RibTarget {
 public:
  /// Writes the RIB header ("##RenderMan RIB" and the version) first.
  explicit RibWriter(std::unique_ptr<RibSink> sink);
  ~RibWriter() override;

  void request(const RibRequest& request) override;
  /// Flushes and closes the sink; false when bytes were lost. Later requests are dropped.
  bool close();
  /// False once a write to the sink failed.
  bool good() const;

  class Output;

 private:
  std::unique_ptr<RibSink> sink_;
  std::unique_ptr<Output> out_;
  bool closed_ = false;
  bool closeOk_ = true;
};

/// The shortest text that reads back as `value` (a 32-bit float).
std::string floatText(float value);
/// `text` as a quoted RIB string, with quote, backslash and control characters escaped.
std::string quotedText(std::string_view text);

}  // namespace rihost
