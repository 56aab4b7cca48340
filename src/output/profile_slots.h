// The browser profile folders of one kind of headless run. Two browsers on one profile
// fight over it, so each run holds a folder of its own; a second folder lets the next run
// go on while a hung browser holds the first until its time limit.
#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace app {

class ProfileSlots {
 public:
  // Folders base, base + "-2", … base + "-" + count; at most count runs at once.
  ProfileSlots(std::string base, int count);

  // Holds the lowest free folder for as long as it lives; waits while all are held.
  class Held {
   public:
    Held(ProfileSlots& slots);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // The profile folder's name (below the cache folder).
    const std::string& name() const { return name_; }

   private:
    ProfileSlots& slots_;
    std::size_t index_;
    std::string name_;
  };

 private:
  std::string base_;
  std::mutex lock_;
  std::condition_variable freed_;
  std::vector<bool> held_;
};

}  // namespace app
