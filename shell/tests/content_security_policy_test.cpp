/*
 * Checks the text of the content security policy at two stages: the configured policy built from a
 * service origin, and the page header made by merging hash sources into a policy. One test
 * compares both texts in full, and a table of merge cases covers the header's edge cases. The
 * image cases judge the effect instead: directive_sources picks out the img-src sources and
 * admits_image matches a URL against them.
 */
#include "core/content_security_policy.h"

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace parcelwise {
namespace {

constexpr std::string_view hash = "'sha256-kE+JGHxi6iYpz71kRAqBWRlAkjt7PQ6nfoYj5Y0wlYA='";

// The empty third argument means no style hashes, so the header differs from the configured text
// only by the hash after 'self' in script-src.
TEST(ContentSecurityPolicy, PageHeaderIsTheConfiguredPolicyWithTheScriptHash) {
  const std::array scripts{hash};
  const std::string configured = configured_content_security_policy("https://listings.example.com");
  EXPECT_EQ(configured,
            "default-src 'self'; connect-src 'self' https://listings.example.com; "
            "img-src 'self' data: https: https://listings.example.com; style-src 'self' 'unsafe-inline'; "
            "script-src 'self'");
  EXPECT_EQ(content_security_policy_header(configured, scripts, {}),
            "default-src 'self'; connect-src 'self' https://listings.example.com; "
            "img-src 'self' data: https: https://listings.example.com; style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'sha256-kE+JGHxi6iYpz71kRAqBWRlAkjt7PQ6nfoYj5Y0wlYA='");
}

// The sources of one directive, as a page's loader reads them.
std::vector<std::string> directive_sources(std::string_view policy, std::string_view name) {
  std::vector<std::string> sources;
  bool in_directive = false;
  std::string word;
  // Until a word equals the wanted name, finished words are only compared with it; after that they
  // are collected as sources. Empty words, such as the one between a semicolon and the space after
  // it, are passed over.
  const auto take = [&] {
    if (word.empty()) return;
    if (sources.empty() && !in_directive) {
      in_directive = word == name;
    } else if (in_directive) {
      sources.push_back(word);
    }
    word.clear();
  };
  for (const char c : policy) {
    if (c == ' ') {
      take();
    } else if (c == ';') {
      take();
      // The first directive of that name ends the search: asked for img-src, "img-src 'self'
      // data:; style-src 'self'" gives 'self' and data: and nothing from style-src.
      if (in_directive) return sources;
      sources.clear();
    } else {
      word += c;
    }
  }
  // A policy may end without a semicolon or space, which leaves its last word still to be taken.
  take();
  return in_directive ? sources : std::vector<std::string>{};
}

// Whether an image at `url` may load under `policy`: only the scheme and
// exact-origin sources that the configured policy uses are understood.
bool admits_image(std::string_view policy, std::string_view url) {
  // A scheme source such as https: admits a URL that begins with it. For an origin, the added
  // slash marks the end of the port, so a source with port 8787 does not match a URL with port
  // 87870. Without an img-src directive nothing is admitted, as default-src is not consulted.
  for (const std::string& source : directive_sources(policy, "img-src")) {
    if (source.ends_with(':') && url.starts_with(source)) return true;
    if (!source.ends_with(':') && url.starts_with(source + "/")) return true;
  }
  return false;
}

struct ImageCase {
  const char* name;
  const char* service_origin;
  const char* url;
  bool admitted;
};

// GoogleTest calls this to print a case in its messages, which then show the name rather than raw
// bytes.
void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }

class PolicyImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(PolicyImages, AdmitsImagesOnlyFromTheAppTheServiceAndHttps) {
  const ImageCase& c = GetParam();
  EXPECT_EQ(admits_image(configured_content_security_policy(c.service_origin), c.url), c.admitted);
}

// Each name becomes part of a test's name, so it must be unique within the list and free of spaces
// and punctuation other than underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolicyImages,
    ::testing::Values(
        ImageCase{"the_local_services_photos", "http://127.0.0.1:8787", "http://127.0.0.1:8787/pwise/photos/ab12?size=thumb",
                  true},
        ImageCase{"an_https_address", "http://127.0.0.1:8787", "https://images.example.com/shoe.jpg", true},
        ImageCase{"an_inline_image", "http://127.0.0.1:8787", "data:image/png;base64,iVBORw0KGgo=", true},
        ImageCase{"another_http_host", "http://127.0.0.1:8787", "http://images.example.com/shoe.jpg", false},
        ImageCase{"another_port_of_the_services_host", "http://127.0.0.1:8787", "http://127.0.0.1:9999/pwise/photos/ab12",
                  false},
        ImageCase{"a_host_that_begins_like_the_service", "http://127.0.0.1:8787",
                  "http://127.0.0.1:87870/pwise/photos/ab12", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct MergeCase {
  const char* name;
  const char* configured;
  bool with_script_hash;
  bool with_style_hash;
  const char* header;
};

void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

class PolicyMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(PolicyMerge, MergesHashSources) {
  const MergeCase& c = GetParam();
  // The spans handed to the merge point into this array, so it has to outlive the call.
  const std::array one_hash{hash};
  const std::span<const std::string_view> none;
  EXPECT_EQ(content_security_policy_header(c.configured, c.with_script_hash ? one_hash : none,
                                           c.with_style_hash ? one_hash : none),
            c.header);
}

// A script-src directive takes the place of default-src for scripts, so one created for a hash
// needs 'self' as well, or the app's own script files would be refused. In the last case the
// doubled and trailing semicolons leave no empty directive behind, and the double space after
// img-src shrinks to one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolicyMerge,
    ::testing::Values(
        MergeCase{"no_hashes_leave_the_policy_as_it_is", "default-src 'self'; script-src 'self'", false,
                  false, "default-src 'self'; script-src 'self'"},
        MergeCase{"missing_script_src_is_created_with_self", "default-src 'self'", true, false,
                  "default-src 'self'; script-src 'self' 'sha256-kE+JGHxi6iYpz71kRAqBWRlAkjt7PQ6nfoYj5Y0wlYA='"},
        MergeCase{"self_is_added_when_absent", "script-src https://cdn.example.com", true, false,
                  "script-src https://cdn.example.com 'self' "
                  "'sha256-kE+JGHxi6iYpz71kRAqBWRlAkjt7PQ6nfoYj5Y0wlYA='"},
        MergeCase{"style_hashes_go_to_style_src", "style-src 'self' 'unsafe-inline'", false, true,
                  "style-src 'self' 'unsafe-inline' 'sha256-kE+JGHxi6iYpz71kRAqBWRlAkjt7PQ6nfoYj5Y0wlYA='"},
        MergeCase{"pieces_are_trimmed_and_empty_ones_dropped", "  default-src 'self' ;; img-src  data: ;", false,
                  false, "default-src 'self'; img-src data:"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace parcelwise
