// eBay names each permission an application asks for by a URI under one
// root ("https://api.ebay.com/oauth/api_scope/sell.inventory"). The URIs are
// names, never addresses anything is fetched from; the connector asks for
// them, and the tests' simulator knows them, from this one place.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pw::marketplaces::ebay {

inline constexpr std::string_view kScopeRoot = "https://api.ebay.com/oauth";
// The base scope; the others are "<base>/sell.inventory" and so on.
inline const std::string kScopeBase = std::string(kScopeRoot) + "/api_scope";
// What the connector asks a seller's consent for.
inline const std::array<std::string, 5> kScopes = {
    kScopeBase,
    kScopeBase + "/sell.inventory",
    kScopeBase + "/sell.account",
    kScopeBase + "/sell.fulfillment",
    kScopeBase + "/commerce.identity.readonly",
};

}  // namespace pw::marketplaces::ebay
