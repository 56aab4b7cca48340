// The guest batches: the card once for every guest of the invitation's list, as one PNG
// each in a new folder or as one PDF of all; they answer at once with a batch id, and the
// page follows the batch through "/api/batch" and may stop it with "/api/batchcancel".
#pragma once
#include "server/api.h"

namespace app {

// The most guests one batch takes.
inline constexpr std::size_t kMaxGuests = 1000;

ApiResult guestPNGsRoute(const Request& req);    // "/api/guestpngs"
ApiResult guestPDFRoute(const Request& req);     // "/api/guestpdf"
ApiResult batchRoute(const Request& req);        // "/api/batch"
ApiResult batchCancelRoute(const Request& req);  // "/api/batchcancel"

}  // namespace app
