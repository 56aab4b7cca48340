// The helpers the Windows sources share (internal.h).
#include "platform/windows/internal.h"

namespace platform::win {

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string narrow(const wchar_t* s, std::size_t len) {
  if (len == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(len), out.data(), n, nullptr, nullptr);
  return out;
}

std::string narrow(const std::wstring& s) { return narrow(s.data(), s.size()); }

std::string errorText(DWORD code, HMODULE module) {
  wchar_t* buf = nullptr;
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if (module) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  DWORD n = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string text;
  if (n > 0 && buf) text = narrow(buf, n);
  if (buf) LocalFree(buf);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

const ShellProcs& shellProcs() {
  static ShellProcs procs;
  static std::once_flag once;
  std::call_once(once, [] {
    procs.getKnownFolderPath =
        systemProc<decltype(&SHGetKnownFolderPath)>(L"shell32.dll", "SHGetKnownFolderPath");
    procs.taskMemFree = systemProc<decltype(&CoTaskMemFree)>(L"ole32.dll", "CoTaskMemFree");
    procs.shellExecuteEx = systemProc<decltype(&ShellExecuteExW)>(L"shell32.dll", "ShellExecuteExW");
    procs.parseDisplayName =
        systemProc<decltype(&SHParseDisplayName)>(L"shell32.dll", "SHParseDisplayName");
    procs.openFolderAndSelect = systemProc<decltype(&SHOpenFolderAndSelectItems)>(
        L"shell32.dll", "SHOpenFolderAndSelectItems");
    procs.comInitialize = systemProc<decltype(&CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
    procs.comUninitialize = systemProc<decltype(&CoUninitialize)>(L"ole32.dll", "CoUninitialize");
  });
  return procs;
}

std::vector<unsigned char> tokenUser(HANDLE process) {
  OwnedHandle token;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token.h)) return {};
  DWORD size = 0;
  GetTokenInformation(token.h, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<unsigned char> info(size);
  if (!GetTokenInformation(token.h, TokenUser, info.data(), size, &size)) return {};
  PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
  if (!IsValidSid(sid)) return {};
  const auto* bytes = static_cast<const unsigned char*>(sid);
  return std::vector<unsigned char>(bytes, bytes + GetLengthSid(sid));
}

namespace {

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when it is
// empty or holds a blank or a quote; inside quotes, backslashes are doubled where they
// come before a quote (or the closing quote) and a quote is preceded by a backslash.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring commandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line;
  // The program name is read up to the next blank or between quotes, without escapes; a
  // Windows path holds no quote, so plain quotes are enough.
  std::wstring exe = widen(program);
  if (exe.empty() || exe.find_first_of(L" \t") != std::wstring::npos)
    line += L'"' + exe + L'"';
  else
    line += exe;
  for (const std::string& a : args) {
    line += L' ';
    appendQuoted(line, widen(a));
  }
  return line;
}

}  // namespace platform::win
