#pragma once
// A property that must hold for every input: on failure the input is reported as a crash.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(ACondition)                                                        \
  do {                                                                                \
    if (!(ACondition)) {                                                              \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #ACondition); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)
