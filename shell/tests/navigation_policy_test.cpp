/*
 * Checks where a link may lead: inside the app's own window, out to the browser, or nowhere. Each
 * table case puts one address to both questions, and no case expects yes to both. may_navigate
 * depends on the origins the policy was built with, while may_open_in_browser is static and judges
 * the address alone.
 */
#include "core/navigation_policy.h"

#include <gtest/gtest.h>

#include <ostream>

namespace parcelwise {
namespace {

struct NavigationCase {
  const char* uri;
  bool may_navigate;
  bool may_open_in_browser;
};

void PrintTo(const NavigationCase& c, std::ostream* out) { *out << c.uri; }

class Navigation : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(Navigation, StaysOnTheAppOriginAndSendsOnlyWebAddressesToTheBrowser) {
  const NavigationPolicy policy{{"pwise://app"}};
  EXPECT_EQ(policy.may_navigate(GetParam().uri), GetParam().may_navigate) << GetParam().uri;
  EXPECT_EQ(NavigationPolicy::may_open_in_browser(GetParam().uri), GetParam().may_open_in_browser)
      << GetParam().uri;
}

// A bare origin without a slash is accepted, and letter case in scheme and host is ignored.
INSTANTIATE_TEST_SUITE_P(
    AppOrigin, Navigation,
    ::testing::Values(NavigationCase{"pwise://app/", true, false},
                      NavigationCase{"pwise://app", true, false},
                      NavigationCase{"pwise://app/settings?tab=1#top", true, false},
                      NavigationCase{"PWISE://APP/listings", true, false}));

// The local service address belongs here too: it is a web address, not a page of the app.
INSTANTIATE_TEST_SUITE_P(
    WebAddresses, Navigation,
    ::testing::Values(NavigationCase{"https://www.ebay.com/itm/1", false, true},
                      NavigationCase{"http://127.0.0.1:8787/", false, true},
                      NavigationCase{"HTTPS://example.com", false, true}));

INSTANTIATE_TEST_SUITE_P(
    Hostile, Navigation,
    ::testing::Values(NavigationCase{"pwise://app.evil.example/", false, false},
                      NavigationCase{"pwise://app:8080/", false, false},
                      NavigationCase{"pwise://app@evil/", false, false},
                      NavigationCase{"pwise://evil\\@app/", false, false},
                      NavigationCase{"pwise:app/", false, false},
                      NavigationCase{"javascript:alert(1)", false, false},
                      NavigationCase{"file:///etc/passwd", false, false},
                      NavigationCase{"data:text/html,<script>1</script>", false, false},
                      NavigationCase{"about:blank", false, false},
                      NavigationCase{"https://user@example.com/", false, false},
                      NavigationCase{"ftp://example.com/", false, false},
                      NavigationCase{"", false, false}));

TEST(Navigation, ADevelopmentBuildMayAlsoShowTheDevServer) {
  // origin_of drops the path and keeps the port, so pages on 5177 are allowed while 5178 on the
  // same host is not.
  const NavigationPolicy policy{{"pwise://app", origin_of("http://localhost:5177/")}};
  EXPECT_TRUE(policy.may_navigate("http://localhost:5177/listings"));
  EXPECT_FALSE(policy.may_navigate("http://localhost:5178/"));
}

}  // namespace
}  // namespace parcelwise
