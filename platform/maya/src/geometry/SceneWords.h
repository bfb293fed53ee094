#pragma once
// The words of a geometry value in a scene file (what follows -type "mesh", "nurbsCurve",
// "nurbsSurface" …), read one at a time; any shortfall or bad number fails the whole value.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace mhost {

/// The largest count a geometry value may give (points, faces, knots …).
constexpr int kSceneWordsLimit = 50000000;

class SceneWords {
 public:
  explicit SceneWords(const std::vector<std::string>& words) : words_(words) {}
  bool number(double* v) {
    if (at_ >= words_.size()) return false;
    const std::string& w = words_[at_++];
    char* end = nullptr;
    errno = 0;
    *v = std::strtod(w.c_str(), &end);
    return !w.empty() && *end == '\0' && errno == 0 && std::isfinite(*v);
  }
  bool count(int* n, int limit) {
    double v = 0;
    if (!number(&v) || v < 0 || v != std::floor(v) || v > limit) return false;
    *n = static_cast<int>(v);
    return true;
  }
  bool word(std::string* w) {
    if (at_ >= words_.size()) return false;
    *w = words_[at_++];
    return true;
  }
  /// The next n words as they stand.
  bool take(size_t n, std::vector<std::string>* out) {
    if (words_.size() - at_ < n) return false;
    out->assign(words_.begin() + static_cast<long>(at_), words_.begin() + static_cast<long>(at_ + n));
    at_ += n;
    return true;
  }
  bool done() const { return at_ == words_.size(); }

 private:
  const std::vector<std::string>& words_;
  size_t at_ = 0;
};

}  // namespace mhost
