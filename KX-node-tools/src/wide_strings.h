// The runtime hands strings over as UTF-8; the Win32 calls take UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "win_api.h"

using WideString = std::basic_string<WCHAR>;

// UTF-8 to UTF-16: characters from U+10000 up become surrogate pairs; U+FEFF
// and NUL are carried like any other character. Malformed input (which
// Node-API never yields) decodes to U+FFFD per bad sequence.
WideString Utf8ToWide(std::string_view utf8);

// UTF-16 to UTF-8. A surrogate without its partner (Windows file names may
// hold one) becomes U+FFFD: a JavaScript string made from UTF-8 could not
// carry it anyway, and the replacement is what every UTF-8 decoder would show.
std::string WideToUtf8(std::basic_string_view<WCHAR> wide);

// A Win32 call would read such a text only up to its first NUL, so it would
// act on something other than what the caller named.
inline bool HoldsNul(std::basic_string_view<WCHAR> text) { return text.find(WCHAR(0)) != text.npos; }
