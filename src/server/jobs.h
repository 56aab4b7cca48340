// Output jobs: the card data of an output request, kept in memory under a random id
// so that the browser can load its one-card page.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/api.h"

namespace app {

struct Job {
  std::optional<std::string> Data;                // the request's `data`, exact bytes
  std::optional<std::vector<std::string>> Parts;  // the request's `parts`
  std::chrono::steady_clock::time_point Made;
};

// Stores a job, first sweeping away jobs more than 2 hours old; returns its new id.
std::string addJob(std::optional<std::string> data, std::optional<std::vector<std::string>> parts);

// The job with that id, or nothing.
std::optional<Job> getJob(const std::string& id);

// Replaces the clock the store reads (tests); an empty function restores the real one.
void setJobClock(std::function<std::chrono::steady_clock::time_point()> now);

// "/kit?job=ID": the one-card page of a stored job, filled anew on every request.
PageRoute kitRoute();

}  // namespace app
