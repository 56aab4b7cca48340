// Where a guest batch stands: the cards handled, those that failed by name, whether it was
// cancelled or has finished, as the progress route reads it.
#pragma once
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "program/messages.h"

namespace app {

// Where a batch stands; written by its run, read by the progress route.
class BatchProgress {
 public:
  explicit BatchProgress(std::size_t total) : total_(total) {}

  // One more card handled, made or failed; the count never passes the total.
  void cardMade();
  // A failure is listed by the guest's place in the list; a failure of the whole batch
  // (the PDF) has the place after the last guest and an empty name, and counts no card.
  void cardFailed(std::size_t index, const std::string& guest, Message message);
  // For the PDF, whose cards are counted as its page draws them.
  void setDone(std::size_t done);

  // Asks the run to stop before its next card; what was made is kept. A batch that has
  // finished stays as it ended.
  void cancel();
  bool cancelRequested() const { return cancel_; }

  // The run has ended; path is the folder or the PDF (empty when nothing was made).
  void finish(const std::string& path);
  bool finished();

  // The reply of the progress route: {"ok":true,"done","total","failed":[{guest,message}],
  // "finished","cancelled","path" (once finished)}.
  std::string json();

 private:
  std::mutex lock_;
  std::size_t total_, done_ = 0;
  struct Failure {
    std::size_t index;
    std::string guest, message;
  };
  std::vector<Failure> failed_;
  bool finished_ = false;
  std::string path_;
  std::atomic<bool> cancel_{false};
};

}  // namespace app
