/*
 * Checks how a Content-Security-Policy header is put together in two steps. The configured policy
 * is first built from the service origin, then hash sources for scripts and styles are merged into
 * its directives. One test follows both steps for a typical origin, and the table gives the merge
 * hand-written policies to pin down its edge cases. Comparisons are on the exact text, so
 * directive order and spacing matter.
 */
#include "core/content_security_policy.h"

#include <gtest/gtest.h>

#include <ostream>

#include <array>
#include <string_view>

namespace parcelwise {
namespace {

// The single quotes are part of the value, since the policy syntax requires them around a hash
// source.
constexpr std::string_view hash = "'sha256-kE+JGHxi6iYpz71kRAqBWRlAkjt7PQ6nfoYj5Y0wlYA='";

TEST(ContentSecurityPolicy, PageHeaderIsTheConfiguredPolicyWithTheScriptHash) {
  const std::array scripts{hash};
  const std::string configured = configured_content_security_policy("https://listings.example.com");
  EXPECT_EQ(configured,
            "default-src 'self'; connect-src 'self' https://listings.example.com; "
            "img-src 'self' data: https:; style-src 'self' 'unsafe-inline'; script-src 'self'");
  // Only script-src grows; the empty third argument means no style hashes, so style-src keeps its
  // text.
  EXPECT_EQ(content_security_policy_header(configured, scripts, {}),
            "default-src 'self'; connect-src 'self' https://listings.example.com; "
            "img-src 'self' data: https:; style-src 'self' 'unsafe-inline'; "
            "script-src 'self' 'sha256-kE+JGHxi6iYpz71kRAqBWRlAkjt7PQ6nfoYj5Y0wlYA='");
}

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
  const std::array one_hash{hash};
  const std::span<const std::string_view> none;
  // Both branches become a span, because the array converts to one but not the other way round.
  // The span only points at one_hash, so that array has to outlive the call.
  EXPECT_EQ(content_security_policy_header(c.configured, c.with_script_hash ? one_hash : none,
                                           c.with_style_hash ? one_hash : none),
            c.header);
}

// A created script-src starts with 'self' because it replaces default-src for scripts, and a hash
// alone would shut out the page's own script files. Tidying happens even without hashes: the last
// case loses its doubled space, empty pieces and final semicolon.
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
