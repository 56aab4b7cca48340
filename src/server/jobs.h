// Output jobs: the card data of an output request, kept in memory under a random id
// so that the browser can load its one-card page.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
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

// What a job is for. A window's job (printing) is kept 2 hours, as its window may load it
// again; an output's job (a PDF, a PNG, a guest batch) is needed only while its output is
// made, and its maker releases it then.
enum class JobUse { Window, Output };

// The most bytes of data and parts that the jobs may hold in all. Past it, the oldest
// window jobs are dropped first (never the one just stored, nor a job still making its
// output).
inline constexpr std::size_t kJobMemory = 16u << 20;

// Stores a job, first sweeping away jobs more than 2 hours old and, past kJobMemory, the
// oldest window jobs; returns its new id.
std::string addJob(std::optional<std::string> data, std::optional<std::vector<std::string>> parts,
                   JobUse use = JobUse::Window);

// Drops an output's job once its output is made (or has failed); its kit page is gone.
void releaseJob(const std::string& id);

// Releases an output's job when it goes out of scope, on every way out of its maker.
class JobRelease {
 public:
  explicit JobRelease(std::string id) : id_(std::move(id)) {}
  ~JobRelease() { releaseJob(id_); }
  const std::string& id() const { return id_; }
  JobRelease(const JobRelease&) = delete;
  JobRelease& operator=(const JobRelease&) = delete;

 private:
  std::string id_;
};

// The job with that id, or nothing. The job is shared, never copied: its data may be large.
std::shared_ptr<const Job> getJob(const std::string& id);

// The bytes of data and parts that the stored jobs hold (tests).
std::size_t jobBytes();

// Replaces the clock the store reads (tests); an empty function restores the real one.
void setJobClock(std::function<std::chrono::steady_clock::time_point()> now);

// "/kit?job=ID": the one-card page of a stored job, filled anew on every request.
PageRoute kitRoute();

}  // namespace app
