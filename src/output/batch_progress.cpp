/*
 * Keeps the tally of one guest batch while several threads add to it. The run's threads count
 * cards and record failures, finish() sets the end and the path, and json() renders the whole
 * state as one reply. Each of these holds the same mutex, so a reply never shows a half-made
 * change.
 */
#include "output/batch_progress.h"

#include <algorithm>
#include <map>

#include "lib/json.h"

namespace app {

void BatchProgress::cardMade() {
  std::lock_guard<std::mutex> hold(lock_);
  done_ = std::min(done_ + 1, total_);
}

void BatchProgress::cardFailed(std::size_t index, const std::string& guest, Message message) {
  std::lock_guard<std::mutex> hold(lock_);
  // A place at or past total_ stands for the whole batch: with 3 guests, index 3 is listed as
  // failed but leaves done_ alone.
  if (index < total_) done_ = std::min(done_ + 1, total_);
  // In the order of the list, whichever worker failed first.
  auto at = std::upper_bound(failed_.begin(), failed_.end(), index,
                             [](std::size_t i, const Failure& f) { return i < f.index; });
  failed_.insert(at, Failure{index, guest, message.text()});
}

void BatchProgress::setDone(std::size_t done) {
  std::lock_guard<std::mutex> hold(lock_);
  done_ = std::min(done, total_);
}

void BatchProgress::cancel() {
  std::lock_guard<std::mutex> hold(lock_);
  // Tested under the lock that finish() takes, so a cancel either comes before the end or changes
  // nothing.
  if (!finished_) cancel_ = true;
}

void BatchProgress::finish(const std::string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  finished_ = true;
  path_ = path;
}

bool BatchProgress::finished() {
  std::lock_guard<std::mutex> hold(lock_);
  return finished_;
}

std::string BatchProgress::json() {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> failed;
  for (const auto& f : failed_) {
    failed.push_back(
        json::object({{"guest", json::quote(f.guest)}, {"message", json::quote(f.message)}}));
  }
  // Values go in as ready JSON: numbers, true and false bare, texts through json::quote.
  std::map<std::string, std::string> members = {{"ok", "true"},
                                                {"done", std::to_string(done_)},
                                                {"total", std::to_string(total_)},
                                                {"failed", json::array(failed)},
                                                {"finished", finished_ ? "true" : "false"},
                                                {"cancelled", cancel_ ? "true" : "false"}};
  if (finished_) members["path"] = json::quote(path_);
  return json::object(members);
}

}  // namespace app
