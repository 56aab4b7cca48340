// The trim and bleed boxes a print shop reads, written into a PDF the browser made. The
// browser writes only a MediaBox; the boxes are added by an incremental update: every page
// object is written again after the file's end with /TrimBox and /BleedBox, followed by an
// xref section for those objects and a trailer that points at the earlier one, so the
// browser's bytes stay as they were.
#pragma once
#include <string>

#include "lib/result.h"

namespace app {

// The print-shop page around a card: the trim is this far inside the page's edge on every
// side, the bleed this far inside (so the bleed reaches 3 mm past the trim), and the crop
// marks lie between the bleed and the edge. The kit page lays the card out the same way.
inline constexpr double kTrimInsetMM = 10;
inline constexpr double kBleedInsetMM = 7;

// The bytes to append to pdf so that each page has a TrimBox and a BleedBox inset by
// trimInset and bleedInset points from its MediaBox. Fails when the file is not one whose
// cross-reference table, trailer and page objects this reader follows (a classic xref
// table with no earlier update, each page a dictionary with a MediaBox of four numbers).
Result<std::string> printBoxesUpdate(const std::string& pdf, double trimInset, double bleedInset);

// Appends that update to the PDF at path, with the print shop's insets above.
Status addPrintBoxes(const std::string& path);

}  // namespace app
