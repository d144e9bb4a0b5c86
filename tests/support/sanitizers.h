// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the tests run under AddressSanitizer, for the few cases whose outside behaviour it
// changes (it takes the fault signals for its report, and reserves terabytes of address space).
#pragma once

namespace korvalen::testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace korvalen::testing_support
