#pragma once
/// Walks the scene's dependency nodes in creation order (file order after an open), keeping only
/// those of the filter's kind (kInvalid: all). The order is the same under every filter; the DAG's
/// world node is never listed. Nodes created during the walk are met when the walk reaches them;
/// deleted ones are skipped.

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <cstddef>
#include <memory>

class MItDependencyNodes {
 public:
  explicit MItDependencyNodes(MFn::Type filter = MFn::kInvalid, MStatus* status = nullptr);
  MStatus reset();
  MStatus reset(MFn::Type filter);
  bool isDone(MStatus* status = nullptr) const;
  MStatus next();
  /// The current node (null once the walk is done).
  MObject item(MStatus* status = nullptr) const;
  MObject thisNode(MStatus* status = nullptr) const { return item(status); }

 private:
  void seek(unsigned long long afterSerial);

  MFn::Type filter_;
  std::shared_ptr<mhost::Object> current_;
  unsigned long long serial_ = 0;
  size_t position_ = 0;  ///< where the current node stood in the scene's list when it was met
};
