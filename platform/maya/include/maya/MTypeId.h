#pragma once
/// 32-bit identifier of a node type. It converts from an unsigned id, so `MTypeId id = 0x70001;`
/// reads as plug-ins commonly write it.

class MTypeId {
 public:
  MTypeId() = default;
  MTypeId(unsigned int id) : id_(id) {}
  MTypeId(unsigned int prefix, unsigned int suffix) : id_((prefix << 8) | (suffix & 0xFFu)) {}
  unsigned int id() const { return id_; }
  bool operator==(const MTypeId& other) const { return id_ == other.id_; }
  bool operator!=(const MTypeId& other) const { return id_ != other.id_; }

 private:
  unsigned int id_ = 0;
};
