#pragma once
/// Axis-aligned box given by its minimum and maximum corners. A default box is empty: it contains
/// nothing and the first expand() makes it the box of that point. A plain value.

#include <maya/MPoint.h>

#include <iosfwd>

class MMatrix;

class MBoundingBox {
 public:
  /// An empty box.
  MBoundingBox();
  MBoundingBox(const MBoundingBox&) = default;
  /// The box spanned by two opposite corners, in any order.
  MBoundingBox(const MPoint& corner1, const MPoint& corner2);
  MBoundingBox& operator=(const MBoundingBox&) = default;

  /// Makes the box empty.
  void clear();
  /// Replaces the box by the bounds of its eight corners transformed by `matrix`; an empty box
  /// stays empty.
  void transformUsing(const MMatrix& matrix);
  /// Grows the box to include the point (its Cartesian position).
  void expand(const MPoint& point);
  /// Grows the box to include another box; an empty `other` changes nothing.
  void expand(const MBoundingBox& other);
  /// Inclusive of the faces; false for an empty box.
  bool contains(const MPoint& point) const;
  /// True when the boxes overlap or touch, each first grown by `tolerance` on every side.
  bool intersects(const MBoundingBox& other, double tolerance = 0.0) const;

  /// Extents along x, y, z; 0 for an empty box.
  double width() const;
  double height() const;
  double depth() const;
  /// The middle; the origin for an empty box.
  MPoint center() const;
  /// Corners; for an empty box min() is above max() on every axis.
  MPoint min() const;
  MPoint max() const;

  /// True for a box that holds no point.
  bool isEmpty() const { return empty_; }

 private:
  MPoint min_;
  MPoint max_;
  bool empty_;
};

std::ostream& operator<<(std::ostream& os, const MBoundingBox& box);
