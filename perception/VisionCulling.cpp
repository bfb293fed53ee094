#include "perception/VisionCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace throng {

namespace {

constexpr uint32_t kBucketSize = 16;
// Coordinates and matrix entries up to this size keep every product and sum of the frame change
// finite in single precision.
constexpr double kLargestCulled = 1e18;
// How far past the half angle a point must lie before it is dropped: much more than the angle's
// rounding to single precision (a quarter of a millionth of a radian near pi).
constexpr double kAngleRoom = 1e-6;
// Bound on the rounding of a four-term single-precision dot product, relative to the sum of the
// terms' magnitudes (four roundings of 2^-24 each, taken twice over).
constexpr double kProductRoom = 1e-6;
constexpr double kPi = 3.14159265358979323846;

float coordinate(const AgentPosition& p, int axis) {
  return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

bool cullable(const AgentPosition& p) {
  for (int a = 0; a < 3; ++a) {
    const double v = coordinate(p, a);
    if (!(std::fabs(v) <= kLargestCulled)) return false;
  }
  return true;
}

// The points q where  sign * side(q) - slope * forward(q)  exceeds the rounding of its terms, with
// side and forward two coordinates of q in the agent's frame; linear in q, so that a box lies in it
// when its least value there does.
struct HalfSpace {
  double a[3];
  double b;
  double room[3];  // rounding per unit of |q_j|
  double roomB;
};

// The points in every half-space of the set.
struct Region {
  HalfSpace half[4];
  int count = 0;

  bool holds(const double (&centre)[3], const double (&extent)[3], const double (&largest)[3]) const {
    for (int s = 0; s < count; ++s) {
      const HalfSpace& h = half[s];
      double least = h.b, room = h.roomB;
      for (int j = 0; j < 3; ++j) {
        least += h.a[j] * centre[j] - std::fabs(h.a[j]) * extent[j];
        room += h.room[j] * largest[j];
      }
      if (!(least > room)) return false;
    }
    return true;
  }
};

HalfSpace halfSpace(const float (&m)[4][4], int side, double sign, double slope) {
  HalfSpace h;
  for (int j = 0; j < 3; ++j) {
    h.a[j] = sign * m[j][side] - slope * m[j][2];
    h.room[j] = kProductRoom * (std::fabs(static_cast<double>(m[j][side])) +
                                std::fabs(slope) * std::fabs(static_cast<double>(m[j][2])));
  }
  h.b = sign * m[3][side] - slope * m[3][2];
  h.roomB = kProductRoom * (std::fabs(static_cast<double>(m[3][side])) +
                            std::fabs(slope) * std::fabs(static_cast<double>(m[3][2])));
  return h;
}

// The outside sets of one angle of the field (side 0: the azimuth, side 1: the elevation).
//
// A half angle below 90 degrees refuses what lies beyond either side of the view:
// side > forward * tan(half) or -side > forward * tan(half), each alone (this holds behind the
// agent too, where the angle exceeds 90 degrees). A wider one refuses only a wedge behind:
// |side| < -forward * tan(pi - half), both sides at once. Around 90 degrees, and for a field of
// nearly the whole circle, nothing is refused by this angle.
void addOutsideSets(const float (&m)[4][4], int side, float half, Region* sets, int* count) {
  if (!(half >= 0.0f)) return;
  const double edge = static_cast<double>(half) + kAngleRoom;
  if (edge < 1.5) {
    const double slope = fieldTangent(edge);
    for (double sign : {1.0, -1.0}) {
      Region& set = sets[(*count)++];
      set.half[0] = halfSpace(m, side, sign, slope);
      set.count = 1;
    }
  } else if (edge > 1.65 && kPi - edge > 1e-4) {
    const double slope = fieldTangent(kPi - edge);
    Region& set = sets[(*count)++];
    set.half[0] = halfSpace(m, side, 1.0, slope);
    set.half[1] = halfSpace(m, side, -1.0, slope);
    set.count = 2;
  }
}

// The points plainly inside the field: ahead, with |side| < forward * tan(half) for both angles
// (a little under each half angle, and under 90 degrees). False when there are none to tell.
bool insideRegion(const float (&m)[4][4], float halfX, float halfY, Region* inside) {
  inside->count = 0;
  for (int side = 0; side < 2; ++side) {
    const float half = side == 0 ? halfX : halfY;
    if (!(half > kAngleRoom)) return false;
    const double slope = fieldTangent(std::min(static_cast<double>(half) - kAngleRoom, kPi / 2 - 1e-3));
    inside->half[inside->count++] = halfSpace(m, side, -1.0, -slope);
    inside->half[inside->count++] = halfSpace(m, side, 1.0, -slope);
  }
  return true;
}

bool finiteMatrix(const float (&m)[4][4]) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (!(std::fabs(static_cast<double>(m[r][c])) <= kLargestCulled)) return false;
    }
  }
  return true;
}

// The field's tests of a box: plainly outside, plainly inside, or neither.
class FieldTests {
 public:
  enum Verdict { kOutside, kInside, kPartly };

  explicit FieldTests(const ViewField& field) {
    if (!finiteMatrix(field.inverse)) return;
    addOutsideSets(field.inverse, 0, field.halfX, sets_, &setCount_);
    addOutsideSets(field.inverse, 1, field.halfY, sets_, &setCount_);
    canBeWithin_ = insideRegion(field.inverse, field.halfX, field.halfY, &within_);
  }

  Verdict of(const KdTreeNode& node) const {
    double centre[3], extent[3], largest[3];
    for (int j = 0; j < 3; ++j) {
      const double low = node.low[j], high = node.high[j];
      centre[j] = 0.5 * (low + high);
      extent[j] = 0.5 * (high - low);
      largest[j] = std::max(std::fabs(low), std::fabs(high));
    }
    for (int k = 0; k < setCount_; ++k) {
      if (sets_[k].holds(centre, extent, largest)) return kOutside;
    }
    return canBeWithin_ && within_.holds(centre, extent, largest) ? kInside : kPartly;
  }

 private:
  Region sets_[4];  // outside: at most two per angle
  int setCount_ = 0;
  Region within_;
  bool canBeWithin_ = false;
};

// The squared distance from `centre` to the nearest point of the node's box.
double boxDistance(const KdTreeNode& node, const float (&centre)[3]) {
  double sum = 0.0;
  for (int j = 0; j < 3; ++j) {
    const double c = centre[j];
    const double d = std::max({0.0, static_cast<double>(node.low[j]) - c, c - static_cast<double>(node.high[j])});
    sum += d * d;
  }
  return sum;
}

// Room past a squared distance bound for the rounding of the sensors' single-precision distance.
constexpr double kDistanceRoom = 1e-5;

}  // namespace

double fieldTangent(double angle) {
  // Kept by the angle's bits, so that -0 and 0 stay apart.
  struct Kept {
    uint64_t bits = 0;
    bool held = false;
    double tangent = 0.0;
  };
  constexpr size_t kKept = 8;
  thread_local Kept kept[kKept];
  thread_local size_t next = 0;
  uint64_t bits = 0;
  std::memcpy(&bits, &angle, sizeof bits);
  for (const Kept& k : kept) {
    if (k.held && k.bits == bits) return k.tangent;
  }
  Kept& slot = kept[next];
  next = (next + 1) % kKept;
  slot = {bits, true, std::tan(angle)};
  return slot.tangent;
}

void VisionIndex::build(const std::vector<AgentPosition>& positions, const std::vector<uint8_t>& seeable) {
  agentCount_ = positions.size();
  nodes_.clear();
  agents_.clear();
  loose_.clear();
  for (size_t i = 0; i < positions.size() && i < seeable.size(); ++i) {
    if (!seeable[i]) continue;
    (cullable(positions[i]) ? agents_ : loose_).push_back(static_cast<int32_t>(i));
  }
  if (!agents_.empty()) {
    nodes_.reserve(2 * (agents_.size() / kBucketSize + 1));
    buildNode(0, static_cast<uint32_t>(agents_.size()), positions);
  }
}

uint32_t VisionIndex::buildNode(uint32_t begin, uint32_t end, const std::vector<AgentPosition>& positions) {
  const uint32_t index = static_cast<uint32_t>(nodes_.size());
  Node node;
  for (int a = 0; a < 3; ++a) {
    node.low[a] = node.high[a] = coordinate(positions[static_cast<size_t>(agents_[begin])], a);
  }
  for (uint32_t k = begin + 1; k < end; ++k) {
    const AgentPosition& p = positions[static_cast<size_t>(agents_[k])];
    for (int a = 0; a < 3; ++a) {
      node.low[a] = std::min(node.low[a], coordinate(p, a));
      node.high[a] = std::max(node.high[a], coordinate(p, a));
    }
  }
  node.begin = begin;
  node.end = end;
  node.right = 0;
  nodes_.push_back(node);
  if (end - begin <= kBucketSize) return index;

  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (node.high[a] - node.low[a] > node.high[axis] - node.low[axis]) axis = a;
  }
  const uint32_t middle = begin + (end - begin) / 2;
  std::nth_element(agents_.begin() + begin, agents_.begin() + middle, agents_.begin() + end,
                   [&](int32_t l, int32_t r) {
                     const float cl = coordinate(positions[static_cast<size_t>(l)], axis);
                     const float cr = coordinate(positions[static_cast<size_t>(r)], axis);
                     return cl < cr || (cl == cr && l < r);
                   });
  buildNode(begin, middle, positions);
  const uint32_t right = buildNode(middle, end, positions);
  nodes_[index].right = right;
  return index;
}

void VisionIndex::candidates(const ViewField& field, VisionScratch* scratch, std::vector<int32_t>* out,
                             std::vector<uint8_t>* inside) const {
  out->clear();
  inside->clear();
  const FieldTests tests(field);

  const size_t words = (agentCount_ + 63) / 64;
  std::vector<uint64_t>& marks = scratch->marks;
  marks.assign(2 * words, 0);  // the candidates, then those of them plainly inside
  const auto mark = [&marks](int32_t agent, size_t first) {
    marks[first + static_cast<size_t>(agent) / 64] |= uint64_t{1} << (static_cast<unsigned>(agent) % 64);
  };
  for (const int32_t agent : loose_) mark(agent, 0);

  std::vector<uint32_t>& pending = scratch->pending;
  pending.clear();
  if (!nodes_.empty()) pending.push_back(0);
  while (!pending.empty()) {
    uint32_t n = pending.back();
    pending.pop_back();
    for (;;) {
      const Node& node = nodes_[n];
      const FieldTests::Verdict verdict = tests.of(node);
      if (verdict == FieldTests::kOutside) break;
      if (verdict == FieldTests::kInside) {
        for (uint32_t k = node.begin; k < node.end; ++k) {
          mark(agents_[k], 0);
          mark(agents_[k], words);
        }
        break;
      }
      if (node.right == 0) {
        for (uint32_t k = node.begin; k < node.end; ++k) mark(agents_[k], 0);
        break;
      }
      pending.push_back(node.right);
      ++n;
    }
  }

  for (size_t w = 0; w < words; ++w) {
    uint64_t bits = marks[w];
    const uint64_t within = marks[words + w];
    while (bits != 0) {
      const int bit = __builtin_ctzll(bits);
      out->push_back(static_cast<int32_t>(w * 64 + static_cast<size_t>(bit)));
      inside->push_back(static_cast<uint8_t>((within >> bit) & 1));
      bits &= bits - 1;
    }
  }
}

void VisionIndex::candidatesWithin(const ViewField& field, const float (&centre)[3], double bound,
                                   VisionScratch* scratch, std::vector<int32_t>* out,
                                   std::vector<uint8_t>* inside) const {
  const FieldTests tests(field);
  const double reach = bound * (1.0 + kDistanceRoom) + 1e-30;
  // Each agent once, as its index times two plus its flag: sorted as numbers, in agent order.
  std::vector<uint64_t>& found = scratch->found;
  found.clear();
  const auto keep = [&found](int32_t agent, bool within) {
    found.push_back(uint64_t{static_cast<uint32_t>(agent)} << 1 | (within ? 1u : 0u));
  };
  for (const int32_t agent : loose_) keep(agent, false);
  // Nodes to visit, the top bit set where the node lies plainly inside the field.
  constexpr uint32_t kWithin = 0x80000000u;
  std::vector<uint32_t>& pending = scratch->pending;
  pending.clear();
  if (!nodes_.empty()) pending.push_back(0);
  while (!pending.empty()) {
    const uint32_t n = pending.back() & ~kWithin;
    bool within = (pending.back() & kWithin) != 0;
    pending.pop_back();
    const Node& node = nodes_[n];
    if (boxDistance(node, centre) > reach) continue;
    if (!within) {
      const FieldTests::Verdict verdict = tests.of(node);
      if (verdict == FieldTests::kOutside) continue;
      within = verdict == FieldTests::kInside;
    }
    if (node.right == 0) {
      for (uint32_t k = node.begin; k < node.end; ++k) keep(agents_[k], within);
      continue;
    }
    pending.push_back(node.right | (within ? kWithin : 0));
    pending.push_back((n + 1) | (within ? kWithin : 0));
  }
  std::sort(found.begin(), found.end());
  out->clear();
  inside->clear();
  for (const uint64_t f : found) {
    out->push_back(static_cast<int32_t>(f >> 1));
    inside->push_back(static_cast<uint8_t>(f & 1));
  }
}

void VisionIndex::visitNearestFirst(const ViewField& field, const float (&centre)[3], VisionScratch* scratch,
                                    const std::function<bool(int32_t, bool)>& visit) const {
  for (const int32_t agent : loose_) {
    if (visit(agent, false)) return;
  }
  if (nodes_.empty()) return;
  const FieldTests tests(field);
  // Nodes to visit by squared distance, the top bit set where the node lies plainly inside.
  constexpr uint32_t kWithin = 0x80000000u;
  std::vector<std::pair<double, uint32_t>>& heap = scratch->nearest;
  heap.clear();
  const auto nearer = [](const std::pair<double, uint32_t>& a, const std::pair<double, uint32_t>& b) {
    return a.first > b.first || (a.first == b.first && a.second > b.second);
  };
  heap.emplace_back(boxDistance(nodes_[0], centre), 0u);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), nearer);
    const uint32_t n = heap.back().second & ~kWithin;
    bool within = (heap.back().second & kWithin) != 0;
    heap.pop_back();
    const Node& node = nodes_[n];
    if (!within) {
      const FieldTests::Verdict verdict = tests.of(node);
      if (verdict == FieldTests::kOutside) continue;
      within = verdict == FieldTests::kInside;
    }
    if (node.right == 0) {
      for (uint32_t k = node.begin; k < node.end; ++k) {
        if (visit(agents_[k], within)) return;
      }
      continue;
    }
    for (const uint32_t child : {n + 1, node.right}) {
      heap.emplace_back(boxDistance(nodes_[child], centre), child | (within ? kWithin : 0));
      std::push_heap(heap.begin(), heap.end(), nearer);
    }
  }
}

}  // namespace throng
