// The failures that reach the caller as {"message": ...} with a status;
// error_response() in http/api.h renders them.
#pragma once

#include <stdexcept>
#include <string>

namespace pw {

class RequestError : public std::runtime_error {
 public:
  RequestError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

inline RequestError bad_request(const std::string& message) { return {400, message}; }
inline RequestError not_found(const std::string& message) { return {404, message}; }
inline RequestError conflict(const std::string& message) { return {409, message}; }

}  // namespace pw
