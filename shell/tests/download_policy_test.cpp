/*
 * Checks the two decisions behind saving a file from the page. choose_download looks at the
 * address, the suggested name and the app's origin, and answers whether to ask for a place or to
 * refuse. csv_save_name reduces a suggestion to a bare file name for the dialog, or to an empty
 * string when nothing usable is left. The tables cover the first, the last test the second.
 */
#include "core/download_policy.h"

#include <gtest/gtest.h>

#include <ostream>

namespace parcelwise {
namespace {

// Scheme and host with no trailing slash; the slash and the id that follow it in a blob address
// are part of what is checked.
constexpr const char* app_origin = "pwise://app";
constexpr const char* export_uri = "blob:pwise://app/5d0c8b0e-7f43-4a4e-9a57-0e4cf2b1c7aa";

struct DownloadCase {
  const char* uri;
  const char* suggested_name;
  DownloadChoice choice;
};

void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.uri << " as \"" << c.suggested_name << '"'; }

class Download : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(Download, OnlyTheAppPagesOwnCsvIsOfferedForSaving) {
  EXPECT_EQ(choose_download(GetParam().uri, GetParam().suggested_name, app_origin), GetParam().choice);
}

constexpr auto ask = DownloadChoice::ask_where_to_save;
constexpr auto refuse = DownloadChoice::refuse;

// Letter case is ignored in the address and in the extension, names outside ASCII are accepted,
// and the id need not be a full UUID.
INSTANTIATE_TEST_SUITE_P(
    PageMadeExports, Download,
    ::testing::Values(DownloadCase{export_uri, "listings-2026-12-15.csv", ask},
                      DownloadCase{"BLOB:PWISE://APP/5d0c8b0e", "LISTINGS.CSV", ask},
                      DownloadCase{export_uri, "Grüße listings.csv", ask}));

INSTANTIATE_TEST_SUITE_P(
    NotAnExport, Download,
    ::testing::Values(DownloadCase{export_uri, "listings.exe", refuse}, DownloadCase{export_uri, "", refuse},
                      DownloadCase{export_uri, ".csv", refuse}, DownloadCase{export_uri, "listings.csv.sh", refuse},
                      DownloadCase{"pwise://app/listings.csv", "listings.csv", refuse},
                      DownloadCase{"https://example.com/listings.csv", "listings.csv", refuse},
                      DownloadCase{"blob:https://example.com/5d0c8b0e", "listings.csv", refuse},
                      DownloadCase{"blob:null/5d0c8b0e", "listings.csv", refuse},
                      DownloadCase{"data:text/csv,a,b", "listings.csv", refuse}));

INSTANTIATE_TEST_SUITE_P(
    Hostile, Download,
    ::testing::Values(DownloadCase{"blob:pwise://app.evil.example/5d0c8b0e", "listings.csv", refuse},
                      DownloadCase{"blob:pwise://app@evil/5d0c8b0e", "listings.csv", refuse},
                      DownloadCase{"blob:pwise://app:8080/5d0c8b0e", "listings.csv", refuse},
                      DownloadCase{"blob:pwise://app", "listings.csv", refuse},
                      DownloadCase{"blob:pwise://app/", "listings.csv", refuse},
                      DownloadCase{"xblob:pwise://app/5d0c8b0e", "listings.csv", refuse},
                      DownloadCase{export_uri, ".hidden.csv", refuse},
                      DownloadCase{export_uri, "line\nbreak.csv", refuse}));

// Both kinds of slash separate folders, so the Windows path yields listings.csv too.
TEST(Download, TheSaveDialogOffersOnlyTheFileNameNeverAFolder) {
  struct {
    const char* suggested;
    const char* offered;
  } const cases[] = {
      {"listings.csv", "listings.csv"},
      {"../../.config/autostart/listings.csv", "listings.csv"},
      {"/etc/cron.d/listings.csv", "listings.csv"},
      {"C:\\Users\\x\\listings.csv", "listings.csv"},
      {"..", ""},
      {"folder/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_save_name(c.suggested), c.offered) << c.suggested;
  // The limit is 255 bytes including the extension: 252 + 4 = 256 gives an empty name rather than
  // a shortened one, and 251 + 4 = 255 passes.
  EXPECT_EQ(csv_save_name(std::string(252, 'a') + ".csv"), "");
  EXPECT_EQ(csv_save_name(std::string(251, 'a') + ".csv").size(), 255u);
}

}  // namespace
}  // namespace parcelwise
