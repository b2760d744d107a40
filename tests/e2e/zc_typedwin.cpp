// Windows as desktops, panels and client-side decorated applications make
// them, plain xcb: each argument is
//   x,y,w,h,type,colour[,left:right:top:bottom,shadowColour]
// with the type the end of a _NET_WM_WINDOW_TYPE_ name (DESKTOP, DOCK,
// NORMAL, ...; "-" for none) and, optionally, _GTK_FRAME_EXTENTS whose
// margins are filled with the shadow colour. Prints "ready <id> ..." once
// all are mapped and drawn, then keeps them until killed.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One window through its whole life: parse() fills in everything but the id, main() gives the id
// on creation, and the event loop finds the window again by it.
struct Spec {
    int x, y, w, h;
    std::string type;
    uint32_t colour;
    bool csd = false;
    // The order is that of the _GTK_FRAME_EXTENTS property, so the array is sent as it stands.
    uint32_t extents[4] = {}; // left, right, top, bottom
    uint32_t shadow = 0;
    xcb_window_t id = 0;
};

// Waits for the server's answer, one round trip per name. The 0 asks the server to create an atom
// it does not know yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const std::string& name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// "#336699" and "336699" both give 0x336699, which is then used directly as the pixel value.
uint32_t colour(const char* hex)
{
    return uint32_t(strtoul(hex[0] == '#' ? hex + 1 : hex, nullptr, 16));
}

bool parse(const char* arg, Spec& s)
{
    char type[64] = {}, fill[16] = {}, margins[64] = {}, shadow[16] = {};
    // Each width leaves room for the closing zero of its buffer. A %[^,] must match at least one
    // character, so an empty field ends the scan; that is why "no type" is written "-". Six fields
    // are a plain window, eight one with margins, and seven are refused.
    const int n = sscanf(arg, "%d,%d,%d,%d,%63[^,],%15[^,],%63[^,],%15s", &s.x, &s.y, &s.w, &s.h, type, fill, margins, shadow);
    if (n != 6 && n != 8)
        return false;
    s.type = type;
    s.colour = colour(fill);
    if (n == 8) {
        // Margins need all four numbers: "10:10:5" converts three, and the window is then made and
        // drawn as a plain one.
        s.csd = sscanf(margins, "%u:%u:%u:%u", &s.extents[0], &s.extents[1], &s.extents[2], &s.extents[3]) == 4;
        s.shadow = colour(shadow);
    }
    return true;
}

void draw(xcb_connection_t* c, xcb_gcontext_t gc, const Spec& s)
{
    const auto fill = [&](uint32_t pixel, int x, int y, int w, int h) {
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &pixel);
        const xcb_rectangle_t r{int16_t(x), int16_t(y), uint16_t(w), uint16_t(h)};
        xcb_poly_fill_rectangle(c, s.id, gc, 1, &r);
    };
    // The shadow colour first covers the whole window and the body is painted over it. A 200 x 100
    // window with margins 10:10:5:15 gets its body at (10, 5), 180 x 80.
    fill(s.csd ? s.shadow : s.colour, 0, 0, s.w, s.h);
    if (s.csd)
        fill(s.colour, int(s.extents[0]), int(s.extents[2]), s.w - int(s.extents[0] + s.extents[1]),
             s.h - int(s.extents[2] + s.extents[3]));
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Spec> specs;
    for (int i = 1; i < argc; ++i) {
        Spec s;
        // Every argument is parsed before the connection is opened, so a bad one ends the run with
        // no window on the screen.
        if (!parse(argv[i], s)) {
            fprintf(stderr, "bad window: %s\n", argv[i]);
            return 2;
        }
        specs.push_back(s);
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t typeAtom = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t extentsAtom = atom(c, "_GTK_FRAME_EXTENTS");
    const xcb_atom_t nameAtom = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, screen->root, 0, nullptr);

    // By reference, because the id stored here is what the event loop compares later.
    for (Spec& s : specs) {
        s.id = xcb_generate_id(c);
        // The values must follow the order of the mask bits, background pixel before event mask.
        // Expose is selected at creation, so that the event caused by mapping is not missed.
        const uint32_t values[] = {s.colour, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, s.id, screen->root, int16_t(s.x), int16_t(s.y), uint16_t(s.w),
                          uint16_t(s.h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        if (s.type != "-") {
            const xcb_atom_t t = atom(c, "_NET_WM_WINDOW_TYPE_" + s.type);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, s.id, typeAtom, XCB_ATOM_ATOM, 32, 1, &t);
        }
        // The properties are set before the window is mapped, so a window manager can read them
        // when it first handles the window.
        if (s.csd)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, s.id, extentsAtom, XCB_ATOM_CARDINAL, 32, 4, s.extents);
        const std::string title = s.type + "-window";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, s.id, nameAtom, utf8, 8, uint32_t(title.size()), title.data());
        xcb_map_window(c, s.id);
    }
    // Requests sit in xcb's buffer, and waiting for events does not send them.
    xcb_flush(c);

    size_t exposed = 0;
    bool announced = false;
    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        // The top bit marks events sent by another client; it is masked off so that the type
        // compares either way.
        if ((ev->response_type & ~0x80) == XCB_EXPOSE) {
            const auto* e = reinterpret_cast<xcb_expose_event_t*>(ev);
            // count tells how many expose events of the same series still follow. Drawing repaints
            // the whole window, so once, at the last of them, is enough.
            for (const Spec& s : specs)
                if (s.id == e->window && e->count == 0) {
                    draw(c, gc, s);
                    ++exposed;
                }
            xcb_flush(c);
            if (!announced && exposed >= specs.size()) {
                // A round trip, so that the drawing is done before we say so.
                free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                announced = true;
                printf("ready");
                for (const Spec& s : specs)
                    printf(" %u", s.id);
                printf("\n");
                fflush(stdout);
            }
        }
        free(ev);
    }
    xcb_disconnect(c);
    return 0;
}
