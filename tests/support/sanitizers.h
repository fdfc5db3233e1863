#pragma once
// Whether the program is built with AddressSanitizer (GCC says so with a macro, Clang with a feature).
#if defined(__SANITIZE_ADDRESS__)
#define MEKANOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEKANOR_ASAN 1
#endif
#endif
