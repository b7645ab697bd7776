#pragma once

// Under the address sanitizer the service's every turn and statement take two to three times as long; the
// tests' waits for it, and the bounds they hold it to, scale with it there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSlower = 3;
#else
inline constexpr int kSanitizerSlower = 1;
#endif
