// The properties a fuzz target checks beyond "no crash". A failed check
// prints what was expected and aborts, which libFuzzer reports as a crash and
// saves the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

#define PW_FUZZ_CHECK(condition, what)                                                     \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: property failed: %s\n  (%s)\n", __FILE__, __LINE__, \
                   what, #condition);                                                      \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)
