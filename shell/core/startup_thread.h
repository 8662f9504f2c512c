#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace parcelwise {

constexpr std::size_t startup_stack_size = 8 * 1024 * 1024;

// The thread could not be started; what() holds the system's reason.
class ThreadCreationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs `task` on a new thread with the given stack size and name, waits for
// it and hands back what the task threw, if anything. Throws
// ThreadCreationError when the thread cannot be created.
std::exception_ptr run_on_thread(const std::string& name, std::size_t stack_size,
                                 const std::function<void()>& task);

}  // namespace parcelwise
