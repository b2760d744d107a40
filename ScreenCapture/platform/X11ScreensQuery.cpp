#include "platform/X11ScreensQuery.h"

#include "platform/X11Connection.h"

#include <cstdlib>
#include <cstring>

namespace zc {

namespace {

constexpr uint32_t kMaxResourceLongs = 1 << 20; // 4 MiB
constexpr uint32_t kMaxSettingsLongs = 1 << 14; // 64 KiB

// A property's bytes (empty where it is not set), or none when it holds more
// than was asked for.
std::optional<QByteArray> propertyBytes(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
    if (!r)
        return QByteArray();
    std::optional<QByteArray> bytes;
    if (r->bytes_after == 0)
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return bytes;
}

// The settings on the window of the selection's owner, where one runs.
void readSettings(xcb_connection_t* c, xcb_get_selection_owner_cookie_t owner, xcb_atom_t settings,
                  DisplayFacts* facts)
{
    xcb_get_selection_owner_reply_t* o = xcb_get_selection_owner_reply(c, owner, nullptr);
    const xcb_window_t daemon = o ? o->owner : xcb_window_t(XCB_NONE);
    free(o);
    if (daemon == XCB_NONE)
        return;
    const std::optional<QByteArray> bytes =
        propertyBytes(c, xcb_get_property(c, 0, daemon, settings, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxSettingsLongs));
    facts->xSettings = bytes.value_or(QByteArray());
    facts->whole = facts->whole && bytes.has_value();
}

} // namespace

// The resources, the atoms of the settings daemon's selection and RandR's
// presence; then RandR's version and monitors with the selection's owner;
// then, only where a daemon runs, its settings.
void readDisplayFacts(xcb_connection_t* c, DisplayFacts* facts)
{
    const xcb_window_t root = rootWindow(c);
    const xcb_get_property_cookie_t resources =
        xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, kMaxResourceLongs);
    // Looked up, never made: without them no daemon has run.
    const auto existingAtom = [c](const char* name) {
        return xcb_intern_atom(c, 1, uint16_t(strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t selectionAtom = existingAtom("_XSETTINGS_S0");
    const xcb_intern_atom_cookie_t settingsAtom = existingAtom("_XSETTINGS_SETTINGS");
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    const bool hasRandr = randr && randr->present;
    xcb_randr_query_version_cookie_t version{};
    xcb_randr_get_monitors_cookie_t monitors{};
    if (hasRandr) {
        // The version is announced before the monitors are asked for; a
        // server below 1.5 answers that request with an error.
        version = xcb_randr_query_version(c, 1, 5);
        monitors = xcb_randr_get_monitors(c, root, 1);
    }
    const auto atomOf = [c](xcb_intern_atom_cookie_t cookie) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    };
    const xcb_atom_t selection = atomOf(selectionAtom), settings = atomOf(settingsAtom);
    std::optional<xcb_get_selection_owner_cookie_t> owner;
    if (selection != XCB_ATOM_NONE && settings != XCB_ATOM_NONE)
        owner = xcb_get_selection_owner(c, selection);

    const std::optional<QByteArray> text = propertyBytes(c, resources);
    facts->resources = text.value_or(QByteArray());
    facts->whole = text.has_value();
    if (hasRandr) {
        xcb_randr_query_version_reply_t* v = xcb_randr_query_version_reply(c, version, nullptr);
        const bool atLeast15 = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
        free(v);
        xcb_randr_get_monitors_reply_t* m = xcb_randr_get_monitors_reply(c, monitors, nullptr);
        if (atLeast15)
            facts->monitors = m;
        else
            free(m);
    }
    if (owner)
        readSettings(c, *owner, settings, facts);
}

// The monitors and the root's size, asked at once.
QList<QRect> nativeRects(xcb_connection_t* c)
{
    QList<QRect> rects;
    const xcb_window_t root = rootWindow(c);
    const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, root);
    // Qt has announced its RandR version on its connection already; a
    // server below 1.5 answers with an error, which is ours to drop.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        xcb_generic_error_t* error = nullptr;
        if (xcb_randr_get_monitors_reply_t* r =
                xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), &error)) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem; xcb_randr_monitor_info_next(&it))
                rects.append(QRect(it.data->x, it.data->y, it.data->width, it.data->height));
            free(r);
        }
        free(error);
    }
    if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geometry, nullptr)) {
        rects.append(QRect(0, 0, g->width, g->height));
        free(g);
    }
    return rects;
}

std::optional<QPoint> rootPointer(xcb_connection_t* c)
{
    xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootWindow(c)), nullptr);
    if (!r)
        return QPoint();
    const bool here = r->same_screen;
    const QPoint p(r->root_x, r->root_y);
    free(r);
    return here ? std::optional<QPoint>(p) : std::nullopt;
}

} // namespace zc
