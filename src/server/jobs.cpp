/*
 * Holds the data of output requests in one in-memory table, so that a page can fetch it by id.
 * addJob sweeps expired jobs, stores the new one and then enforces the memory cap; kitRoute looks
 * a job up and fills the kit page from it. One mutex covers the table, the byte count and the
 * clock, and heldBytes must change with every insert and erase.
 */
#include "server/jobs.h"

#include <map>
#include <mutex>

#include "lib/ids.h"
#include "program/messages.h"
#include "server/assets.h"
#include "server/pages.h"

namespace app {
namespace {

constexpr auto kJobLife = std::chrono::hours(2);

struct Stored {
  std::shared_ptr<const Job> job;
  JobUse use;
  std::size_t bytes;
};

// The job lock guards the table, its byte count and the clock hook.
std::mutex jobLock;
std::map<std::string, Stored> jobs;
std::size_t heldBytes = 0;
std::function<std::chrono::steady_clock::time_point()> clock;

std::chrono::steady_clock::time_point now() {
  return clock ? clock() : std::chrono::steady_clock::now();
}

std::size_t bytesOf(const Job& job) {
  std::size_t n = job.Data ? job.Data->size() : 0;
  if (job.Parts) {
    for (const std::string& p : *job.Parts) n += p.size();
  }
  return n;
}

// Called with the job lock held.
void forget(std::map<std::string, Stored>::iterator it) {
  heldBytes -= it->second.bytes;
  jobs.erase(it);
}

// Drops the oldest window jobs but keep until the jobs fit in kJobMemory. Called with the
// job lock held.
void dropPastTheCap(const std::string& keep) {
  // Each round rescans the table for the window job with the earliest Made. With three window jobs
  // of 7 MiB, 21 exceeds 16, so the oldest goes and 14 remain. A single job larger than the cap
  // stays, since keep is skipped.
  while (heldBytes > kJobMemory) {
    auto oldest = jobs.end();
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
      if (it->first == keep || it->second.use != JobUse::Window) continue;
      if (oldest == jobs.end() || it->second.job->Made < oldest->second.job->Made) oldest = it;
    }
    if (oldest == jobs.end()) return;  // what is left is still making its outputs
    forget(oldest);
  }
}

}  // namespace

void setJobClock(std::function<std::chrono::steady_clock::time_point()> c) {
  std::lock_guard<std::mutex> lock(jobLock);
  clock = std::move(c);
}

std::string addJob(std::optional<std::string> data, std::optional<std::vector<std::string>> parts,
                   JobUse use) {
  std::string id = newID();
  auto job = std::make_shared<Job>();
  job->Data = std::move(data);
  job->Parts = std::move(parts);
  std::size_t bytes = bytesOf(*job);
  std::lock_guard<std::mutex> lock(jobLock);
  auto t = now();
  job->Made = t;
  for (auto it = jobs.begin(); it != jobs.end();) {
    // Taken before forget, because erasing an entry invalidates its iterator. A job exactly two
    // hours old stays.
    auto next = std::next(it);
    if (t - it->second.job->Made > kJobLife) forget(it);
    it = next;
  }
  jobs[id] = Stored{std::move(job), use, bytes};
  heldBytes += bytes;
  dropPastTheCap(id);
  return id;
}

void releaseJob(const std::string& id) {
  std::lock_guard<std::mutex> lock(jobLock);
  auto it = jobs.find(id);
  // An id already swept or released is ignored, so its bytes are not subtracted twice.
  if (it != jobs.end()) forget(it);
}

std::shared_ptr<const Job> getJob(const std::string& id) {
  std::lock_guard<std::mutex> lock(jobLock);
  auto it = jobs.find(id);
  if (it == jobs.end()) return nullptr;
  // The caller's own reference keeps the job alive if the table drops it meanwhile.
  return it->second.job;
}

std::size_t jobBytes() {
  std::lock_guard<std::mutex> lock(jobLock);
  return heldBytes;
}

PageRoute kitRoute() {
  return [](const Request& req) {
    auto job = getJob(queryParam(req.query, "job"));
    if (!job) return plainText(404, kKitGone.text());
    return pageReply(fillPage(asset("kit.html"), job->Data, job->Parts));
  };
}

}  // namespace app
