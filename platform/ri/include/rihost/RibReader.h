// A reader of ASCII RIB as the writer writes it (and as other writers commonly do): requests,
// numbers, strings with escapes, arrays, comments. It drives a RibTarget with one RibRequest per
// request; a request with a problem is reported with its file, line and column and skipped.
#pragma once

#include <rihost/Rib.h>

#include <string>
#include <string_view>
#include <vector>

namespace rihost {

class RibReader {
 public:
  explicit RibReader(RibTarget& target);

  /// Reads `text` as the contents of a file named `fileName` (for the locations of requests and
  /// errors). True when nothing had to be skipped.
  bool parse(std::string_view text, const std::string& fileName);
  /// Reads a file, plain or gzip-compressed. False when it does not open or had problems.
  bool parseFile(const std::string& path);

  /// The problems met, each "file:line:column: what".
  const std::vector<std::string>& errors() const { return errors_; }
  /// The declarations met so far (standard ones and the file's Declare requests).
  const DeclarationTable& declarations() const { return declarations_; }

 private:
  RibTarget& target_;
  DeclarationTable declarations_;
  std::vector<std::string> errors_;
  friend class RibParser;
};

/// Reads a whole file's bytes, uncompressing gzip. False when it does not open.
bool readRibFileBytes(const std::string& path, std::string* out);

}  // namespace rihost
