#include "startup_thread.h"

#include <pthread.h>

#include <cstring>

namespace parcelwise {
namespace {

struct ThreadJob {
  std::string name;
  const std::function<void()>* task;
  std::exception_ptr failure;
};

void* thread_main(void* argument) {
  auto* job = static_cast<ThreadJob*>(argument);
  // Named by the thread itself before its task starts: named by the creator
  // after pthread_create, the task could already be running under the
  // process's name.
  pthread_setname_np(pthread_self(), job->name.c_str());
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

  // Thread names are limited to 15 bytes; a longer one only loses its name.
  ThreadJob job{name.substr(0, 15), &task, nullptr};
  pthread_t thread;
  if (int error = pthread_create(&thread, &attributes, &thread_main, &job)) {
    fail("pthread_create", error);
  }
  pthread_join(thread, nullptr);
  return job.failure;
}

}  // namespace parcelwise
