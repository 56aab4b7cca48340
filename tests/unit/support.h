// Small helpers the unit tests share: a temporary folder, environment variables set for
// one test, a settings profile of the test's own, files put in place and read back, and
// waiting for a process to be gone.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/types.h>

#include "lib/result.h"

namespace testing_support {

// A Status as one text to compare: "ok", or its error text.
inline std::string outcome(const Status& s) { return s.ok() ? "ok" : s.error(); }

// Sets environment variables for one test and puts the old values back afterwards.
// A value of nullopt unsets the variable.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_) {
      if (old)
        setenv(name.c_str(), old->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// A file's whole content; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// True once the process is gone, or a zombie waiting for a parent that is not us; waits
// up to limit.
inline bool processGone(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(3)) {
  auto until = std::chrono::steady_clock::now() + limit;
  do {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = all.rfind(')');
    if (close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

// A folder of the test's own under the temporary folder, removed with all it holds when
// the test ends.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velitrum-test.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// How many times needle stands in hay, overlapping ones counted.
inline std::size_t occurrences(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
    ++n;
  return n;
}

// Writes a file, making its folders first.
inline void put(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// The names in a folder, sorted.
inline std::vector<std::string> names(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Day stamps of distinct days in date order: 2024-01-01 for 0, then on across months.
inline std::string day(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "2024-%02d-%02d", 1 + i / 28, 1 + i % 28);
  return text;
}

// A fresh profile for each test: roaming data, home (Documents) and XDG config point into
// a temporary folder; the old variables are put back afterwards.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir_.path();
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "xdg");
    setVar("AppData", (root / "roaming").string());
    setVar("HOME", (root / "home").string());
    setVar("XDG_CONFIG_HOME", (root / "xdg").string());
    config = root / "roaming" / "ParvexVelitrum";
  }
  void TearDown() override { unlockAll(); }
  void setVar(const std::string& name, const std::string& value) { env_.set(name, value); }
  // Makes a folder refuse new entries and renames while its files stay writable: by its
  // permissions, or, for root, whom permissions do not stop, by the immutable attribute.
  // False when neither works here.
  bool lockFolder(const std::filesystem::path& dir) {
    std::filesystem::permissions(
        dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    locked_.push_back(dir);
    if (!canCreateIn(dir)) return true;
    std::string cmd = "chattr +i '" + dir.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) == 0) immutable_.push_back(dir);
    return !canCreateIn(dir);
  }
  void unlockAll() {
    for (const auto& d : immutable_)
      std::system(("chattr -i '" + d.string() + "' 2>/dev/null").c_str());
    for (const auto& d : locked_)
      std::filesystem::permissions(d, std::filesystem::perms::owner_all);
    immutable_.clear();
    locked_.clear();
  }
  static bool canCreateIn(const std::filesystem::path& dir) {
    std::filesystem::path probe = dir / "probe";
    bool made = static_cast<bool>(std::ofstream(probe));
    std::error_code ec;
    std::filesystem::remove(probe, ec);
    return made;
  }

  std::filesystem::path root, config;

 private:
  TempDir dir_;    // declared before env_: removed after the variables are put back
  ScopedEnv env_;  // puts the variables back when the test ends
  std::vector<std::filesystem::path> locked_, immutable_;
};

}  // namespace testing_support
