// The HTTPS read of the maker's site on Windows, through WinHTTP.
#include "platform/platform.h"
#include "platform/windows/internal.h"

#include <algorithm>
#include <climits>

#include <winhttp.h>

namespace platform {

using win::narrow;
using win::widen;

using win::errorText;

namespace {

// A WinHTTP handle, closed when it goes.
class WebHandle {
 public:
  explicit WebHandle(HINTERNET handle) : handle_(handle) {}
  ~WebHandle() {
    if (handle_) WinHttpCloseHandle(handle_);
  }
  WebHandle(const WebHandle&) = delete;
  WebHandle& operator=(const WebHandle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// A new WinHTTP session. No agent name: the request carries nothing about the program or
// the user. The system's proxy settings apply: automatic ones where Windows has them
// (8.1 and later), else the configured one.
HINTERNET openSession() {
  HINTERNET session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session) return session;
  return WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                     WINHTTP_NO_PROXY_BYPASS, 0);
}

// The last WinHTTP error as a failed result.
Result<std::string> webFailure() {
  DWORD code = GetLastError();
  return Result<std::string>::failed(errorText(code, GetModuleHandleW(L"winhttp.dll")));
}

}  // namespace

Result<std::string> httpsGet(const std::string& url, std::chrono::milliseconds limit,
                             std::size_t maxBody) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + limit;
  // WinHTTP limits each step, not the exchange: every step gets the time that is left, so
  // the whole ends by the deadline. 0 means no limit to WinHTTP, so none is ever passed.
  auto left = [&]() -> int {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return ms.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(ms.count(), INT_MAX));
  };
  auto timedOut = [] { return Result<std::string>::failed("the site did not answer in time"); };

  std::wstring wide = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (url.rfind("https://", 0) != 0 || !WinHttpCrackUrl(wide.c_str(), 0, 0, &parts) ||
      parts.nScheme != INTERNET_SCHEME_HTTPS)
    return Result<std::string>::failed("not an https address");
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  WebHandle session(openSession());
  if (!session) return webFailure();
  int ms = left();
  if (ms == 0) return timedOut();
  if (!WinHttpSetTimeouts(session.get(), ms, ms, ms, ms)) return webFailure();
  WebHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return webFailure();
  WebHandle request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                       WINHTTP_FLAG_SECURE));
  if (!request) return webFailure();
  // The certificate is checked by WinHTTP against the system's store; no security flag
  // that loosens the check is ever set. Redirects are not followed, no cookie is kept.
  DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
  if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features))
    return webFailure();

  auto setLimit = [&](DWORD option) {
    DWORD value = static_cast<DWORD>(left());
    return value > 0 && WinHttpSetOption(request.get(), option, &value, sizeof value);
  };
  for (DWORD option : {WINHTTP_OPTION_CONNECT_TIMEOUT, WINHTTP_OPTION_SEND_TIMEOUT,
                       WINHTTP_OPTION_RECEIVE_TIMEOUT}) {
    if (!setLimit(option)) return left() == 0 ? timedOut() : webFailure();
  }
  if (!WinHttpSendRequest(request.get(), L"Cache-Control: no-cache", static_cast<DWORD>(-1),
                          WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return webFailure();
  for (DWORD option : {WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, WINHTTP_OPTION_RECEIVE_TIMEOUT}) {
    if (!setLimit(option)) return left() == 0 ? timedOut() : webFailure();
  }
  if (!WinHttpReceiveResponse(request.get(), nullptr)) return webFailure();

  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    return webFailure();
  if (status != 200) return Result<std::string>::failed("status " + std::to_string(status));

  std::string body;
  while (body.size() < maxBody) {
    if (!setLimit(WINHTTP_OPTION_RECEIVE_TIMEOUT)) return left() == 0 ? timedOut() : webFailure();
    std::size_t had = body.size();
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(maxBody - had, 64 * 1024));
    body.resize(had + want);
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), body.data() + had, want, &got)) return webFailure();
    body.resize(had + got);
    if (got == 0) break;  // the end of the body
  }
  return body;
}

}  // namespace platform
