// Test support: KORV_TEST_ADDRESS_SANITIZER is 1 in a build under
// AddressSanitizer, for the few tests whose subject the sanitizer takes over
// (an allocation too large for it ends the process instead of failing).
// GCC defines __SANITIZE_ADDRESS__; clang 14 tells only through
// __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KORV_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORV_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KORV_TEST_ADDRESS_SANITIZER
#define KORV_TEST_ADDRESS_SANITIZER 0
#endif
