#include "rules/history.h"

#include "records/listing.h"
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
  for_each_caller_member([&](const auto& member) {
    if (before.*member.field != after.*member.field) names += (names.empty() ? "" : ", ") + std::string(member.wire);
  });
  return names;
}

}  // namespace pw
