// file:// URIs <-> local paths, and the URI lists X clipboard owners offer.
#include "layer.h"

#include <climits>
#include <unistd.h>

namespace kxwin32 {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only text is lowercased, so prefix must already be in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsLocalHost(std::string_view host) {
  if (host.empty() || host == "localhost") return true;
  char name[HOST_NAME_MAX + 1] = {};
  return gethostname(name, sizeof name) == 0 && host == name;
}

// The path of a file: URI on this machine, or "" when it names none.
std::string PathFromFileUri(std::string_view uri) {
  if (!StartsWithNoCase(uri, "file:")) return {};
  uri.remove_prefix(5);
  if (uri.substr(0, 2) == "//") {
    uri.remove_prefix(2);
    const size_t slash = uri.find('/');
    if (slash == std::string_view::npos || !IsLocalHost(uri.substr(0, slash))) return {};
    uri.remove_prefix(slash);
  }
  if (uri.empty() || uri[0] != '/') return {};
  // The query and fragment are cut before decoding, so an escaped "%23" survives as a "#" in the
  // file name.
  const size_t end = uri.find_first_of("?#");
  if (end != std::string_view::npos) uri = uri.substr(0, end);
  std::string path;
  for (size_t i = 0; i < uri.size(); ++i) {
    // A percent sign without two hex digits after it is kept as it stands: "%20" becomes a blank,
    // "%zz" stays.
    if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 && HexValue(uri[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // A NUL cannot be part of a file name.
  if (path.find('\0') != std::string::npos) return {};
  return path;
}

}  // namespace

std::string FileUriFromPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The unsigned type keeps the table index below in range for bytes from 0x80 up. Such bytes are
  // escaped one by one, so a blank gives "%20" and "é" in UTF-8 gives "%C3%A9".
  for (unsigned char c : path) {
    if (Unreserved(c) || c == '/') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// Accepts LF and CRLF line ends, and a last line without either.
std::vector<std::string> PathsFromUriList(std::string_view list, bool gnomeCopiedFiles) {
  std::vector<std::string> paths;
  bool first = true;
  while (!list.empty()) {
    size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The GNOME list starts with the operation ("copy" or "cut").
    if (gnomeCopiedFiles && first) {
      first = false;
      // A first line that is neither word falls through and is read as a URI.
      if (line == "copy" || line == "cut") continue;
    }
    first = false;
    if (line.empty() || line[0] == '#') continue;
    std::string path = PathFromFileUri(line);
    // Entries that name no local file are dropped silently, so the result can be shorter than the
    // list.
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace kxwin32
