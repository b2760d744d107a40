/*
 * Converts text between UTF-16 and UTF-8 and turns paths into absolute ones. Both conversions put
 * U+FFFD in place of malformed input instead of failing, so callers get no error to check. Paths
 * are cleaned up by their text alone, without following symbolic links.
 */
#include "layer.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace kxwin32 {

namespace {

// Expects a code point that is not a surrogate; Narrow replaces lone ones first. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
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

}  // namespace

std::string Narrow(const WCHAR* text) {
  std::string out;
  if (!text) return out;
  for (size_t i = 0; text[i]; ++i) {
    char32_t c = text[i];
    // Looking one unit ahead stays in bounds: at worst it reads the terminator, which is not a low
    // surrogate.
    if (c >= 0xD800 && c <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::u16string Widen(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  size_t i = 0;
  const size_t n = bytes.size();
  auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    const unsigned char b = at(i);
    char32_t c;
    size_t len;
    // The smallest code point that needs this length; a lower result is an overlong form and is
    // rejected.
    char32_t min;
    if (b < 0x80) { c = b; len = 1; min = 0; }
    else if (b >= 0xC2 && b <= 0xDF) { c = b & 0x1F; len = 2; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { c = b & 0x0F; len = 3; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { c = b & 0x07; len = 4; min = 0x10000; }
    else { out += u'\uFFFD'; ++i; continue; }
    size_t k = 1;
    for (; k < len && i + k < n && (at(i + k) & 0xC0) == 0x80; ++k) c = (c << 6) | (at(i + k) & 0x3F);
    if (k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += u'\uFFFD';
      // A cut-off sequence is skipped whole, so E2 82 41 gives one U+FFFD and "A". A complete but
      // invalid one advances a single byte, so ED A0 80 gives three.
      i += (k > 1 && k < len) ? k : 1;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += len;
  }
  return out;
}

namespace {

// "." and ".." resolved and repeated slashes folded, by the text alone.
std::string Normalized(const std::string& path) {
  // A ".." at the root is dropped: "/a/../../b//c" becomes "/b/c".
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return Normalized(path);
  std::string cwd(PATH_MAX, '\0');
  while (!getcwd(cwd.data(), cwd.size())) {
    // When the working directory cannot be had, the relative path is taken from the root.
    if (errno != ERANGE || cwd.size() > (1u << 20)) return Normalized("/" + path);
    cwd.resize(cwd.size() * 2);
  }
  // Cuts the NUL padding, which would otherwise end up inside the path.
  cwd.resize(cwd.find('\0'));
  return Normalized(cwd + "/" + path);
}

}  // namespace kxwin32
