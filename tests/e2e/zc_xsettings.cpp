// A settings daemon in miniature, plain xcb: owns the _XSETTINGS_S<screen>
// selection of the display's first screen (or of --screen N) and keeps the
// settings of its arguments in _XSETTINGS_SETTINGS on its window, as GNOME's
// and Xfce's daemons do. Each argument is
//   NAME=int:VALUE   or   NAME=str:TEXT
// (Xft/DPI is an int, the DPI times 1024). Prints "ready <window>" once it
// owns the selection, then keeps it until killed.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const std::string& name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v); // the host's byte order, announced below
    out.insert(out.end(), b, b + 4);
}

void putPadded(std::vector<uint8_t>& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
    out.resize((out.size() + 3) & ~size_t(3), 0);
}

// The settings in the XSETTINGS wire format; false on a malformed argument.
bool encode(int count, char** args, std::vector<uint8_t>& out)
{
    const uint16_t probe = 1;
    out = {uint8_t(*reinterpret_cast<const uint8_t*>(&probe) == 1 ? 0 : 1), 0, 0, 0}; // 0: LSB first
    put32(out, 1);                  // serial
    put32(out, uint32_t(count));
    for (int i = 0; i < count; ++i) {
        const char* eq = std::strchr(args[i], '=');
        if (!eq || (std::strncmp(eq + 1, "int:", 4) != 0 && std::strncmp(eq + 1, "str:", 4) != 0))
            return false;
        const std::string name(args[i], size_t(eq - args[i]));
        const bool isInt = eq[1] == 'i';
        const std::string value(eq + 5);
        out.push_back(isInt ? 0 : 1);
        out.push_back(0);
        const uint16_t len = uint16_t(name.size());
        out.insert(out.end(), reinterpret_cast<const uint8_t*>(&len), reinterpret_cast<const uint8_t*>(&len) + 2);
        putPadded(out, name);
        put32(out, 0); // last-change serial
        if (isInt) {
            put32(out, uint32_t(std::strtol(value.c_str(), nullptr, 10)));
        } else {
            put32(out, uint32_t(value.size()));
            putPadded(out, value);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int screenNumber = 0;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--screen") == 0) {
        screenNumber = std::atoi(argv[2]);
        first = 3;
    }
    std::vector<uint8_t> settings;
    if (!encode(argc - first, argv + first, settings)) {
        fprintf(stderr, "usage: zc_xsettings [--screen N] NAME=int:VALUE|NAME=str:TEXT ...\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return 2;
    xcb_screen_t* screen = it.data;
    const xcb_atom_t selection = atom(c, "_XSETTINGS_S" + std::to_string(screenNumber));
    const xcb_atom_t property = atom(c, "_XSETTINGS_SETTINGS");
    const xcb_atom_t manager = atom(c, "MANAGER");

    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, property, 8, uint32_t(settings.size()),
                        settings.data());
    xcb_set_selection_owner(c, w, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!owner || owner->owner != w)
        return 1;
    free(owner);
    // The manager's announcement on the root, for clients already waiting.
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = screen->root;
    ev.type = manager;
    ev.data.data32[0] = XCB_CURRENT_TIME;
    ev.data.data32[1] = selection;
    ev.data.data32[2] = w;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&ev));
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    printf("ready %u\n", w);
    fflush(stdout);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c))
        free(e);
    xcb_disconnect(c);
    return 0;
}
