#pragma once

// CONV_EXPECT(condition) states a promise that one part of the program makes
// to another: a range handed over lies inside its data, a buffer has the
// room asked of it. Builds that define CONV_CHECKS (the sanitizer and fuzz
// builds) stop the program with the broken promise's place when one is
// broken, which catches what the address sanitizer cannot see, such as a
// write past the room asked for but still inside a larger buffer. Other
// builds compile the check out and never evaluate the condition, so it must
// have no effect of its own.

#ifdef CONV_CHECKS

#include <cstdio>
#include <cstdlib>

#define CONV_EXPECT(condition)                                            \
  do {                                                                    \
    if (!(condition)) {                                                   \
      std::fprintf(stderr, "conv: %s:%d: broken promise: %s\n", __FILE__, \
                   __LINE__, #condition);                                 \
      std::abort();                                                       \
    }                                                                     \
  } while (false)

#else

#define CONV_EXPECT(condition) \
  do {                         \
    (void)sizeof(condition);   \
  } while (false)

#endif
