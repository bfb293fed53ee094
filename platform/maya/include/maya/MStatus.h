#pragma once
/// Result of a host call: a code and, for failures, the host's description.

#include <maya/MIOStream.h>

class MString;

class MStatus {
 public:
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

  MStatus() = default;
  MStatus(MStatusCode code) : code_(static_cast<int>(code)) {}  // NOLINT: implicit by design

  bool error() const { return code_ != kSuccess; }
  /// True on success, so that `if (status)` and `return status;` from a bool function read as
  /// the host's do.
  operator bool() const { return code_ == kSuccess; }  // NOLINT: implicit like the host's
  bool operator==(const MStatus& other) const { return code_ == other.code_; }
  bool operator!=(const MStatus& other) const { return code_ != other.code_; }
  bool operator==(MStatusCode code) const { return code_ == static_cast<int>(code); }
  bool operator!=(MStatusCode code) const { return code_ != static_cast<int>(code); }
  friend bool operator==(MStatusCode code, const MStatus& status) { return status == code; }
  friend bool operator!=(MStatusCode code, const MStatus& status) { return status != code; }

  MStatusCode statusCode() const { return static_cast<MStatusCode>(code_); }
  void clear() { code_ = kSuccess; }

  /// The host's description of the code, e.g. "(kFailure): Unexpected Internal Failure".
  MString errorString() const;

  /// Prints "text: <errorString>" to standard error; the host also keeps the line for tests.
  void perror(const char* text) const;
  void perror(const MString& text) const;
  /// What the CHECK_MSTATUS macros print for a failure: "API error detected in FILE at line N",
  /// then the description, on standard error.
  void pAPIerror(const char* file, int line) const;

 private:
  int code_ = kSuccess;
};

/// The host's short name for status codes (MS::kSuccess …).
typedef MStatus MS;

std::ostream& operator<<(std::ostream& os, const MStatus& status);

/// Status-checking helpers of the host: a failure is reported with pAPIerror.
#define MFAIL(_status) (MStatus::kSuccess != (_status))
#define CHECK_MSTATUS_AND_RETURN(_status, _retVal)         \
  do {                                                     \
    MStatus _maya_status = (_status);                      \
    if (MStatus::kSuccess != _maya_status) {               \
      _maya_status.pAPIerror(__FILE__, __LINE__);          \
      return (_retVal);                                    \
    }                                                      \
  } while (0)
// Returns the status it checked (evaluated once).
#define CHECK_MSTATUS_AND_RETURN_IT(_status)               \
  do {                                                     \
    MStatus _maya_status = (_status);                      \
    if (MStatus::kSuccess != _maya_status) {               \
      _maya_status.pAPIerror(__FILE__, __LINE__);          \
      return _maya_status;                                 \
    }                                                      \
  } while (0)
#define CHECK_MSTATUS(_status)                             \
  do {                                                     \
    MStatus _maya_status = (_status);                      \
    if (MStatus::kSuccess != _maya_status) {               \
      _maya_status.pAPIerror(__FILE__, __LINE__);          \
    }                                                      \
  } while (0)
