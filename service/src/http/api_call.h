// What a handler of the API is given: the path's captures, the query and
// the body of one request (api.cpp and sync_api.cpp).
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "http/api.h"
#include "records/errors.h"

namespace pw {

struct Api::Call {
  std::map<std::string, std::string, std::less<>> params;  // path captures
  std::map<std::string, std::string, std::less<>> query;
  const std::string* body = nullptr;
  const ApiRequest* request = nullptr;

  const std::string& param(std::string_view name) const { return params.find(name)->second; }
  const std::string* query_value(std::string_view name) const {
    auto found = query.find(name);
    return found == query.end() ? nullptr : &found->second;
  }

  Json json_body() const {
    if (body->empty()) throw bad_request("A JSON body is required");
    try {
      return Json::parse(*body);
    } catch (const Json::out_of_range&) {
      // 1e309 is valid JSON text, but no double holds it.
      throw bad_request("A number in the request body is too large");
    } catch (const Json::exception&) {
      throw bad_request("The request body is not valid JSON");
    }
  }
};

// An answer with its status and JSON body.
inline ApiResponse answer(int status, Json body) {
  ApiResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

// Refuses a body that is no object or names a member not in `names`.
inline void only_members(const Json& body, std::initializer_list<std::string_view> names) {
  if (!body.is_object()) throw bad_request("The request body must be a JSON object");
  for (const auto& [name, value] : body.items()) {
    bool known = false;
    for (auto n : names) known = known || n == name;
    if (!known) throw bad_request("Unknown member: " + name);
  }
}

}  // namespace pw
