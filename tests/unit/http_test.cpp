// The request as the routes see it: its headers looked up by name.
#include <gtest/gtest.h>

#include "lib/http.h"

namespace {

TEST(Request, AHeaderIsFoundByItsWholeNameInAnyCase) {
  app::Request r;
  r.headers = {{"X-Token", "first"}, {"x-token", "second"}, {"X-Revision", ""}, {"Accept", "a"}};
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"X-Token", "first"},  // the first of two
      {"X-TOKEN", "first"},  // in another case
      {"x-token", "first"},  //
      {"X-Tok", ""},         // a prefix is another name
      {"X-Token2", ""},      // and so is a longer name
      {"X-Revision", ""},    // present and empty
      {"Referer", ""},       // missing
      {"", ""},              //
  };
  for (const auto& c : cases) EXPECT_EQ(r.header(c.name), c.want) << c.name;
}

}  // namespace
