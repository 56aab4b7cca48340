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

std::mutex jobLock;
std::map<std::string, Job> jobs;
std::function<std::chrono::steady_clock::time_point()> clock;

std::chrono::steady_clock::time_point now() {
  return clock ? clock() : std::chrono::steady_clock::now();
}

}  // namespace

void setJobClock(std::function<std::chrono::steady_clock::time_point()> c) {
  std::lock_guard<std::mutex> lock(jobLock);
  clock = std::move(c);
}

std::string addJob(std::optional<std::string> data, std::optional<std::vector<std::string>> parts) {
  std::string id = newID();
  std::lock_guard<std::mutex> lock(jobLock);
  auto t = now();
  for (auto it = jobs.begin(); it != jobs.end();) {
    it = t - it->second.Made > kJobLife ? jobs.erase(it) : std::next(it);
  }
  jobs[id] = Job{std::move(data), std::move(parts), t};
  return id;
}

std::optional<Job> getJob(const std::string& id) {
  std::lock_guard<std::mutex> lock(jobLock);
  auto it = jobs.find(id);
  if (it == jobs.end()) return std::nullopt;
  return it->second;
}

PageRoute kitRoute() {
  return [](const Request& req) {
    auto job = getJob(queryParam(req.query, "job"));
    if (!job) return plainText(404, kKitGone.text());
    return pageReply(fillPage(asset("kit.html"), job->Data, job->Parts));
  };
}

}  // namespace app
