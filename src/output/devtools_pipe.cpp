#include "output/devtools_pipe.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "lib/json.h"

namespace app {

std::unique_ptr<DevTools> DevTools::start(const std::string& browser,
                                          const std::vector<std::string>& args) {
  auto child = platform::startPiped(browser, args);
  if (!child) return nullptr;
  return std::unique_ptr<DevTools>(new DevTools(std::move(child)));
}

DevTools::DevTools(std::unique_ptr<platform::PipedChild> child) : child_(std::move(child)) {
  reader_ = std::thread([this] { readLoop(); });
}

DevTools::~DevTools() {
  stop();
  reader_.join();
}

void DevTools::stop() {
  {
    // Gone from now on, not only once its pipe closes: no new call is sent to it, and the
    // caller that stopped it starts another rather than take it again.
    std::lock_guard<std::mutex> hold(lock_);
    alive_ = false;
  }
  child_->stop();
}

bool DevTools::alive() {
  std::lock_guard<std::mutex> hold(lock_);
  return alive_;
}

// Messages end with a NUL byte; a reply can be many megabytes (a screenshot), so the
// buffer grows as needed and is cut after every whole message.
void DevTools::readLoop() {
  std::string buffer;
  std::vector<char> chunk(1 << 16);
  std::size_t scanned = 0;
  while (std::size_t n = child_->receive(chunk.data(), chunk.size())) {
    buffer.append(chunk.data(), n);
    std::size_t start = 0;
    for (std::size_t end; (end = buffer.find('\0', scanned)) != std::string::npos;) {
      take(buffer.data() + start, end - start);
      start = scanned = end + 1;
    }
    buffer.erase(0, start);
    scanned = buffer.size();
  }
  std::lock_guard<std::mutex> hold(lock_);
  alive_ = false;
  for (auto& [id, p] : pending_) {
    p->done = true;
    p->error = "the browser has gone";
  }
  answered_.notify_all();
}

// One message: a reply to a call of ours by its id; events are not listened to.
void DevTools::take(const char* message, std::size_t size) {
  // The program's own scanner judges the text first, as for every JSON the program reads.
  if (!app::json::valid(std::string_view(message, size))) return;
  auto doc = std::make_shared<rapidjson::Document>();
  doc->Parse(message, size);
  if (doc->HasParseError() || !doc->IsObject()) return;
  auto id = doc->FindMember("id");
  if (id == doc->MemberEnd() || !id->value.IsInt64()) return;
  std::lock_guard<std::mutex> hold(lock_);
  auto it = pending_.find(static_cast<long>(id->value.GetInt64()));
  if (it == pending_.end()) return;
  auto& p = *it->second;
  p.done = true;
  auto error = doc->FindMember("error");
  if (error != doc->MemberEnd()) {
    auto text =
        error->value.IsObject() ? error->value.FindMember("message") : error->value.MemberEnd();
    p.error = text != error->value.MemberEnd() && text->value.IsString() ? text->value.GetString()
                                                                         : "the browser refused";
  } else {
    p.reply = std::move(doc);
  }
  answered_.notify_all();
}

Result<DevTools::Reply> DevTools::call(const std::string& session, const std::string& method,
                                       const std::string& params, std::chrono::milliseconds limit) {
  auto p = std::make_shared<Pending>();
  std::unique_lock<std::mutex> hold(lock_);
  if (!alive_) return Result<Reply>::failed("the browser has gone");
  long id = next_++;
  std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":" + json::quote(method) +
                        ",\"params\":" + params +
                        (session.empty() ? "" : ",\"sessionId\":" + json::quote(session)) + "}";
  message.push_back('\0');
  pending_[id] = p;
  hold.unlock();
  bool sent;
  {
    // Sending holds its own lock: the reader may take a reply meanwhile.
    std::lock_guard<std::mutex> one(sendLock_);
    sent = child_->send(message);
  }
  hold.lock();
  bool inTime = sent && answered_.wait_for(hold, limit, [&] { return p->done; });
  pending_.erase(id);
  if (!sent) return Result<Reply>::failed("the browser has gone");
  if (!inTime) return Result<Reply>::failed(method + ": no answer in time");
  if (!p->reply) return Result<Reply>::failed(method + ": " + p->error);
  return p->reply;
}

}  // namespace app
