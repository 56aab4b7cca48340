// Today's local calendar date as a day stamp, with a hook that lets tests choose the day.
#pragma once
#include <functional>
#include <string>

namespace app {

// Today's local date: four-digit year, two-digit month and two-digit day joined by hyphens.
std::string today();

// Replaces the source of today's day stamp (tests); an empty function restores the local
// calendar date.
void setDayStamp(std::function<std::string()> today);

}  // namespace app
