// The rest of the Windows platform layer: Hebrew in the environment and in file names,
// files that must not replace another and saves that must, random bytes, the fixed port
// held alone, and the HTTPS client's refusals.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <set>

#include "lib/http_server.h"
#include "platform/platform.h"
#include "windows_fixture.h"

using namespace wintest;

TEST(Environment, HebrewValuesAndLongValuesComeBackWhole) {
  // The long value ends in a Hebrew letter, so a result that was cut short or decoded wrongly at
  // its tail would not compare equal.
  const std::string cases[] = {"C:\\Users\\דנה כהן\\AppData\\Roaming",
                               std::string(3000, 'x') + "א"};
  for (const std::string& value : cases) {
    setEnv("VELITRUM_TEST_VALUE", value);
    EXPECT_EQ(platform::getEnv("VELITRUM_TEST_VALUE"), value);
  }
  unsetEnv("VELITRUM_TEST_VALUE");
  // An unset variable reads as empty text, so callers cannot tell it from one set to nothing.
  EXPECT_EQ(platform::getEnv("VELITRUM_TEST_VALUE"), "");
}

TEST(Files, ANewFileNeverReplacesAnotherAndASaveDoes) {
  std::string dir = freshDir("קבצים");
  std::string card = dir + "\\הזמנה לבר מצווה.png";

  ASSERT_TRUE(platform::writeFileNew(card, "first").ok());
  EXPECT_EQ(readAll(card), "first");
  // The second write must fail with a message and leave the first content untouched.
  Status again = platform::writeFileNew(card, "second");
  EXPECT_FALSE(again.ok());
  EXPECT_FALSE(again.error().empty());
  EXPECT_EQ(readAll(card), "first") << "an existing file was replaced";

  std::string data = dir + "\\data.json";
  std::string temp = dir + "\\data.json.tmp";
  // A save takes two steps: the new content goes to a temporary file in the same folder, which
  // then takes the old file's name. After the rename the temporary name must be gone.
  writeAll(data, "old");
  ASSERT_TRUE(platform::writeFileDurable(temp, "{\"items\":[\"שלום\"]}").ok());
  ASSERT_TRUE(platform::renameReplace(temp, data).ok());
  EXPECT_EQ(readAll(data), "{\"items\":[\"שלום\"]}");
  EXPECT_FALSE(exists(temp));

  Status missing = platform::renameReplace(dir + "\\אין כזה", data);
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().empty());
  // The write is expected to fail when the folder does not exist, not to create it.
  Status noFolder = platform::writeFileDurable(dir + "\\אין תיקייה\\x.json", "{}");
  EXPECT_FALSE(noFolder.ok());
}

TEST(Random, BytesComeFromTheSystemAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    // The buffer starts as zeros, so a call that reported success without filling it would be
    // caught by the last check. With 24 random bytes, two equal results are too unlikely to
    // matter.
    std::string bytes(24, '\0');
    ASSERT_TRUE(platform::randomBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    seen.insert(bytes);
  }
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen.count(std::string(24, '\0')), 0u);
}

TEST(Port, AListeningPortCannotBeSharedEvenWithAddressReuse) {
  // Port 0 leaves the choice to the system, so the number is read back from the server. The server
  // lives until the test ends and holds the port during both attempts below.
  auto server = app::HttpServer::listen(0);
  ASSERT_TRUE(server);
  int port = server->port();
  EXPECT_FALSE(app::HttpServer::listen(port)) << "a second server got the same port";

  // Another program that asks for the address to be reused does not get it either.
  WSADATA wsa;
  // Winsock counts its startups, so this one and its WSACleanup are a pair of their own, apart
  // from the server's use.
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(s, INVALID_SOCKET);
  BOOL on = TRUE;
  // On Windows this option can let a socket bind to a port that another one already holds, unless
  // the holder claimed it exclusively. That makes this a harder trial than the second listen
  // above.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  closesocket(s);
  WSACleanup();
}

TEST(Https, AddressesThatAreNotHttpsOrDoNotAnswerFail) {
  struct Case {
    const char* url;
    const char* why;
  } cases[] = {
      {"http://127.0.0.1:1/version.json", "plain http"},
      {"ftp://example/", "another scheme"},
      {"https://127.0.0.1:1/version.json", "nothing listens there"},
  };
  // Each address must give a failed result that carries a message, not an empty success.
  for (const Case& c : cases) {
    auto r = platform::httpsGet(c.url, std::chrono::seconds(5), 1024);
    EXPECT_FALSE(r.ok()) << c.why;
    if (!r.ok()) {
      EXPECT_FALSE(r.error().empty()) << c.why;
    }
  }
}
