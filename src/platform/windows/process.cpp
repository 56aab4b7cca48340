// Processes on Windows: CreateProcessW with no inherited handles, Job objects that end a
// whole tree, the DevTools pipe's handles on the browser's command line.
#include "platform/platform.h"
#include "platform/windows/internal.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace platform {

using win::narrow;
using win::widen;

namespace {

// Starts program (looked up by CreateProcess's own search when it is a bare name) with no
// inherited handles: the server's sockets stay with the server.
bool startProcess(const std::string& program, const std::vector<std::string>& args, bool hidden,
                  DWORD flags, PROCESS_INFORMATION& pi) {
  if (program.empty()) return false;
  std::wstring line = win::commandLine(program, args);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (hidden) {
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    flags |= CREATE_NO_WINDOW;
  }
  pi = PROCESS_INFORMATION{};
  return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &si,
                        &pi) != 0;
}

// A new Job object whose processes all end when its last handle is closed; null when the
// system gives none.
HANDLE killOnCloseJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
    info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info);
  }
  return job;
}

}  // namespace

// --- this process -------------------------------------------------------------

// The Windows heap gives every block past half a megabyte its own pages, freed with it.
void returnLargeBlocks() {}

void returnFreeMemory() {}

bool runsAsRoot() { return false; }

std::vector<std::string> programArguments(int, char**) {
  std::vector<std::string> args;
  int n = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!argv) return args;
  for (int i = 1; i < n; ++i) args.push_back(narrow(argv[i], wcslen(argv[i])));
  LocalFree(argv);
  return args;
}

// --- children -------------------------------------------------------------------

bool spawnDetached(const std::string& program, const std::vector<std::string>& args, bool hidden) {
  PROCESS_INFORMATION pi;
  if (!startProcess(program, args, hidden, 0, pi)) return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

RunEnd runBounded(const std::string& program, const std::vector<std::string>& args,
                  std::chrono::milliseconds limit) {
  // The child and every process it starts belong to one Job object; killing the job ends
  // the whole tree, and closing its last handle does too, should this process die first.
  HANDLE job = killOnCloseJob();
  PROCESS_INFORMATION pi;
  // Suspended until it is in the job, so that no helper it starts escapes.
  if (!startProcess(program, args, true, CREATE_SUSPENDED, pi)) {
    if (job) CloseHandle(job);
    return RunEnd::NotStarted;
  }
  bool inJob = job && AssignProcessToJobObject(job, pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);

  long long ms = std::max<long long>(0, limit.count());
  DWORD wait = static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
  bool ended = WaitForSingleObject(pi.hProcess, wait) == WAIT_OBJECT_0;
  DWORD code = 1;
  if (ended && !GetExitCodeProcess(pi.hProcess, &code)) code = 1;

  // Timed out or ended: whatever is left of the tree goes.
  if (inJob) {
    TerminateJobObject(job, 1);
    // Give the killed processes a moment to let go of the profile folder.
    for (int i = 0; i < 100; ++i) {
      JOBOBJECT_BASIC_ACCOUNTING_INFORMATION acct{};
      if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &acct, sizeof acct,
                                     nullptr) ||
          acct.ActiveProcesses == 0)
        break;
      Sleep(20);
    }
  } else {
    TerminateProcess(pi.hProcess, 1);
  }
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  if (job) CloseHandle(job);
  if (!ended) return RunEnd::TimedOut;
  return code == 0 ? RunEnd::Exited : RunEnd::Failed;
}

// --- a child on two pipes ------------------------------------------------------

namespace {

class WindowsPipedChild : public PipedChild {
 public:
  WindowsPipedChild(HANDLE job, HANDLE process, HANDLE to, HANDLE from)
      : job_(job), process_(process), to_(to), from_(from) {}
  ~WindowsPipedChild() override {
    stop();
    CloseHandle(to_);
    CloseHandle(from_);
    CloseHandle(process_);
    if (job_) CloseHandle(job_);
  }

  bool send(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD n = 0, want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      if (!WriteFile(to_, bytes.data(), want, &n, nullptr) || n == 0) return false;
      bytes.remove_prefix(n);
    }
    return true;
  }

  std::size_t receive(char* buf, std::size_t size) override {
    DWORD n = 0, want = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 20));
    if (!ReadFile(from_, buf, want, &n, nullptr)) return 0;  // broken pipe: the child is gone
    return n;
  }

  void stop() override {
    if (job_)
      TerminateJobObject(job_, 1);
    else
      TerminateProcess(process_, 1);
  }

 private:
  HANDLE job_, process_, to_, from_;
};

}  // namespace

std::unique_ptr<PipedChild> startPiped(const std::string& program,
                                       const std::vector<std::string>& args) {
  if (program.empty()) return nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE childIn = nullptr, toChild = nullptr, fromChild = nullptr, childOut = nullptr;
  if (!CreatePipe(&childIn, &toChild, &inherit, 0)) return nullptr;
  if (!CreatePipe(&fromChild, &childOut, &inherit, 0)) {
    CloseHandle(childIn);
    CloseHandle(toChild);
    return nullptr;
  }
  // Only the child's two ends are inherited, and only by this child.
  SetHandleInformation(toChild, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(fromChild, HANDLE_FLAG_INHERIT, 0);
  HANDLE handles[2] = {childIn, childOut};
  SIZE_T listSize = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> listBytes(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
  bool listed = InitializeProcThreadAttributeList(list, 1, 0, &listSize) &&
                UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                          sizeof handles, nullptr, nullptr);

  std::vector<std::string> all = args;
  all.push_back(
      "--remote-debugging-io-pipes=" + std::to_string(reinterpret_cast<std::uintptr_t>(childIn)) +
      "," + std::to_string(reinterpret_cast<std::uintptr_t>(childOut)));
  std::wstring line = win::commandLine(program, all);
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.lpAttributeList = list;
  PROCESS_INFORMATION pi{};
  bool started =
      listed && CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                               CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                               nullptr, nullptr, &si.StartupInfo, &pi) != 0;
  if (listed) DeleteProcThreadAttributeList(list);
  CloseHandle(childIn);
  CloseHandle(childOut);
  if (!started) {
    CloseHandle(toChild);
    CloseHandle(fromChild);
    return nullptr;
  }
  // The browser and its helpers share one Job object, so stop ends the whole tree.
  HANDLE job = killOnCloseJob();
  if (job && !AssignProcessToJobObject(job, pi.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  return std::make_unique<WindowsPipedChild>(job, pi.hProcess, toChild, fromChild);
}


}  // namespace platform
