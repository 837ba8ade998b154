#pragma once

// VELMORA_ADDRESS_SANITIZED is 1 in a build with AddressSanitizer, whichever
// compiler made it (gcc and clang tell it differently).
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ADDRESS_SANITIZED 1
#endif
#endif
#ifndef VELMORA_ADDRESS_SANITIZED
#define VELMORA_ADDRESS_SANITIZED 0
#endif
