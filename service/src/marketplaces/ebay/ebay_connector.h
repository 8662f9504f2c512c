// The eBay connector: the seller's own application keys (client ID, client
// secret, RuName) with OAuth's authorization code grant, and eBay's Sell
// Inventory, Account, Fulfillment, Commerce Media, Taxonomy and Identity
// REST APIs. What it must keep between calls (tokens, the account's
// business policies, its inventory location, the category tree) lives in
// the Connection it is handed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "sync/connector.h"

namespace pw::marketplaces::ebay {

// `endpoint`: a base address (scheme, host, port) that replaces every eBay
// host, the paths staying the same (the tests' simulator); without it,
// eBay's own hosts for the connection's environment. Throws
// std::invalid_argument for an endpoint check_marketplace_endpoint refuses.
std::unique_ptr<sync::Connector> make_ebay_connector(std::optional<std::string> endpoint);

}  // namespace pw::marketplaces::ebay

namespace pw::marketplaces {
using ebay::make_ebay_connector;
}
