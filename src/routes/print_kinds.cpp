/*
 * Turns the two request members into a query suffix, refusing every pair outside three accepted
 * forms.
 */
#include "routes/print_kinds.h"

namespace app {

std::optional<PrintChoice> printChoice(const std::string& print,
                                       const std::optional<std::string>& width) {
  std::string w = width.value_or("");
  // At most three digits pass, so "85" can join the query unescaped, while "8.5" is refused.
  if (w.size() > 3 || w.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  if (print.empty() && w.empty()) return PrintChoice{};
  if (print == "home") {
    return PrintChoice{PrintKind::Home, "&sheet=home" + (w.empty() ? "" : "&width=" + w)};
  }
  if (print == "shop" && w.empty()) return PrintChoice{PrintKind::Shop, "&sheet=shop"};
  return std::nullopt;
}

}  // namespace app
