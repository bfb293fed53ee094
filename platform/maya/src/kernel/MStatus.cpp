#include <maya/MStatus.h>

#include <maya/MString.h>
#include <mayahost/Log.h>
#include <mayahost/Strings.h>

#include <ostream>

MString MStatus::errorString() const {
  switch (code_) {
    case kSuccess:
      return "(kSuccess): No error";
    case kFailure:
      return "(kFailure): Unexpected Internal Failure";
    case kInsufficientMemory:
      return "(kInsufficientMemory): Insufficient Memory";
    case kInvalidParameter:
      return "(kInvalidParameter): Object is incompatible with this method";
    case kLicenseFailure:
      return "(kLicenseFailure): License check failed";
    case kUnknownParameter:
      return "(kUnknownParameter): Unknown parameter";
    case kNotImplemented:
      return "(kNotImplemented): Not implemented";
    case kNotFound:
      return "(kNotFound): Not found";
    case kEndOfFile:
      return "(kEndOfFile): End of file";
  }
  return "(kFailure): Unexpected Internal Failure";
}

void MStatus::perror(const char* text) const {
  mhost::logMessage(mhost::MessageKind::Stderr,
                    std::string(text ? text : "") + ": " + mhost::str(errorString()) + "\n");
}

void MStatus::perror(const MString& text) const { perror(text.asChar()); }

void MStatus::pAPIerror(const char* file, int line) const {
  mhost::logMessage(mhost::MessageKind::Stderr, "\nAPI error detected in " + std::string(file ? file : "") +
                                                    " at line " + std::to_string(line) + "\n");
  perror("");
}

std::ostream& operator<<(std::ostream& os, const MStatus& status) { return os << status.errorString(); }
