/*
 * Converts text between UTF-8 and UTF-16 without rejecting any input: what is malformed comes out
 * as U+FFFD and the scan goes on. Utf8ToWide checks each sequence byte by byte and leaves the
 * splitting into surrogates to AppendWide; WideToUtf8 joins a pair into one code point before it
 * picks a length of one to four bytes.
 */
#include "wide_strings.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void AppendWide(WideString& out, char32_t c) {
  if (c >= 0x10000) {
    // The 20 bits left are split in half: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
    c -= 0x10000;
    out += static_cast<WCHAR>(0xD800 + (c >> 10));
    out += static_cast<WCHAR>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<WCHAR>(c);
  }
}

}  // namespace

WideString Utf8ToWide(std::string_view utf8) {
  WideString out;
  out.reserve(utf8.size());
  const size_t n = utf8.size();
  size_t i = 0;
  auto byte = [&](size_t k) { return static_cast<unsigned char>(utf8[k]); };
  while (i < n) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      out += static_cast<WCHAR>(lead);
      ++i;
      continue;
    }
    size_t length;
    char32_t c;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 could only begin overlong forms, so they fall through to the replacement
    // below.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      out += static_cast<WCHAR>(kReplacement);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < length && i + k < n; ++k) {
      const unsigned char b = byte(i + k);
      const bool ok = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
      if (!ok) break;
      c = (c << 6) | (b & 0x3F);
    }
    if (k < length) {  // a truncated or broken sequence: one U+FFFD for what was read
      out += static_cast<WCHAR>(kReplacement);
      // Skips the lead and the bytes accepted after it; the offending byte is read again as a
      // lead. E2 82 41 gives U+FFFD, then "A".
      i += k;
      continue;
    }
    AppendWide(out, c);
    i += length;
  }
  return out;
}

std::string WideToUtf8(std::basic_string_view<WCHAR> wide) {
  std::string out;
  // Three bytes per unit is the most needed: a surrogate pair takes four bytes for its two units.
  out.reserve(wide.size() * 3);
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = static_cast<char16_t>(wide[i]);
    if (IsHighSurrogate(c) && i + 1 < wide.size() && IsLowSurrogate(static_cast<char16_t>(wide[i + 1]))) {
      // Undoes the split in AppendWide: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which is
      // U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(wide[i + 1]) - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      c = kReplacement;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}
