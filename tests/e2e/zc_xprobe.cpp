// What the X server itself holds, read with plain xcb, one line of JSON:
//   zc_xprobe cursor           the cursor shown now (XFixes): its size, hot
//                              spot and a hash of its pixels
//   zc_xprobe owner SELECTION  the window that owns the selection (CLIPBOARD,
//                              PRIMARY), 0 when nothing owns it
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int cursor(xcb_connection_t* c)
{
    // The server answers the cursor requests only to a client that said
    // which version it speaks.
    free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    xcb_xfixes_get_cursor_image_reply_t* r =
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    if (!r) {
        std::fprintf(stderr, "zc_xprobe: no cursor image\n");
        return 1;
    }
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(r);
    const int n = xcb_xfixes_get_cursor_image_cursor_image_length(r);
    uint64_t hash = 1469598103934665603ull; // FNV-1a over the ARGB pixels
    for (int i = 0; i < n; ++i)
        for (int b = 0; b < 4; ++b) {
            hash ^= (pixels[i] >> (8 * b)) & 0xff;
            hash *= 1099511628211ull;
        }
    std::printf("{\"width\":%u,\"height\":%u,\"xhot\":%u,\"yhot\":%u,\"serial\":%u,\"hash\":\"%016llx\"}\n",
                r->width, r->height, r->xhot, r->yhot, r->cursor_serial, static_cast<unsigned long long>(hash));
    free(r);
    return 0;
}

int owner(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return 1;
    xcb_get_selection_owner_reply_t* r =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    free(atom);
    if (!r)
        return 1;
    std::printf("{\"owner\":%u}\n", r->owner);
    free(r);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "zc_xprobe: no X display\n");
        return 1;
    }
    int status = 2;
    if (argc == 2 && std::strcmp(argv[1], "cursor") == 0)
        status = cursor(c);
    else if (argc == 3 && std::strcmp(argv[1], "owner") == 0)
        status = owner(c, argv[2]);
    else
        std::fprintf(stderr, "usage: zc_xprobe cursor | zc_xprobe owner SELECTION\n");
    xcb_disconnect(c);
    return status;
}
