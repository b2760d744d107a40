/* Starts a command and measures it from outside, for the capture benchmark.
 *
 *   zc_bench_watch paint X Y -- command...   ms from exec until the screen
 *       pixel at (X, Y) changes (the capture window's first paint); prints
 *       "<ms> <pid>" and leaves the command running.
 *   zc_bench_watch run -- command...         runs it to its end; prints
 *       "<ms> <exit status> <peak resident KiB>".
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <xcb/xcb.h>

extern char** environ;

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static uint32_t pixel(xcb_connection_t* c, xcb_window_t root, int x, int y)
{
    xcb_get_image_reply_t* r =
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u), NULL);
    uint32_t v = 0;
    if (r && xcb_get_image_data_length(r) >= 4)
        memcpy(&v, xcb_get_image_data(r), 4);
    free(r);
    return v & 0xFFFFFF;
}

int main(int argc, char** argv)
{
    int sep = 1;
    while (sep < argc && strcmp(argv[sep], "--") != 0)
        ++sep;
    if (argc < 3 || sep >= argc - 1) {
        fprintf(stderr, "usage: zc_bench_watch paint X Y -- cmd... | run -- cmd...\n");
        return 2;
    }
    char** cmd = argv + sep + 1;
    if (strcmp(argv[1], "run") == 0) {
        pid_t pid;
        const double t0 = nowMs();
        if (posix_spawn(&pid, cmd[0], NULL, NULL, cmd, environ) != 0)
            return 3;
        int status = 0;
        struct rusage ru;
        wait4(pid, &status, 0, &ru);
        printf("%.2f %d %ld\n", nowMs() - t0, WIFEXITED(status) ? WEXITSTATUS(status) : -1, ru.ru_maxrss);
        return 0;
    }
    if (strcmp(argv[1], "paint") != 0 || sep != 4)
        return 2;
    const int x = atoi(argv[2]), y = atoi(argv[3]);
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 4;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t before = pixel(c, root, x, y);
    pid_t pid;
    // The command outlives us: it must not hold our output open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double t0 = nowMs();
    if (posix_spawn(&pid, cmd[0], &actions, NULL, cmd, environ) != 0)
        return 3;
    while (nowMs() - t0 < 10000) {
        if (pixel(c, root, x, y) != before) {
            printf("%.2f %d\n", nowMs() - t0, (int)pid);
            return 0;
        }
    }
    printf("timeout %d\n", (int)pid);
    return 1;
}
