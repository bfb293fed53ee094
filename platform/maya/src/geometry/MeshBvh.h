#pragma once
// The ray test of one triangle and the bounding-volume hierarchy over a mesh's triangles.

#include <mayahost/MeshGeometry.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace mhost {

/// The mesh's hit order: nearer the source first (|param|), a hit in front before one behind at the
/// same distance, then the lower triangle.
bool rayHitNearer(const MeshRayHit& a, const MeshRayHit& b);

/// One ray against the triangles of one mesh (Moller-Trumbore in double precision, triangles
/// widened by the ray's tolerance in barycentric terms).
class MeshRayTest {
 public:
  MeshRayTest(const MeshGeometry& mesh, const MeshRay& ray);
  /// Tests triangle `g` (mesh-wide index); fills the hit without its point.
  bool triangle(int g, MeshRayHit* hit) const;
  /// The same test on a triangle given as its first corner `a`, its edges e1 = b - a and
  /// e2 = c - a, and |e1|^2 |e2|^2: the arithmetic is the same, so the answers are too.
  bool triangle(const double a[3], const double e1[3], const double e2[3], double edgeProduct, int g,
                MeshRayHit* hit) const;
  /// The parameter range [lo, hi] in which hits count.
  double lo() const { return lo_; }
  double hi() const { return hi_; }
  const double* origin() const { return origin_; }
  const double* direction() const { return direction_; }
  double tolerance() const { return tolerance_; }

 private:
  const MeshGeometry& mesh_;
  const MeshTriangles& tris_;
  double origin_[3];
  double direction_[3];
  double directionLength2_;
  double lo_, hi_;
  double tolerance_;
};

/// A growable array of plain values that never sets values it has not been given, and keeps its
/// memory when emptied: a rebuild fills the same memory again instead of zeroing fresh pages.
template <class T>
class PlainBuffer {
 public:
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  /// Makes room for n values; those already held are kept, new ones are left unset.
  void resize(size_t n) {
    if (n > capacity_) {
      std::unique_ptr<T[]> grown(new T[n]);
      for (size_t i = 0; i < size_; ++i) grown[i] = data_[i];
      data_ = std::move(grown);
      capacity_ = n;
    }
    size_ = n;
  }
  void clear() { size_ = 0; }
  /// Room for n values without growing again, nothing held.
  void reserveEmpty(size_t n) {
    clear();
    resize(n);
    clear();
  }
  T& push() {
    if (size_ == capacity_) reserveMore();
    return data_[size_++];
  }

 private:
  void reserveMore() {
    const size_t n = size_;
    resize(capacity_ < 16 ? 16 : capacity_ * 2);
    size_ = n;
  }
  std::unique_ptr<T[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

/// A four-way hierarchy over the triangles. Each node holds the boxes of its children (single
/// precision, rounded outwards, so that a box never shrinks), which one ray test checks side by
/// side; the leaves list their triangles' corners, so that a query reads little memory besides
/// the mesh's points. Boxes are widened beyond rounding, and at query time by what a tolerance
/// adds to the longest triangle.
class MeshBvh {
 public:
  /// Builds over the mesh's current triangles, reusing the memory of an earlier build.
  void build(const MeshGeometry& mesh);

  /// Updates *best (and *found) with the nearest hit by the mesh's hit order.
  void nearestHit(const MeshRayTest& test, MeshRayHit* best, bool* found) const;
  void allHits(const MeshRayTest& test, std::vector<MeshRayHit>* hits) const;
  /// Updates *best when a point nearer than best->distance (and within maxDistance) is found.
  void closest(const MPoint& query, double maxDistance, MeshClosestPoint* best) const;

  /// A leaf holds at most this many triangles.
  static constexpr int kMaxLeaf = 15;
  static constexpr int kWidth = 4;

 private:
  struct alignas(128) Node {  // the two lines of a node are fetched together
    float box[2][3][kWidth];     ///< [low, high][axis][child]; an unused child is empty (low > high)
    std::int32_t child[kWidth];  ///< >= 0: an inner node; < 0: a leaf, ~child = first << 4 | count
    std::int32_t used;           ///< children in use (the first ones)
    std::int32_t unused[3];
  };
  struct Triangle {
    std::int32_t corner[3];  ///< point ids
    std::int32_t id;         ///< mesh-wide triangle index
  };
  /// What the build sorts: a triangle's box and longest edge (single precision, rounded
  /// outwards) and its index.
  struct Item {
    float lo[3];
    float hi[3];
    float edge;
    std::int32_t id;
  };
  /// Where the centres of some items lie, kept doubled (lo + hi of each box).
  struct Centres {
    float lo[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                   std::numeric_limits<float>::infinity()};
    float hi[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity()};
    void add(const Item& item) {
      for (int a = 0; a < 3; ++a) {
        const float c = item.lo[a] + item.hi[a];
        lo[a] = c < lo[a] ? c : lo[a];
        hi[a] = c > hi[a] ? c : hi[a];
      }
    }
    void merge(const Centres& other) {
      for (int a = 0; a < 3; ++a) {
        lo[a] = other.lo[a] < lo[a] ? other.lo[a] : lo[a];
        hi[a] = other.hi[a] > hi[a] ? other.hi[a] : hi[a];
      }
    }
    static Centres of(const Item* first, const Item* last) {
      Centres out;
      for (; first != last; ++first) out.add(*first);
      return out;
    }
  };
  /// A built subtree: its code (as Node::child) and what its parent keeps of it.
  struct Ref {
    std::int32_t code = 0;
    double lo[3];
    double hi[3];
    double maxEdge;
  };
  struct Range {
    size_t begin, end;
    Centres centres;
  };

  template <class Boxes>
  void nearestHitWith(const Boxes& boxes, const MeshRayTest& test, MeshRayHit* best, bool* found) const;
  template <class Boxes>
  void allHitsWith(const Boxes& boxes, const MeshRayTest& test, std::vector<MeshRayHit>* hits) const;
  Ref buildRange(size_t begin, size_t end, const Centres& centres, int depth);
  /// Leaves of at most kMaxLeaf triangles over items that no split separates.
  Ref makeLeaves(size_t begin, size_t end, int depth);
  /// Where the binned surface-area heuristic splits the range (and where the centres of each
  /// side lie); false when it cannot.
  bool split(size_t begin, size_t end, int depth, const Centres& centres, size_t* mid, Centres* left,
             Centres* right);
  Ref makeNode(const Range* parts, int count, int depth, bool leavesOnly);
  Ref boundsOf(size_t begin, size_t end) const;

  const MeshGeometry* mesh_ = nullptr;
  PlainBuffer<Node> nodes_;
  PlainBuffer<Triangle> triangles_;  ///< in leaf order
  PlainBuffer<Item> items_;          ///< build scratch, kept for the next build
  Ref root_{};
  Node rootNode_{};  ///< the root's box as the one child of a node
  bool floatSafe_ = false;  ///< coordinates small enough for the single-precision box test
};

}  // namespace mhost
