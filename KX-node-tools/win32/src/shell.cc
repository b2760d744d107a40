// The shell: "open" hands a URL or path to the desktop (xdg-open), explorer.exe
// is played by the file manager, and "runas" elevates through pkexec. Every
// child gets an argument vector; nothing here goes through a shell.
#include <shellapi.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "layer.h"

namespace {

HINSTANCE ShellResult(intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }
constexpr intptr_t kStarted = 42;  // any value above 32 means success

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsVerb(LPCWSTR verb, std::string_view name) { return verb && EqualsNoCase(kxwin32::Narrow(verb), name); }

// "scheme:..." with a scheme of two letters or more ("C:" is a drive, not a URL).
bool LooksLikeUrl(const std::string& text) {
  size_t i = 0;
  if (text.empty() || !((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z')) return false;
  while (i < text.size() && (isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' || text[i] == '-' ||
                             text[i] == '.'))
    ++i;
  return i >= 2 && i < text.size() && text[i] == ':';
}

// Windows' rules for splitting a parameter string into arguments: blanks
// separate, double quotes group, 2n backslashes before a quote give n and the
// quote counts, 2n+1 give n and a literal quote, "" inside quotes is a quote.
std::vector<std::string> SplitParameters(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') ++slashes, ++i;
        if (i < n && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
      } else if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

bool IsExecutableFile(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program a file name stands for, as an absolute path ("" when none): a
// name with a slash as it is, a bare name through PATH. Absolute, so that no
// program name can pass for an option of the program that starts it.
std::string ResolveProgram(const std::string& file) {
  if (file.empty()) return {};
  auto canonical = [](const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    std::string out = real ? real : kxwin32::Absolute(path);
    free(real);
    return out;
  };
  if (file.find('/') != std::string::npos) {
    const std::string path = kxwin32::Absolute(file);
    return IsExecutableFile(path) ? canonical(path) : std::string{};
  }
  const char* pathList = std::getenv("PATH");
  std::string_view dirs = pathList ? pathList : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + file;
    if (IsExecutableFile(candidate)) return canonical(candidate);
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

// Fire and forget: the desktop's opener in a session of its own, reaped by us.
intptr_t OpenWithDesktop(const std::string& target) {
  const pid_t pid = kxwin32::Spawn({"xdg-open", target}, true);
  if (pid < 0) return errno == ENOENT ? SE_ERR_FNF : SE_ERR_OOM;
  kxwin32::ReapInBackground(pid);
  return kStarted;
}

std::string ParentFolder(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// explorer.exe [/select, ]"path": with /select the file manager shows the
// item in its folder (or, with none on the bus, the folder opens); without it
// the path itself opens. The path is what lies between the first and the last
// quote, so quotes inside a Linux file name survive.
intptr_t Explorer(const std::string& parameters) {
  std::string_view rest = parameters;
  auto trimFront = [&] {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  };
  trimFront();
  bool select = false;
  if (rest.size() >= 8 && EqualsNoCase(rest.substr(0, 8), "/select,")) {
    select = true;
    rest.remove_prefix(8);
    trimFront();
  }
  std::string path;
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    if (!rest.empty() && rest.back() == '"') rest.remove_suffix(1);
    path = rest;
  } else {
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    path = rest;
  }
  if (path.empty()) {
    const char* home = std::getenv("HOME");
    path = home && *home ? home : "/";
    select = false;
  }
  path = kxwin32::Absolute(path);
  if (select) {
    if (kxwin32::ShowItemsInFileManager(kxwin32::FileUriFromPath(path))) return kStarted;
    return OpenWithDesktop(ParentFolder(path));
  }
  return OpenWithDesktop(path);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int) {
  if (!file || !*file) return ShellResult(SE_ERR_FNF);
  if (verb && !IsVerb(verb, "open")) return ShellResult(SE_ERR_NOASSOC);
  if (directory) return ShellResult(SE_ERR_NOASSOC);  // not needed, so not offered
  const std::string target = kxwin32::Narrow(file);
  if (EqualsNoCase(BaseName(target), "explorer.exe") || EqualsNoCase(target, "explorer"))
    return ShellResult(Explorer(kxwin32::Narrow(parameters)));
  // A path is made absolute so that it can never read as an option of xdg-open.
  return ShellResult(OpenWithDesktop(LooksLikeUrl(target) ? target : kxwin32::Absolute(target)));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  auto fail = [&](DWORD error, intptr_t code) {
    info->hInstApp = ShellResult(code);
    SetLastError(error);
    return FALSE;
  };
  const bool elevate = IsVerb(info->lpVerb, "runas");
  if (!elevate && info->lpVerb && !IsVerb(info->lpVerb, "open")) return fail(ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
  if (info->lpDirectory) return fail(ERROR_NOT_SUPPORTED, SE_ERR_NOASSOC);
  const std::string program = ResolveProgram(kxwin32::Narrow(info->lpFile));
  if (program.empty()) return fail(ERROR_FILE_NOT_FOUND, SE_ERR_FNF);

  std::vector<std::string> argv;
  if (elevate) argv.push_back("pkexec");  // asks the user, like the elevation prompt
  argv.push_back(program);
  for (std::string& arg : SplitParameters(kxwin32::Narrow(info->lpParameters))) argv.push_back(std::move(arg));

  const pid_t pid = kxwin32::Spawn(argv, false);
  if (pid < 0) return fail(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_NOT_ENOUGH_MEMORY, SE_ERR_FNF);
  info->hInstApp = ShellResult(kStarted);
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
    info->hProcess = kxwin32::MakeProcessHandle(pid);
  else
    kxwin32::ReapInBackground(pid);
  return TRUE;
}
