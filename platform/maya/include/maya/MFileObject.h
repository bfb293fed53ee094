#pragma once
/// A file name and its resolution. A raw name that is absolute ("/a/b.tif") resolves to itself;
/// a relative one ("tex/a.tif") resolves against the host's project folder. Windows names with a
/// drive letter ("C:/a.tif", "C:\a.tif") and Windows network names ("\\server\a.tif") are kept as
/// they are and never exist here. resolvedPath is the folder part without a trailing "/",
/// resolvedName the file name part.

#include <maya/MStatus.h>
#include <maya/MString.h>

class MFileObject {
 public:
  MFileObject() = default;

  /// Sets the path and name together from a full name; "\" counts as a folder separator too.
  MStatus setRawFullName(const MString& fullFileName);
  MStatus setRawName(const MString& fileName);
  MStatus setRawPath(const MString& filePath);
  MString rawFullName() const;
  MString rawName() const;
  MString rawPath() const;
  bool isSet() const;

  MString resolvedFullName() const;
  MString resolvedPath() const;
  MString resolvedName() const;
  /// The resolved full name, as older hosts call it.
  MString fullName() const { return resolvedFullName(); }
  MString name() const { return rawName(); }
  MString path() const { return resolvedPath(); }
  /// True when the resolved name is a file or folder that exists.
  bool exists() const;

  static bool isAbsolutePath(const MString& fileName);

 private:
  MString path_;  ///< raw folder part, without the separator that ends it
  MString name_;
  bool rooted_ = false;  ///< the raw full name began with a separator
};
