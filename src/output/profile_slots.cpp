#include "output/profile_slots.h"

#include <algorithm>

namespace app {

ProfileSlots::ProfileSlots(std::string base, int count)
    : base_(std::move(base)), held_(static_cast<std::size_t>(std::max(count, 1)), false) {}

ProfileSlots::Held::Held(ProfileSlots& slots) : slots_(slots) {
  std::unique_lock<std::mutex> hold(slots.lock_);
  auto freeOne = [&] { return std::find(slots.held_.begin(), slots.held_.end(), false); };
  slots.freed_.wait(hold, [&] { return freeOne() != slots.held_.end(); });
  index_ = static_cast<std::size_t>(freeOne() - slots.held_.begin());
  slots.held_[index_] = true;
  // The first folder keeps the plain name, so a profile already on the disk stays in use.
  name_ = index_ == 0 ? slots.base_ : slots.base_ + "-" + std::to_string(index_ + 1);
}

ProfileSlots::Held::~Held() {
  {
    std::lock_guard<std::mutex> hold(slots_.lock_);
    slots_.held_[index_] = false;
  }
  slots_.freed_.notify_one();
}

}  // namespace app
