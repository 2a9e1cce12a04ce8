// Whether this build runs under the address sanitizer. Such a build reserves
// terabytes of address space it never uses and runs several times slower, so
// limits on address space and time that hold an ordinary build are set for
// it apart.
#pragma once

namespace velta::platform {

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

}  // namespace velta::platform
