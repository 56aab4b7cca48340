// Guest batches: the same card for every guest of a list, one PNG each or one PDF of all,
// drawn by a headless browser kept for the whole batch (output/devtools_pipe.h; two for the
// PNGs on a machine of kTwoBrowsersFrom cores or more), several cards at once up to the
// machine's cores. A browser that dies is started again for the
// cards still to come; a card that fails is named and the others go on.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/result.h"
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

// What a batch draws: the kit page of its job, "http://…/kit?job=ID", and the guests'
// names as the job's invitation lists them.
struct GuestList {
  std::string kitUrl;
  std::vector<std::string> names;
};


// The cores from which a batch of PNGs has two browsers.
inline constexpr unsigned kTwoBrowsersFrom = 8;

// Draws guest after guest (every index in `which`) at the card's image size and hands each
// whole PNG to keep, which stores it; with kTwoBrowsersFrom cores or more, on two browsers
// that share the list in its order. Returns when every card is handled or the batch is
// cancelled.
void makeGuestPNGs(const GuestList& list, const std::vector<std::size_t>& which,
                   BatchProgress& progress,
                   const std::function<Status(std::size_t index, const std::string& png)>& keep);

// For tests: this many browsers for the PNGs whatever the cores (0: by the cores).
void setBatchBrowsersForTests(int browsers);

// Prints every guest's card, one page each, into one PDF written at partial (streamed, not
// held in memory). Fails, leaving no partial file, when the PDF could not be made whole or
// the batch was cancelled (then with empty text).
Status makeGuestPDF(const GuestList& list, BatchProgress& progress, const std::string& partial);

}  // namespace app
