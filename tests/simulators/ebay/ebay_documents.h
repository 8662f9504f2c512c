#pragma once
// What the simulator knows of eBay's published documents: the operations of
// each OpenAPI document it serves (method, path, required headers and query
// parameters, scopes, documented error ids), the request schemas of the
// Inventory API, the enumerations those schemas name and the OAuth guide's
// rules. The data are the excerpts in documents/, compiled in, so that a rule
// here can be traced to the document it comes from.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace pw::testing::ebay {

struct DocumentedError {
  int id = 0;
  std::string domain;
  std::string category;
  std::string message;  // with its {placeholders}
};

struct Operation {
  std::string document;  // e.g. "sell_inventory_v1_oas3.json"
  std::string operationId;
  std::string method;
  std::string path;  // the full path: basePath + the document's path
  std::vector<std::string> requiredHeaders;
  std::vector<std::string> requiredQuery;
  std::vector<std::string> optionalQuery;
  bool bodyRequired = false;
  std::vector<std::string> bodyContentTypes;
  std::string bodySchema;
  std::vector<std::string> scopes;  // any one of them grants the call
  std::map<int, DocumentedError> errors;  // by id, whatever the status
};

struct RouteMatch {
  const Operation* operation = nullptr;
  std::map<std::string, std::string> pathParameters;
  bool otherMethodsOnly = false;  // the path exists, not with this method
};

class Documents {
 public:
  static const Documents& get();

  RouteMatch match(const std::string& method, const std::string& path) const;
  const Operation& operation(const std::string& operationId) const;

  // The error as `operationId` documents it, else as its document lists it
  // for another operation of the same API. Throws std::logic_error for an id
  // the document does not have: the simulator answers no made-up ids.
  DocumentedError error(const std::string& operationId, int errorId) const;
  // The gateway's own errors (authorization, rate limits, unreadable bodies).
  nlohmann::json commonError(int errorId) const;  // {status, domain, category, message, longMessage}

  bool inEnum(const std::string& enumName, const std::string& value) const;
  bool knowsEnum(const std::string& enumName) const;

  const nlohmann::json& oauth() const;
  bool knownScope(const std::string& scope) const;

  // The first member of `body` whose JSON type or enumeration value does not
  // fit the Inventory API's schema `schemaName` ("product.aspects",
  // "requests[0].offers[0].price.currency"); nullopt when all fit. Members
  // the schema does not name are not looked at.
  std::optional<std::string> firstUnfitMember(const nlohmann::json& body, const std::string& schemaName) const;

 private:
  Documents();
  std::optional<std::string> unfit(const nlohmann::json& value, const nlohmann::json& property,
                                   const std::string& where) const;
  std::optional<std::string> unfitObject(const nlohmann::json& body, const std::string& schemaName,
                                         const std::string& where) const;

  std::vector<Operation> operations_;
  std::map<std::string, std::map<int, DocumentedError>> documentErrors_;  // by document
  nlohmann::json inventorySchemas_;
  std::map<std::string, std::vector<std::string>> enums_;
  nlohmann::json commonErrors_;
  nlohmann::json oauth_;
};

// Fills a documented message's {placeholders}; those left unfilled go, with
// the space before them.
std::string fillMessage(const std::string& text, const std::map<std::string, std::string>& values);

}  // namespace pw::testing::ebay
