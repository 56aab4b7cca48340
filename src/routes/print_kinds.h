// The kinds of PDF a card can be printed as, chosen by the optional `print` member of a
// PDF request: the plain PDF (absent or ""), "home" (A4 sheets of several cards with cut
// marks, to print at home) and "shop" (the card with bleed and crop marks for a print
// shop). Each is the kit page with a query of its own.
#pragma once
#include <optional>
#include <string>

namespace app {

enum class PrintKind { Plain, Home, Shop };

struct PrintChoice {
  PrintKind kind = PrintKind::Plain;
  std::string query;  // appended to the kit address: "" or "&sheet=…"
};

// Reads `print` and the optional `width` (an image card's printed width in millimetres on
// a home sheet, digits only; the page takes its default for a width it does not offer).
// Nothing for a kind it does not know, a width that is not a whole number, or a width with
// a kind other than "home".
std::optional<PrintChoice> printChoice(const std::string& print,
                                       const std::optional<std::string>& width);

}  // namespace app
