#include <maya/MBoundingBox.h>

#include <maya/MMatrix.h>

#include <algorithm>
#include <limits>
#include <ostream>

namespace {

constexpr double kHuge = std::numeric_limits<double>::max();

MPoint cartesian(const MPoint& p) {
  MPoint c(p);
  c.cartesianize();
  return c;
}

}  // namespace

MBoundingBox::MBoundingBox() : min_(kHuge, kHuge, kHuge), max_(-kHuge, -kHuge, -kHuge), empty_(true) {}

MBoundingBox::MBoundingBox(const MPoint& corner1, const MPoint& corner2) : MBoundingBox() {
  expand(corner1);
  expand(corner2);
}

void MBoundingBox::clear() {
  *this = MBoundingBox();
}

void MBoundingBox::transformUsing(const MMatrix& matrix) {
  if (empty_) return;
  const MPoint lo = min_;
  const MPoint hi = max_;
  clear();
  for (int corner = 0; corner < 8; ++corner) {
    const MPoint p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
    expand(p * matrix);
  }
}

void MBoundingBox::expand(const MPoint& point) {
  const MPoint p = cartesian(point);
  min_ = MPoint(std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z));
  max_ = MPoint(std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z));
  empty_ = false;
}

void MBoundingBox::expand(const MBoundingBox& other) {
  if (other.empty_) return;
  expand(other.min_);
  expand(other.max_);
}

bool MBoundingBox::contains(const MPoint& point) const {
  if (empty_) return false;
  const MPoint p = cartesian(point);
  return p.x >= min_.x && p.x <= max_.x && p.y >= min_.y && p.y <= max_.y && p.z >= min_.z && p.z <= max_.z;
}

bool MBoundingBox::intersects(const MBoundingBox& other, double tolerance) const {
  if (empty_ || other.empty_) return false;
  const double t = 2.0 * tolerance;
  return min_.x <= other.max_.x + t && other.min_.x <= max_.x + t && min_.y <= other.max_.y + t &&
         other.min_.y <= max_.y + t && min_.z <= other.max_.z + t && other.min_.z <= max_.z + t;
}

double MBoundingBox::width() const {
  return empty_ ? 0.0 : max_.x - min_.x;
}
double MBoundingBox::height() const {
  return empty_ ? 0.0 : max_.y - min_.y;
}
double MBoundingBox::depth() const {
  return empty_ ? 0.0 : max_.z - min_.z;
}

MPoint MBoundingBox::center() const {
  if (empty_) return MPoint::origin;
  return MPoint(0.5 * (min_.x + max_.x), 0.5 * (min_.y + max_.y), 0.5 * (min_.z + max_.z));
}

MPoint MBoundingBox::min() const {
  return min_;
}
MPoint MBoundingBox::max() const {
  return max_;
}

std::ostream& operator<<(std::ostream& os, const MBoundingBox& box) {
  if (box.isEmpty()) return os << "[empty]";
  return os << '[' << box.min() << " - " << box.max() << ']';
}
