// OAuth (the consent page, its accept page and the token endpoint), the
// Commerce Identity user and the Sell Account business policies.

#include <sstream>

#include "ebay_simulator_impl.h"
#include "marketplaces/ebay/ebay_scopes.h"

namespace pw::testing::ebay {
namespace {

// The token endpoint's refusals are OAuth's, not eBay's errors body.
struct OAuthRefusal {
  int status;
  std::string error;
  std::string description;
};

Answer oauthAnswer(const OAuthRefusal& refusal) {
  return Answer::json(refusal.status, {{"error", refusal.error}, {"error_description", refusal.description}});
}

std::string describedError(const char* key) {
  return Documents::get().oauth().at("token").at("errors").at(key).at("error_description").get<std::string>();
}

OAuthRefusal invalidRequest() { return {400, "invalid_request", describedError("invalid_request")}; }
OAuthRefusal invalidClient() { return {401, "invalid_client", describedError("invalid_client")}; }
OAuthRefusal invalidCode() { return {400, "invalid_grant", describedError("invalid_grant (code)")}; }
OAuthRefusal invalidRefresh() { return {400, "invalid_grant", describedError("invalid_grant (refresh)")}; }
OAuthRefusal invalidScope() { return {400, "invalid_scope", describedError("invalid_scope")}; }

std::set<std::string> scopeSet(const std::string& text) {
  std::set<std::string> out;
  std::istringstream words(text);
  for (std::string scope; words >> scope;) out.insert(scope);
  return out;
}

std::string errorPage(const std::string& reason) {
  return "<!doctype html><html><head><title>eBay: Authorization error</title></head><body>"
         "<h1>We couldn't process this request</h1><p>" +
         htmlEscape(reason) + "</p></body></html>";
}

std::string form(const httplib::Params& params, const std::string& name) {
  const auto found = params.find(name);
  return found == params.end() ? std::string{} : found->second;
}

// The scopes an application token may carry: those of the public APIs, not
// a seller's.
bool applicationScope(const std::string& scope) {
  return scope == pw::marketplaces::ebay::kScopeBase;
}

}  // namespace

std::string Impl::newAuthorizationCode(const AccountState& account, const std::set<std::string>& scopes,
                                       const std::string& redirectUri) {
  // eBay's codes carry '^', '#', '+', '/' and end in '=' padding (49 bytes
  // make two): a caller that does not encode and decode them exactly loses
  // the code.
  auto code = "v^1.1#i^1#f^0#r^1#I^3#p^3#t^" + randomText(49);
  codes[code] = {account.keys.username, scopes, redirectUri, Clock::now() + options.authorizationCodeLifetime};
  return code;
}

Answer Impl::authorize(Call& call) {
  const auto& q = call.request;
  for (const auto* name : {"client_id", "redirect_uri", "response_type", "scope"}) {
    if (!q.has_param(name) || q.get_param_value(name).empty()) {
      return Answer::html(400, errorPage(std::string("The request is missing ") + name + "."));
    }
  }
  const auto* account = accountByClientId(q.get_param_value("client_id"));
  if (!account) return Answer::html(400, errorPage("The client_id is not that of an application eBay knows."));
  if (q.get_param_value("redirect_uri") != account->keys.ruName) {
    return Answer::html(400, errorPage("The redirect_uri is not a RuName of this application."));
  }
  if (q.get_param_value("response_type") != "code") {
    return Answer::html(400, errorPage("The response_type must be code."));
  }
  const auto scopes = scopeSet(q.get_param_value("scope"));
  for (const auto& scope : scopes) {
    if (!Documents::get().knownScope(scope)) {
      return Answer::html(400, errorPage("The scope " + scope + " is not one eBay grants."));
    }
  }
  const auto code = newAuthorizationCode(*account, scopes, account->keys.ruName);
  std::string location = baseUrl + "/consent/accepted?";
  if (q.has_param("state")) location += "state=" + httplib::detail::encode_query_param(q.get_param_value("state")) + "&";
  location += "code=" + httplib::detail::encode_query_param(code) +
              "&expires_in=" + std::to_string(options.authorizationCodeLifetime.count());
  auto answer = Answer::none(302);
  answer.headers.push_back({"Location", location});
  return answer;
}

Answer Impl::consentAccepted(Call&) {
  return Answer::html(200,
                      "<!doctype html><html><head><title>Authorization successfully completed</title></head><body>"
                      "<h1>Authorization successfully completed</h1>"
                      "<p>You have granted the application access to your eBay account. You can close this window.</p>"
                      "</body></html>");
}

Answer Impl::token(Call& call) {
  const auto& request = call.request;
  const auto contentType = request.get_header_value("Content-Type");
  if (contentType.rfind("application/x-www-form-urlencoded", 0) != 0) return oauthAnswer(invalidRequest());

  const auto authorization = request.get_header_value("Authorization");
  if (authorization.rfind("Basic ", 0) != 0) return oauthAnswer(invalidClient());
  const auto credentials = base64Decode(authorization.substr(6));
  if (!credentials || credentials->find(':') == std::string::npos) return oauthAnswer(invalidClient());
  const auto clientId = credentials->substr(0, credentials->find(':'));
  const auto clientSecret = credentials->substr(credentials->find(':') + 1);
  const auto* account = accountByClientId(clientId);
  if (!account || account->keys.clientSecret != clientSecret) return oauthAnswer(invalidClient());

  httplib::Params params;
  httplib::detail::parse_query_text(request.body, params);
  const auto grantType = form(params, "grant_type");
  if (grantType.empty()) return oauthAnswer(invalidRequest());

  auto issueAccess = [&](const std::set<std::string>& scopes, bool user) {
    auto token = "v^1.1#i^1#p^3#I^3#r^" + std::string(user ? "1" : "0") + "#f^0#t^" + randomText(96);
    accessTokens[token] = {account->keys.username, scopes, Clock::now() + accessTokenLifetime, user};
    return token;
  };

  if (grantType == "authorization_code") {
    const auto code = form(params, "code");
    const auto redirectUri = form(params, "redirect_uri");
    if (code.empty() || redirectUri.empty()) return oauthAnswer(invalidRequest());
    const auto found = codes.find(code);
    if (found == codes.end() || found->second.account != account->keys.username ||
        Clock::now() >= found->second.expiresAt || redirectUri != found->second.redirectUri) {
      return oauthAnswer(invalidCode());
    }
    const auto scopes = found->second.scopes;
    // A code is good for one exchange.
    codes.erase(found);
    const auto access = issueAccess(scopes, true);
    const auto refresh = "v^1.1#i^1#r^1#I^3#p^3#f^0#t^" + randomText(64);
    refreshTokens[refresh] = {account->keys.username, scopes, Clock::now() + options.refreshTokenLifetime};
    return Answer::json(200, {{"access_token", access},
                              {"expires_in", accessTokenLifetime.count()},
                              {"refresh_token", refresh},
                              {"refresh_token_expires_in", options.refreshTokenLifetime.count()},
                              {"token_type", "User Access Token"}});
  }
  if (grantType == "refresh_token") {
    const auto refresh = form(params, "refresh_token");
    if (refresh.empty()) return oauthAnswer(invalidRequest());
    const auto found = refreshTokens.find(refresh);
    if (refusingRefreshes || found == refreshTokens.end() || found->second.account != account->keys.username ||
        Clock::now() >= found->second.expiresAt) {
      return oauthAnswer(invalidRefresh());
    }
    auto scopes = found->second.scopes;
    if (params.count("scope")) {
      const auto asked = scopeSet(form(params, "scope"));
      for (const auto& scope : asked) {
        if (scopes.count(scope) == 0) return oauthAnswer(invalidScope());
      }
      if (!asked.empty()) scopes = asked;
    }
    return Answer::json(200, {{"access_token", issueAccess(scopes, true)},
                              {"expires_in", accessTokenLifetime.count()},
                              {"token_type", "User Access Token"}});
  }
  if (grantType == "client_credentials") {
    const auto scopes = scopeSet(form(params, "scope"));
    if (scopes.empty()) return oauthAnswer(invalidRequest());
    for (const auto& scope : scopes) {
      if (!applicationScope(scope)) return oauthAnswer(invalidScope());
    }
    return Answer::json(200, {{"access_token", issueAccess(scopes, false)},
                              {"expires_in", accessTokenLifetime.count()},
                              {"token_type", "Application Access Token"}});
  }
  return oauthAnswer({400, "unsupported_grant_type", describedError("unsupported_grant_type")});
}

Answer Impl::getUser(Call& call) {
  const auto& keys = accountOf(call).keys;
  return Answer::json(200, {{"userId", keys.userId},
                            {"username", keys.username},
                            {"accountType", "INDIVIDUAL"},
                            {"registrationMarketplaceId", "EBAY_US"},
                            {"status", "CONFIRMED"}});
}

Answer Impl::getPolicies(Call& call) {
  const auto& operationId = call.operation->operationId;
  const auto& request = call.request;
  if (!request.has_param("marketplace_id") || request.get_param_value("marketplace_id").empty()) {
    refuse(400, operationId, 20401, {{"fieldName", "marketplace_id"}}, {{"fieldName", "marketplace_id"}});
  }
  const auto marketplace = request.get_param_value("marketplace_id");
  if (!Documents::get().inEnum("MarketplaceEnum", marketplace)) {
    refuse(400, operationId, 20403, {{"fieldName", "marketplace_id"}}, {{"fieldName", "marketplace_id"}});
  }
  const auto& keys = accountOf(call).keys;
  const std::vector<EbayPolicy>* policies = nullptr;
  std::string member;
  std::string idMember;
  if (operationId == "getFulfillmentPolicies") {
    policies = &keys.fulfillmentPolicies;
    member = "fulfillmentPolicies";
    idMember = "fulfillmentPolicyId";
  } else if (operationId == "getPaymentPolicies") {
    policies = &keys.paymentPolicies;
    member = "paymentPolicies";
    idMember = "paymentPolicyId";
  } else {
    policies = &keys.returnPolicies;
    member = "returnPolicies";
    idMember = "returnPolicyId";
  }
  Json list = Json::array();
  // The simulated sellers keep their policies on EBAY_US only.
  if (marketplace == "EBAY_US") {
    for (const auto& policy : *policies) {
      list.push_back({{idMember, policy.id},
                      {"name", policy.name},
                      {"marketplaceId", marketplace},
                      {"categoryTypes", Json::array({{{"name", "ALL_EXCLUDING_MOTORS_VEHICLES"}, {"default", true}}})}});
    }
  }
  return Answer::json(200, {{"total", list.size()}, {member, list}});
}

}  // namespace pw::testing::ebay
