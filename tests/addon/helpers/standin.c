// Linux test stand-in for the programs the add-on starts. What it plays is the
// name it is started under:
//   xdg-open, pkexec, systemctl  record their arguments as a JSON line in
//                                $KX_STANDIN_LOG and answer like the real one
//                                (pkexec runs the program unless
//                                $KX_PKEXEC_REFUSE holds an exit status;
//                                systemctl show reports $KX_SYSTEMCTL_UNITS);
//   kx-test-installer            appends begin/end lines to installer-log.jsonl
//                                beside itself (a program run through pkexec
//                                does not get the caller's environment).
// Every record lists the descriptors the run inherited.
// Each line goes out in one O_APPEND write, so concurrent runs never interleave.
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <libgen.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static void AppendJsonString(char** at, const char* end, const char* s) {
  char* p = *at;
  if (p < end) *p++ = '"';
  for (const unsigned char* c = (const unsigned char*)s; *c && p + 8 < end; ++c) {
    if (*c == '"' || *c == '\\') {
      *p++ = '\\';
      *p++ = (char)*c;
    } else if (*c < 0x20) {
      p += sprintf(p, "\\u%04x", *c);
    } else {
      *p++ = (char)*c;
    }
  }
  if (p < end) *p++ = '"';
  *at = p;
}

// The descriptors this run inherited, listed before it opened any of its own.
static char g_inherited[1024];

static void ListInheritedDescriptors(void) {
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return;
  char* at = g_inherited;
  for (struct dirent* e; (e = readdir(fds)) && at < g_inherited + sizeof g_inherited - 16;) {
    if (e->d_name[0] == '.' || atoi(e->d_name) == dirfd(fds)) continue;
    at += sprintf(at, "%s%s", at == g_inherited ? "" : ",", e->d_name);
  }
  closedir(fds);
}

static void WriteRecord(const char* path, const char* tool, const char* phase, int argc, char** argv) {
  if (!path || !*path) return;
  static char line[1 << 16];
  char* at = line;
  const char* end = line + sizeof line - 64;
  at += sprintf(at, "{\"tool\":\"%s\",\"pid\":%d,\"ppid\":%d,", tool, (int)getpid(), (int)getppid());
  if (phase) at += sprintf(at, "\"phase\":\"%s\",", phase);
  at += sprintf(at, "\"fds\":[%s", g_inherited);
  at += sprintf(at, "],\"args\":[");
  for (int i = 1; i < argc; ++i) {
    if (i > 1) *at++ = ',';
    AppendJsonString(&at, end, argv[i]);
  }
  at += sprintf(at, "]}\n");
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, line, (size_t)(at - line));
  (void)ignored;
  close(fd);
}

static int Systemctl(int argc, char** argv) {
  if (getenv("KX_SYSTEMCTL_FAIL")) {
    fprintf(stderr, "System has not been booted with systemd as init system (PID 1).\n");
    return 1;
  }
  if (argc < 2 || strcmp(argv[1], "show") != 0) return 1;
  const char* unit = argv[argc - 1];
  const char* units = getenv("KX_SYSTEMCTL_UNITS");  // "a.service=active b.service=activating"
  char state[64] = "";
  if (units) {
    size_t n = strlen(unit);
    for (const char* p = units; (p = strstr(p, unit)); p += n) {
      if ((p == units || p[-1] == ' ') && p[n] == '=') {
        sscanf(p + n + 1, "%63[^ ]", state);
        break;
      }
    }
  }
  if (*state)
    printf("LoadState=loaded\nActiveState=%s\nMainPID=%d\n", state, strcmp(state, "active") == 0 ? 4242 : 0);
  else
    printf("LoadState=not-found\nActiveState=inactive\nMainPID=0\n");
  return 0;
}

static int Installer(int argc, char** argv) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  char* dir = dirname(self);
  char log[PATH_MAX], marker[PATH_MAX];
  snprintf(log, sizeof log, "%s/installer-log.jsonl", dir);
  snprintf(marker, sizeof marker, "%s/installer-running", dir);
  int running = open(marker, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  WriteRecord(log, "installer", running < 0 ? "overlap" : "begin", argc, argv);
  // Linger, so that a run started before this one ended would be seen.
  struct timespec pause = {0, 150 * 1000 * 1000};
  nanosleep(&pause, NULL);
  if (running >= 0) {
    close(running);
    unlink(marker);
  }
  WriteRecord(log, "installer", "end", argc, argv);
  return 0;
}

int main(int argc, char** argv) {
  ListInheritedDescriptors();
  const char* name = strrchr(argv[0], '/');
  name = name ? name + 1 : argv[0];
  const char* log = getenv("KX_STANDIN_LOG");
  if (strcmp(name, "kx-test-installer") == 0) return Installer(argc, argv);
  WriteRecord(log, name, NULL, argc, argv);
  if (strcmp(name, "systemctl") == 0) return Systemctl(argc, argv);
  if (strcmp(name, "pkexec") == 0) {
    const char* refuse = getenv("KX_PKEXEC_REFUSE");
    if (refuse && *refuse) return atoi(refuse);  // 126: dismissed, 127: not authorised
    if (argc < 2) return 127;
    execv(argv[1], argv + 1);
    return 127;
  }
  return 0;  // xdg-open: recorded is opened
}
