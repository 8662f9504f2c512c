#include "startup_thread.h"

#include <pthread.h>

#include <cstring>

namespace parcelwise {
namespace {

struct ThreadJob {
  const std::function<void()>* task;
  std::exception_ptr failure;
};

void* thread_main(void* argument) {
  auto* job = static_cast<ThreadJob*>(argument);
  try {
    (*job->task)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

[[noreturn]] void fail(const char* step, int error) {
  throw ThreadCreationError(std::string(step) + ": " + std::strerror(error));
}

}  // namespace

std::exception_ptr run_on_thread(const std::string& name, std::size_t stack_size,
                                 const std::function<void()>& task) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) fail("pthread_attr_init", error);
  struct AttributesGuard {
    pthread_attr_t* attributes;
    ~AttributesGuard() { pthread_attr_destroy(attributes); }
  } guard{&attributes};
  if (int error = pthread_attr_setstacksize(&attributes, stack_size)) {
    fail("pthread_attr_setstacksize", error);
  }

  ThreadJob job{&task, nullptr};
  pthread_t thread;
  if (int error = pthread_create(&thread, &attributes, &thread_main, &job)) {
    fail("pthread_create", error);
  }
  // Thread names are limited to 15 bytes; a longer one only loses its name.
  pthread_setname_np(thread, name.substr(0, 15).c_str());
  pthread_join(thread, nullptr);
  return job.failure;
}

}  // namespace parcelwise
