/* Pastes the clipboard as another application would, for the paste
 * benchmark: for each target named, asks the owner of CLIPBOARD to convert
 * it, reads the whole answer (in pieces where it comes INCR) and prints
 * "<target> <ms> <bytes>", the time from the request to the last byte.
 *
 *   zc_bench_paste [--out DIR] TARGET...
 *
 * With --out, each answer is also written to DIR/<n>.<target with / as _>.
 * Exit status 0 when every target was answered with data.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/xcb.h>

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    const xcb_atom_t a = r ? r->atom : XCB_NONE;
    free(r);
    return a;
}

/* The next event of the type, or NULL when the connection broke. */
static xcb_generic_event_t* waitEvent(xcb_connection_t* c, uint8_t type)
{
    xcb_generic_event_t* ev;
    while ((ev = xcb_wait_for_event(c))) {
        if ((ev->response_type & ~0x80) == type)
            return ev;
        free(ev);
    }
    return NULL;
}

struct Buffer {
    unsigned char* data;
    size_t size, capacity;
};

static void append(struct Buffer* b, const void* data, size_t n)
{
    if (b->size + n > b->capacity) {
        b->capacity = (b->size + n) * 2;
        b->data = realloc(b->data, b->capacity);
        if (!b->data)
            exit(3);
    }
    memcpy(b->data + b->size, data, n);
    b->size += n;
}

/* Reads and deletes the property; its type in *type, NULL on failure. */
static xcb_get_property_reply_t* takeProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property)
{
    return xcb_get_property_reply(c, xcb_get_property(c, 1, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                  NULL);
}

/* One paste of the target into b; 0 when it was answered with data. */
static int paste(xcb_connection_t* c, xcb_window_t w, xcb_atom_t clipboard, xcb_atom_t target, xcb_atom_t property,
                 xcb_atom_t incr, struct Buffer* b)
{
    b->size = 0;
    xcb_convert_selection(c, w, clipboard, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    xcb_generic_event_t* ev = waitEvent(c, XCB_SELECTION_NOTIFY);
    if (!ev)
        return 1;
    const xcb_atom_t answered = ((xcb_selection_notify_event_t*)ev)->property;
    free(ev);
    if (answered == XCB_NONE)
        return 1;
    xcb_get_property_reply_t* r = takeProperty(c, w, property);
    if (!r)
        return 1;
    if (r->type != incr) {
        append(b, xcb_get_property_value(r), (size_t)xcb_get_property_value_length(r));
        free(r);
        return b->size == 0;
    }
    free(r);
    /* INCR: each piece is written once we have deleted the one before; an
     * empty piece ends the transfer. */
    for (;;) {
        xcb_generic_event_t* e;
        for (;;) {
            e = waitEvent(c, XCB_PROPERTY_NOTIFY);
            if (!e)
                return 1;
            const xcb_property_notify_event_t* p = (const xcb_property_notify_event_t*)e;
            const int ours = p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE;
            free(e);
            if (ours)
                break;
        }
        r = takeProperty(c, w, property);
        if (!r)
            return 1;
        const int n = xcb_get_property_value_length(r);
        append(b, xcb_get_property_value(r), (size_t)n);
        free(r);
        if (n == 0)
            return b->size == 0;
    }
}

int main(int argc, char** argv)
{
    const char* out = NULL;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--out") == 0) {
        out = argv[2];
        first = 3;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: zc_bench_paste [--out DIR] TARGET...\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c))
        return 4;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, w, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t clipboard = atom(c, "CLIPBOARD"), property = atom(c, "_ZC_BENCH_PASTE"), incr = atom(c, "INCR");
    struct Buffer b = {NULL, 0, 0};
    int status = 0;
    for (int i = first; i < argc; ++i) {
        const xcb_atom_t target = atom(c, argv[i]);
        const double t0 = nowMs();
        const int failed = paste(c, w, clipboard, target, property, incr, &b);
        const double ms = nowMs() - t0;
        printf("%s %.3f %zu\n", argv[i], ms, failed ? (size_t)0 : b.size);
        fflush(stdout);
        if (failed) {
            status = 1;
            continue;
        }
        if (out) {
            char path[4096];
            snprintf(path, sizeof path, "%s/%d.%s", out, i - first, argv[i]);
            for (char* s = path + strlen(out) + 1; *s; ++s)
                if (*s == '/')
                    *s = '_';
            FILE* f = fopen(path, "wb");
            if (!f || fwrite(b.data, 1, b.size, f) != b.size)
                status = 1;
            if (f)
                fclose(f);
        }
    }
    free(b.data);
    xcb_disconnect(c);
    return status;
}
