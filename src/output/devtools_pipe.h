// A headless browser driven over its DevTools pipe: one process, many pages, each call a
// JSON message answered by id. Used by the guest batches, which keep one browser for the
// whole list instead of starting one per card.
#pragma once
#include <rapidjson/document.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/result.h"
#include "platform/platform.h"

namespace app {

class DevTools {
 public:
  using Reply = std::shared_ptr<rapidjson::Document>;

  // Starts the browser with args (which name the pipe switch); nothing when it cannot start.
  static std::unique_ptr<DevTools> start(const std::string& browser,
                                         const std::vector<std::string>& args);
  ~DevTools();
  DevTools(const DevTools&) = delete;
  DevTools& operator=(const DevTools&) = delete;

  // Sends method with params (a JSON object's text) to a page's session (empty: the
  // browser itself) and waits at most limit for its reply's "result". Fails when the
  // browser answers with an error, has gone, or does not answer in time.
  Result<Reply> call(const std::string& session, const std::string& method,
                     const std::string& params, std::chrono::milliseconds limit);

  // False once the browser's end of the pipe has closed or stop was called.
  bool alive();

  // Ends the browser and its helpers; every waiting call fails, and no new call is sent.
  void stop();

 private:
  explicit DevTools(std::unique_ptr<platform::PipedChild> child);
  void readLoop();
  void take(const char* message, std::size_t size);

  std::unique_ptr<platform::PipedChild> child_;
  std::mutex lock_;      // guards the calls' state below
  std::mutex sendLock_;  // keeps one message whole on the pipe
  std::condition_variable answered_;
  long next_ = 1;
  bool alive_ = true;
  struct Pending {
    bool done = false;
    Reply reply;
    std::string error;
  };
  std::map<long, std::shared_ptr<Pending>> pending_;
  std::thread reader_;
};

}  // namespace app
