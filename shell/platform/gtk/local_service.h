#pragma once

#include <gio/gio.h>

#include <memory>
#include <string_view>

#include "core/local_service.h"
#include "glib_ptr.h"

namespace parcelwise::platform {

// The listing service this process started, if any. The shell starts one
// only when the build's service origin is on this machine and nothing
// answers there; a service that was already running is used and left alone.
class LocalService {
 public:
  // Starts the service when it should, and waits briefly until it listens so
  // that the first page finds it. Returns null when nothing was started; the
  // page then talks to whatever answers (or shows its sample data), and the
  // developer log says why.
  static std::unique_ptr<LocalService> start_if_needed(std::string_view service_origin);

  // Stops the service: SIGTERM, then a bounded wait until it has ended or at
  // least closed its port; SIGKILL only for one that does neither.
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

 private:
  LocalService(GObjectPtr<GSubprocess> process, LocalServiceEndpoint endpoint)
      : process_(std::move(process)), endpoint_(std::move(endpoint)) {}
  GObjectPtr<GSubprocess> process_;
  LocalServiceEndpoint endpoint_;
};

}  // namespace parcelwise::platform
