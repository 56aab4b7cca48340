// The HTTPS read of the maker's site on Linux, through libcurl. libcurl is loaded when the
// first check runs, not at start-up: it brings a long chain of libraries (TLS, crypto,
// Kerberos, LDAP, PKCS#11 …) whose memory an idle program would otherwise carry for a check
// made at most once per half hour.
#include "platform/platform.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace platform {
namespace {

// The libcurl calls this file makes, looked up once in the loaded library.
struct Curl {
  CURLcode (*globalInit)(long);
  CURL* (*easyInit)();
  void (*easyCleanup)(CURL*);
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easyPerform)(CURL*);
  const char* (*easyStrerror)(CURLcode);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
};

template <typename F>
bool lookUp(void* library, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(library, name));
  return into != nullptr;
}

// libcurl loaded and initialised, or the reason it could not be. The library stays loaded
// for the rest of the process once it was (unloading TLS libraries is not safe).
Result<const Curl*> loadCurl() {
  static std::once_flag once;
  static Curl curl{};
  static std::string failure;
  std::call_once(once, [] {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      failure = "no HTTPS client (libcurl.so.4 cannot be loaded)";
      return;
    }
    bool all = lookUp(library, "curl_global_init", curl.globalInit) &&
               lookUp(library, "curl_easy_init", curl.easyInit) &&
               lookUp(library, "curl_easy_cleanup", curl.easyCleanup) &&
               lookUp(library, "curl_easy_setopt", curl.easySetopt) &&
               lookUp(library, "curl_easy_getinfo", curl.easyGetinfo) &&
               lookUp(library, "curl_easy_perform", curl.easyPerform) &&
               lookUp(library, "curl_easy_strerror", curl.easyStrerror) &&
               lookUp(library, "curl_slist_append", curl.slistAppend) &&
               lookUp(library, "curl_slist_free_all", curl.slistFreeAll);
    if (!all) {
      failure = "no HTTPS client (libcurl lacks a function)";
      return;
    }
    CURLcode code = curl.globalInit(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) failure = curl.easyStrerror(code);
  });
  if (!failure.empty()) return Result<const Curl*>::failed(failure);
  return &curl;
}

// The body of one exchange as libcurl hands it over.
struct Download {
  const Curl* api = nullptr;
  CURL* curl = nullptr;
  std::size_t max = 0;
  std::string body;
  bool full = false;  // reading stopped at max
};

// libcurl's write callback. Stops the transfer (a count other than the one given) when the
// status is not 200, so that the body is never read, and when max bytes are in.
std::size_t takeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* d = static_cast<Download*>(user);
  long status = 0;
  d->api->easyGetinfo(d->curl, CURLINFO_RESPONSE_CODE, &status);
  std::size_t n = size * count;
  if (status != 200 || n == 0) return 0;
  std::size_t room = d->max - d->body.size();
  if (n >= room) {
    d->body.append(data, room);
    d->full = true;
    return n == room ? n : 0;
  }
  d->body.append(data, n);
  return n;
}

}  // namespace

Result<std::string> httpsGet(const std::string& url, std::chrono::milliseconds limit,
                             std::size_t maxBody) {
  if (url.rfind("https://", 0) != 0) return Result<std::string>::failed("not an https address");
  auto loaded = loadCurl();
  if (!loaded.ok()) return Result<std::string>::failed(loaded.error());
  const Curl& api = *loaded.value();

  std::unique_ptr<CURL, void (*)(CURL*)> curl(api.easyInit(), api.easyCleanup);
  if (!curl) return Result<std::string>::failed("no HTTPS client");
  // "Accept:" with no value takes away libcurl's own Accept header: only Cache-Control goes.
  curl_slist* headers = api.slistAppend(nullptr, "Cache-Control: no-cache");
  if (headers) headers = api.slistAppend(headers, "Accept:");
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, api.slistFreeAll);
  if (!headers) return Result<std::string>::failed("out of memory");

  Download d;
  d.api = &api;
  d.curl = curl.get();
  d.max = maxBody;
  char detail[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  auto set = api.easySetopt;
  set(c, CURLOPT_URL, url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
  set(c, CURLOPT_PROTOCOLS_STR, "https");
#else
  set(c, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTPS));
#endif
  set(c, CURLOPT_HTTPGET, 1L);
  set(c, CURLOPT_HTTPHEADER, headers);
  set(c, CURLOPT_FOLLOWLOCATION, 0L);
  set(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  set(c, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM for the resolver's time limit
  set(c, CURLOPT_SSL_VERIFYPEER, 1L);
  set(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // libcurl's built-in store does not look at OpenSSL's variables, so they are passed on.
  std::string caFile = getEnv("SSL_CERT_FILE"), caDir = getEnv("SSL_CERT_DIR");
  if (!caFile.empty()) set(c, CURLOPT_CAINFO, caFile.c_str());
  if (!caDir.empty()) set(c, CURLOPT_CAPATH, caDir.c_str());
  set(c, CURLOPT_WRITEFUNCTION, takeBody);
  set(c, CURLOPT_WRITEDATA, &d);
  set(c, CURLOPT_ERRORBUFFER, detail);

  CURLcode code = api.easyPerform(c);
  long status = 0;
  api.easyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (code == CURLE_WRITE_ERROR && d.full) code = CURLE_OK;  // stopped at the limit
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && status != 200)) {
    std::string text = api.easyStrerror(code);
    if (detail[0]) text += std::string(": ") + detail;
    return Result<std::string>::failed(text);
  }
  if (status != 200) return Result<std::string>::failed("status " + std::to_string(status));
  return std::move(d.body);
}

}  // namespace platform
