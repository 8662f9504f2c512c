/*
 * Checks run_on_thread, which runs a task on a new thread with a given name and stack size and
 * waits for it. The two kinds of failure arrive differently: what the task throws is returned as
 * an exception pointer, while a thread that cannot be created raises ThreadCreationError.
 */
#include "core/startup_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <limits>

namespace parcelwise {
namespace {

TEST(StartupThread, RunsTheTaskOnAThreadWithTheRequestedStackAndName) {
  std::size_t stack_size = 0;
  // Linux limits a thread name to 16 bytes with its terminator; "app-description" has 15
  // characters and just fits.
  char name[16] = {};
  bool other_thread = false;
  const pthread_t caller = pthread_self();
  // The task writes to locals by reference, which relies on the thread having finished when the
  // call returns.
  const auto failure = run_on_thread("app-description", startup_stack_size, [&] {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack_size);
    pthread_attr_destroy(&attributes);
    pthread_getname_np(pthread_self(), name, sizeof name);
    other_thread = !pthread_equal(caller, pthread_self());
  });
  EXPECT_FALSE(failure);
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack_size, std::size_t{8 * 1024 * 1024});
  EXPECT_STREQ(name, "app-description");
}

TEST(StartupThread, HandsBackWhatTheTaskThrew) {
  const auto failure = run_on_thread("t", startup_stack_size, [] { throw std::runtime_error("broken"); });
  ASSERT_TRUE(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "broken");
  }
}

TEST(StartupThread, ReportsTheSystemsReasonWhenTheThreadCannotBeCreated) {
  bool ran = false;
  try {
    // Half of the size range is more than any address space can offer, so creation fails before
    // the task can run.
    run_on_thread("t", std::numeric_limits<std::size_t>::max() / 2, [&] { ran = true; });
    FAIL() << "a thread with an impossible stack was created";
  } catch (const ThreadCreationError& error) {
    // The system's own words follow the step that failed.
    EXPECT_NE(std::string(error.what()).find(": "), std::string::npos) << error.what();
  }
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace parcelwise
