#pragma once
/// Result of a host call: a code and, for failures, the host's description.

#include <iosfwd>

class MString;

namespace MS {
/// Status codes of the host interface.
enum MStatusCode {
  kSuccess = 0,
  kFailure,
  kInsufficientMemory,
  kInvalidParameter,
  kLicenseFailure,
  kUnknownParameter,
  kNotImplemented,
  kNotFound,
  kEndOfFile
};
}  // namespace MS

class MStatus {
 public:
  enum MStatusCode {
    kSuccess = MS::kSuccess,
    kFailure = MS::kFailure,
    kInsufficientMemory = MS::kInsufficientMemory,
    kInvalidParameter = MS::kInvalidParameter,
    kLicenseFailure = MS::kLicenseFailure,
    kUnknownParameter = MS::kUnknownParameter,
    kNotImplemented = MS::kNotImplemented,
    kNotFound = MS::kNotFound,
    kEndOfFile = MS::kEndOfFile
  };

  MStatus() = default;
  MStatus(MS::MStatusCode code) : code_(static_cast<int>(code)) {}  // NOLINT: implicit by design
  MStatus(MStatusCode code) : code_(static_cast<int>(code)) {}      // NOLINT: implicit by design

  bool error() const { return code_ != kSuccess; }
  explicit operator bool() const { return code_ == kSuccess; }
  bool operator!() const { return code_ != kSuccess; }
  bool operator==(const MStatus& other) const { return code_ == other.code_; }
  bool operator!=(const MStatus& other) const { return code_ != other.code_; }
  bool operator==(MS::MStatusCode code) const { return code_ == static_cast<int>(code); }
  bool operator!=(MS::MStatusCode code) const { return code_ != static_cast<int>(code); }
  bool operator==(MStatusCode code) const { return code_ == static_cast<int>(code); }
  bool operator!=(MStatusCode code) const { return code_ != static_cast<int>(code); }

  MStatusCode statusCode() const { return static_cast<MStatusCode>(code_); }
  void clear() { code_ = kSuccess; }

  /// The host's description of the code, e.g. "(kFailure): Unexpected Internal Failure".
  MString errorString() const;

  /// Prints "text: <errorString>" to standard error; the host also keeps the line for tests.
  void perror(const char* text) const;
  void perror(const MString& text) const;

 private:
  int code_ = kSuccess;
};

std::ostream& operator<<(std::ostream& os, const MStatus& status);

/// Status-checking helpers in the host's style.
#define CHECK_MSTATUS_AND_RETURN_IT(_status) \
  do {                                       \
    MStatus _s = (_status);                  \
    if (!_s) return _s;                      \
  } while (0)
#define CHECK_MSTATUS_AND_RETURN(_status, _retVal) \
  do {                                             \
    if (!(_status)) return (_retVal);              \
  } while (0)
#define CHECK_MSTATUS(_status) \
  do {                         \
    MStatus _s = (_status);    \
    (void)_s;                  \
  } while (0)
