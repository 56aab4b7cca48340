// Today's local calendar date as a day stamp, with a hook that lets tests choose the day.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace app {

// Today's local date: four-digit year, two-digit month and two-digit day joined by hyphens.
std::string today();

// True when text is a day stamp of a real calendar day: "2024-02-29" is one, "2023-02-29",
// "2026-13-40" and "2024-1-05" are not.
bool isDayStamp(std::string_view text);

// Replaces the source of today's day stamp (tests); an empty function restores the local
// calendar date.
void setDayStamp(std::function<std::string()> today);

}  // namespace app
