#include "rules/history.h"

#include "rules/money.h"

namespace pw {

std::string price_change_detail(double from, double to, const std::optional<std::string>& reason) {
  std::string detail = money_text(from) + " to " + money_text(to);
  if (reason) detail += ": " + *reason;
  return detail;
}

std::string ended_by_sync_detail(const Listing& sold) { return "sold as listing " + id_text(sold.id); }

std::string cross_listed_detail(const std::vector<Marketplace>& targets) {
  std::string detail;
  for (auto target : targets) detail += (detail.empty() ? "" : ", ") + std::string(code(target));
  return detail;
}

std::string cross_listed_from_detail(const Listing& source) { return "cross-listed from " + id_text(source.id); }

std::string changed_members(const Listing& before, const Listing& after) {
  std::string names;
  const auto note = [&](bool differs, const char* name) {
    if (differs) names += (names.empty() ? "" : ", ") + std::string(name);
  };
  note(before.pwid != after.pwid, "pwid");
  note(before.internal_pallet_id != after.internal_pallet_id, "internalPalletId");
  note(before.marketplace != after.marketplace, "marketplace");
  note(before.title != after.title, "title");
  note(before.description != after.description, "description");
  note(before.price != after.price, "price");
  note(before.original_price != after.original_price, "originalPrice");
  note(before.condition != after.condition, "condition");
  note(before.format != after.format, "format");
  note(before.views != after.views, "views");
  note(before.watchers != after.watchers, "watchers");
  note(before.photo_urls != after.photo_urls, "photoUrls");
  note(before.external_url != after.external_url, "externalUrl");
  return names;
}

}  // namespace pw
