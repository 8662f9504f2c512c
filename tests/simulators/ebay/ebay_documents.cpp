#include "ebay_documents.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "ebay_document_texts.h"
#include "marketplaces/ebay/ebay_scopes.h"

namespace pw::testing::ebay {
namespace {

// The excerpts write eBay's scope names as "{oauth}/api_scope/...": the
// names' root is the connector's (marketplaces/ebay/ebay_scopes.h), so that
// no fixture spells a marketplace host.
std::string with_scope_root(std::string_view text) {
  std::string out(text);
  const std::string placeholder = "{oauth}";
  for (auto at = out.find(placeholder); at != std::string::npos; at = out.find(placeholder, at)) {
    out.replace(at, placeholder.size(), pw::marketplaces::ebay::kScopeRoot);
    at += pw::marketplaces::ebay::kScopeRoot.size();
  }
  return out;
}

nlohmann::json parseText(std::string_view name) {
  for (const auto& [file, text] : documentTexts()) {
    if (file == name) return nlohmann::json::parse(with_scope_root(text));
  }
  throw std::logic_error("the simulator was built without documents/" + std::string(name));
}

std::vector<std::string> strings(const nlohmann::json& array) {
  std::vector<std::string> out;
  if (array.is_array()) {
    for (const auto& item : array) out.push_back(item.get<std::string>());
  }
  return out;
}

std::vector<std::string> segments(const std::string& path) {
  std::vector<std::string> out;
  std::string current;
  for (std::size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      out.push_back(current);
      current.clear();
    } else {
      current += path[i];
    }
  }
  return out;
}

}  // namespace

std::string fillMessage(const std::string& text, const std::map<std::string, std::string>& values) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '{') {
      const auto close = text.find('}', i);
      if (close != std::string::npos) {
        const auto name = text.substr(i + 1, close - i - 1);
        const auto found = values.find(name);
        if (found != values.end()) {
          out += found->second;
        } else {
          while (!out.empty() && out.back() == ' ') out.pop_back();
        }
        i = close + 1;
        continue;
      }
    }
    out += text[i++];
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return out;
}

const Documents& Documents::get() {
  static const Documents documents;
  return documents;
}

Documents::Documents() {
  for (const auto& [file, text] : documentTexts()) {
    if (file.find(".excerpt.json") == std::string_view::npos) continue;
    const auto doc = nlohmann::json::parse(with_scope_root(text));
    const auto document = doc.at("document").get<std::string>();
    const auto basePath = doc.at("basePath").get<std::string>();
    auto& listed = documentErrors_[document];
    for (const auto& op : doc.at("operations")) {
      Operation operation;
      operation.document = document;
      operation.operationId = op.at("operationId").get<std::string>();
      operation.method = op.at("method").get<std::string>();
      operation.path = basePath + op.at("path").get<std::string>();
      operation.requiredHeaders = strings(op.value("requiredHeaders", nlohmann::json::array()));
      operation.requiredQuery = strings(op.value("requiredQuery", nlohmann::json::array()));
      operation.optionalQuery = strings(op.value("optionalQuery", nlohmann::json::array()));
      if (op.contains("body")) {
        operation.bodyRequired = op["body"].value("required", false);
        operation.bodyContentTypes = strings(op["body"].value("contentTypes", nlohmann::json::array()));
        operation.bodySchema = op["body"].value("schema", "");
      }
      operation.scopes = strings(op.value("scopes", nlohmann::json::array()));
      for (const auto& [status, errors] : op.at("responses").items()) {
        (void)status;
        for (const auto& [id, error] : errors.items()) {
          DocumentedError documented{std::stoi(id), error.value("domain", ""), error.value("category", ""),
                                     error.value("message", "")};
          operation.errors.emplace(documented.id, documented);
          listed.emplace(documented.id, documented);
        }
      }
      operations_.push_back(std::move(operation));
    }
    if (doc.contains("schemas")) inventorySchemas_ = doc["schemas"];
  }
  const auto enums = parseText("ebay_enums.json");
  for (const auto& [name, e] : enums.at("enums").items()) enums_[name] = strings(e.at("values"));
  commonErrors_ = enums.at("commonErrors");
  oauth_ = parseText("ebay_oauth.json");
}

RouteMatch Documents::match(const std::string& method, const std::string& path) const {
  RouteMatch result;
  const auto wanted = segments(path);
  for (const auto& operation : operations_) {
    const auto pattern = segments(operation.path);
    if (pattern.size() != wanted.size()) continue;
    std::map<std::string, std::string> parameters;
    bool fits = true;
    for (std::size_t i = 0; i < pattern.size() && fits; ++i) {
      const auto& p = pattern[i];
      if (p.size() > 2 && p.front() == '{' && p.back() == '}') {
        if (wanted[i].empty()) fits = false;
        parameters[p.substr(1, p.size() - 2)] = wanted[i];
      } else if (p != wanted[i]) {
        fits = false;
      }
    }
    if (!fits) continue;
    // A literal segment outranks a parameter: "/offer/{offerId}" must not
    // take "/offer" paths, which the segment count already rules out, and
    // no two documented paths of one method differ only there.
    if (operation.method == method) {
      result.operation = &operation;
      result.pathParameters = std::move(parameters);
      result.otherMethodsOnly = false;
      return result;
    }
    result.otherMethodsOnly = true;
  }
  return result;
}

const Operation& Documents::operation(const std::string& operationId) const {
  for (const auto& operation : operations_) {
    if (operation.operationId == operationId) return operation;
  }
  throw std::logic_error("no documented operation " + operationId);
}

DocumentedError Documents::error(const std::string& operationId, int errorId) const {
  const auto& op = operation(operationId);
  if (const auto found = op.errors.find(errorId); found != op.errors.end()) return found->second;
  const auto& listed = documentErrors_.at(op.document);
  if (const auto found = listed.find(errorId); found != listed.end()) return found->second;
  throw std::logic_error(op.document + " documents no error " + std::to_string(errorId));
}

nlohmann::json Documents::commonError(int errorId) const {
  const auto key = std::to_string(errorId);
  if (!commonErrors_.contains(key)) throw std::logic_error("no common error " + key);
  return commonErrors_.at(key);
}

bool Documents::inEnum(const std::string& enumName, const std::string& value) const {
  const auto found = enums_.find(enumName);
  if (found == enums_.end()) return true;
  return std::find(found->second.begin(), found->second.end(), value) != found->second.end();
}

bool Documents::knowsEnum(const std::string& enumName) const { return enums_.count(enumName) > 0; }

const nlohmann::json& Documents::oauth() const { return oauth_; }

bool Documents::knownScope(const std::string& scope) const {
  for (const auto& s : oauth_.at("scopes")) {
    if (s.get<std::string>() == scope) return true;
  }
  return false;
}

std::optional<std::string> Documents::firstUnfitMember(const nlohmann::json& body,
                                                        const std::string& schemaName) const {
  if (!body.is_object()) return std::string{};
  return unfitObject(body, schemaName, "");
}

std::optional<std::string> Documents::unfitObject(const nlohmann::json& body, const std::string& schemaName,
                                                  const std::string& where) const {
  const auto& properties = inventorySchemas_.at(schemaName).at("properties");
  for (const auto& [name, value] : body.items()) {
    if (!properties.contains(name)) continue;
    const auto path = where.empty() ? name : where + "." + name;
    // The document types Product.aspects as a string, but the API reads it as
    // an object of name -> array of values (its own samples send that, and a
    // string is refused as unreadable), so the simulator holds it to that.
    if (schemaName == "Product" && name == "aspects") {
      if (value.is_null()) continue;
      if (!value.is_object()) return path;
      for (const auto& [aspect, values] : value.items()) {
        (void)aspect;
        if (!values.is_array()) return path;
        for (const auto& v : values) {
          if (!v.is_string()) return path;
        }
      }
      continue;
    }
    if (auto bad = unfit(value, properties.at(name), path)) return bad;
  }
  return std::nullopt;
}

std::optional<std::string> Documents::unfit(const nlohmann::json& value, const nlohmann::json& property,
                                            const std::string& where) const {
  // A null reads as an absent member.
  if (value.is_null()) return std::nullopt;
  if (property.contains("ref")) {
    if (!value.is_object()) return where;
    return unfitObject(value, property["ref"].get<std::string>(), where);
  }
  const auto type = property.value("type", "");
  const auto enumName = property.value("enum", "");
  if (type == "string") {
    if (!value.is_string()) return where;
    if (!enumName.empty() && !inEnum(enumName, value.get<std::string>())) return where;
  } else if (type == "integer") {
    if (!value.is_number_integer()) return where;
  } else if (type == "number") {
    if (!value.is_number()) return where;
  } else if (type == "boolean") {
    if (!value.is_boolean()) return where;
  } else if (type == "object") {
    if (!value.is_object()) return where;
  } else if (type == "array") {
    if (!value.is_array()) return where;
    const auto& items = property.at("items");
    for (std::size_t i = 0; i < value.size(); ++i) {
      const auto itemWhere = where + "[" + std::to_string(i) + "]";
      if (items.contains("ref")) {
        if (!value[i].is_object()) return itemWhere;
        if (auto bad = unfitObject(value[i], items["ref"].get<std::string>(), itemWhere)) return bad;
      } else {
        nlohmann::json itemProperty = items;
        if (!enumName.empty()) itemProperty["enum"] = enumName;
        if (auto bad = unfit(value[i], itemProperty, itemWhere)) return bad;
      }
    }
  }
  return std::nullopt;
}

}  // namespace pw::testing::ebay
