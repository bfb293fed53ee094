#pragma once
/// The agents' fetch form: with channel code 12 on, `_FetchMsg` answers each bone's world matrix
/// (rows 0 to 3, columns 0 to 2) instead of joint values. Main thread only.

#include <maya/MObject.h>

namespace throng {

/// Pulls `_ChannelDataMsg` with code 12 on `agent`: matrix form on or off for every agent.
void sendMatrixFetchForm(const MObject& agent, bool matrixForm);

/// Matrix form while the scope lives (when `on`); joint form again on every way out, and no
/// switch left behind when the agent no longer answers.
class MatrixFetchScope {
 public:
  explicit MatrixFetchScope(const MObject& agent, bool on = true);
  ~MatrixFetchScope();
  MatrixFetchScope(const MatrixFetchScope&) = delete;
  MatrixFetchScope& operator=(const MatrixFetchScope&) = delete;

 private:
  MObject agent_;
  bool on_;
};

}  // namespace throng
