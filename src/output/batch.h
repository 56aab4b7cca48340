// Guest batches: the same card for every guest of a list, one PNG each or one PDF of all,
// drawn by a headless browser kept for the whole batch (output/devtools_pipe.h; two for the
// PNGs on a machine of kTwoBrowsersFrom cores or more), several cards at once up to the
// machine's cores. A browser that dies is started again for the
// cards still to come; a card that fails is named and the others go on.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "lib/result.h"
#include "output/batch_progress.h"

namespace app {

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
