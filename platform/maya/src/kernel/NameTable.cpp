#include <mayahost/NameTable.h>

#include <algorithm>
#include <utility>

namespace mhost {

void NameTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(std::max<std::size_t>(16, old.size() * 2), Slot{});
  mask_ = slots_.size() - 1;
  shift_ = 64;
  for (std::size_t size = slots_.size(); size > 1; size >>= 1) --shift_;
  for (Slot& slot : old) {
    if (slot.attribute) place(std::move(slot));
  }
}

void NameTable::eraseAttributes(const std::vector<Attribute*>& doomed) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.size(), Slot{});
  count_ = 0;
  for (Slot& slot : old) {
    if (!slot.attribute || std::find(doomed.begin(), doomed.end(), slot.attribute) != doomed.end()) continue;
    place(std::move(slot));
    ++count_;
  }
}

}  // namespace mhost
