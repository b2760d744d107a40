// The whole X screen as it is shown (windows included), for the overlay
// tests: "zc_rootgrab <out>" writes "W H\n" followed by W x H x 3 bytes of
// RGB, rows from the top, as zc_image writes decoded image files.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zc_rootgrab <out.rgb>\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int w = screen->width_in_pixels, h = screen->height_in_pixels;
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    // In bands, so that no reply exceeds the request size limit. A 24-bit
    // screen keeps each pixel in 32 bits, blue first.
    for (int y = 0; y < h; y += 64) {
        const int rows = std::min(64, h - y);
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, int16_t(y), uint16_t(w), uint16_t(rows), ~0u),
            nullptr);
        if (!r || r->depth != 24 || xcb_get_image_data_length(r) < w * rows * 4) {
            std::free(r);
            xcb_disconnect(c);
            return 1;
        }
        const uint8_t* data = xcb_get_image_data(r);
        for (size_t i = 0; i < size_t(w) * rows; ++i) {
            unsigned char* out = &rgb[(size_t(y) * w + i) * 3];
            out[0] = data[i * 4 + 2];
            out[1] = data[i * 4 + 1];
            out[2] = data[i * 4];
        }
        std::free(r);
    }
    xcb_disconnect(c);
    FILE* f = std::fopen(argv[1], "wb");
    if (!f)
        return 1;
    std::fprintf(f, "%d %d\n", w, h);
    std::fwrite(rgb.data(), 1, rgb.size(), f);
    return std::fclose(f) == 0 ? 0 : 1;
}
