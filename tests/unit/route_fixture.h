// The route tests' fixture: the program's one table of paths, called as the server calls an
// API route once its request has passed the guard, on a settings profile of the test's own.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "server/routes.h"
#include "support.h"

namespace testing_support {

// A POST of body to path, with X-Revision when revision is not empty.
inline app::Request apiRequest(const std::string& path, const std::string& body,
                               const std::string& revision = "") {
  app::Request r;
  r.method = "POST";
  r.path = path;
  r.body = body;
  if (!revision.empty()) r.headers.emplace_back("X-Revision", revision);
  return r;
}

class Routes : public Profile {
 protected:
  void SetUp() override {
    Profile::SetUp();
    table = app::routeTable([] {});
  }
  // The API route of path's answer; the test fails (std::out_of_range) for a path the table
  // does not hold.
  app::ApiResult call(const std::string& path, const std::string& body,
                      const std::string& revision = "") {
    return table.api.at(path)(apiRequest(path, body, revision));
  }

  app::RouteTable table;
};

// The output routes' fixture: stand-in programs in a folder that is all of PATH ("xdg-open"
// among them, which does nothing), the Documents folder below a home of the test's own
// and the browser profiles below a folder of its own.
class OutputRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path();
    std::filesystem::create_directories(root_ / "bin");
    std::filesystem::create_directories(root_ / "home" / "Documents");
    env_.set("PATH", (root_ / "bin").string());
    env_.set("HOME", (root_ / "home").string());
    env_.set("XDG_DOCUMENTS_DIR", std::nullopt);
    env_.set("LocalAppData", (root_ / "local").string());
    tool("xdg-open", "exit 0");
    table_ = app::routeTable([] {});
  }

  // A stand-in program on PATH: a shell script of body.
  void tool(const std::string& name, const std::string& body) {
    std::filesystem::path p = root_ / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }

  std::filesystem::path output() { return root_ / "home" / "Documents" / "Velitrum"; }

  TempDir tmp_;
  std::filesystem::path root_;
  ScopedEnv env_;
  app::RouteTable table_;
};

}  // namespace testing_support
