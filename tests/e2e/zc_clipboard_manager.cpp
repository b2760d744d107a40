// A stand-in clipboard manager for the tests, plain xcb: owns
// CLIPBOARD_MANAGER and answers SAVE_TARGETS the way desktop clipboard
// managers do (fetch every listed target from the CLIPBOARD owner, pieces
// included, then own CLIPBOARD and serve what it saved). With --multiple it
// fetches all targets in one MULTIPLE request; with --refuse it answers
// every SAVE_TARGETS with a failure. Prints "ready", then one line
// "saved <target> <bytes>" per saved target and "took CLIPBOARD".
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// One connection, one window and one set of atoms serve the whole program. main fills them in
// before it calls fetch or fetchMultiple, which rely on them without checking.
xcb_connection_t* c;
xcb_window_t win;
xcb_atom_t CLIPBOARD, MANAGER, SAVE_TARGETS, TARGETS, INCR, DATA, MULTIPLE, ATOM_PAIR;

// Creates the atom when the server does not know it yet, and waits for the reply. A failed request
// yields 0, the same value as XCB_NONE.
xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

std::string atomName(xcb_atom_t a)
{
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    // The name in the reply is not null-terminated, so its length has to be passed along.
    std::string s = r ? std::string(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r))) : "";
    free(r);
    return s;
}

// Waits for an event of the type on our window; others are dropped (this
// program does one thing at a time).
xcb_generic_event_t* waitFor(uint8_t type)
{
    // The caller must free the event it gets. A lost connection ends the program here with status
    // 1, since a fetch is then cut off halfway.
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            exit(1);
        // The top bit marks events sent by another client. An owner's SelectionNotify arrives that
        // way, as 159 instead of 31, and would never match without the mask.
        if ((ev->response_type & ~0x80) == type)
            return ev;
        free(ev);
    }
}

// Reads and deletes a property of our window; type and bytes.
std::vector<uint8_t> takeProperty(xcb_atom_t* type, xcb_atom_t property = DATA)
{
    // Deleting on read does more than tidy up: in a transfer by pieces, the deletion tells the
    // owner to send the next one. The length counts 4-byte units, so 0x4000000 allows 256 MiB in
    // one read.
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 1, win, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x4000000), nullptr);
    std::vector<uint8_t> data;
    *type = XCB_NONE;
    if (r) {
        *type = r->type;
        const auto* p = static_cast<const uint8_t*>(xcb_get_property_value(r));
        data.assign(p, p + xcb_get_property_value_length(r));
    }
    free(r);
    xcb_flush(c);
    return data;
}

// Returns false if the owner refuses the target. Every call goes through the same DATA property,
// so one fetch must be finished before the next begins.
bool fetch(xcb_atom_t target, xcb_timestamp_t time, std::vector<uint8_t>* out)
{
    xcb_convert_selection(c, win, CLIPBOARD, target, DATA, time);
    xcb_flush(c);
    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(waitFor(XCB_SELECTION_NOTIFY));
    const bool ok = n->property != XCB_NONE;
    free(n);
    if (!ok)
        return false;
    xcb_atom_t type;
    *out = takeProperty(&type);
    // An INCR property only announces the transfer and holds none of the data. takeProperty has
    // already deleted it, which is the owner's signal to begin.
    if (type != INCR)
        return true;
    // In pieces: each new value is the next piece, the empty one the end.
    out->clear();
    // The notification for the INCR announcement itself came before the SelectionNotify, so
    // waitFor dropped it. Were it still queued, the read could find no property, and the empty
    // result would pass for the end of the transfer.
    for (;;) {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(waitFor(XCB_PROPERTY_NOTIFY));
        // Our own deletions are reported as property changes too; only new values carry a piece.
        const bool next = p->atom == DATA && p->state == XCB_PROPERTY_NEW_VALUE;
        free(p);
        if (!next)
            continue;
        std::vector<uint8_t> piece = takeProperty(&type);
        if (piece.empty())
            return true;
        out->insert(out->end(), piece.begin(), piece.end());
    }
}

// All targets in one MULTIPLE request, each into its own property; the
// ones sent in pieces are collected side by side.
std::map<xcb_atom_t, std::vector<uint8_t>> fetchMultiple(const std::vector<xcb_atom_t>& targets, xcb_timestamp_t time)
{
    // Targets and properties alternate: two targets give target 0, PART0, target 1, PART1.
    // Separate properties keep the pieces of different targets apart.
    std::vector<xcb_atom_t> pairs;
    for (size_t i = 0; i < targets.size(); ++i) {
        pairs.push_back(targets[i]);
        pairs.push_back(atom(("_ZC_MANAGER_PART" + std::to_string(i)).c_str()));
    }
    const xcb_atom_t list = atom("_ZC_MANAGER_LIST");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, list, ATOM_PAIR, 32, uint32_t(pairs.size()), pairs.data());
    xcb_convert_selection(c, win, CLIPBOARD, MULTIPLE, list, time);
    xcb_flush(c);
    std::map<xcb_atom_t, std::vector<uint8_t>> out;
    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(waitFor(XCB_SELECTION_NOTIFY));
    const bool ok = n->property != XCB_NONE;
    free(n);
    if (!ok)
        return out;
    xcb_atom_t type;
    // The owner answers in the same list, putting None in place of the property for each target it
    // could not convert.
    std::vector<uint8_t> answered = takeProperty(&type, list);
    const auto* a = reinterpret_cast<const xcb_atom_t*>(answered.data());
    std::map<xcb_atom_t, xcb_atom_t> pending; // property -> target, in pieces
    // The size is in bytes and an atom takes four: 24 bytes are 6 atoms, so i runs over 0, 2 and
    // 4. Testing i + 1 leaves out a last atom without a partner.
    for (size_t i = 0; i + 1 < answered.size() / 4; i += 2) {
        if (a[i + 1] == XCB_NONE)
            continue;
        // For an INCR target this read starts its transfer while later pairs are still being read.
        // Pieces announced meanwhile are not lost, because xcb queues events that arrive while a
        // reply is awaited.
        std::vector<uint8_t> data = takeProperty(&type, a[i + 1]);
        if (type == INCR)
            pending[a[i + 1]] = a[i];
        else
            out[a[i]] = std::move(data);
    }
    while (!pending.empty()) {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(waitFor(XCB_PROPERTY_NOTIFY));
        const xcb_atom_t prop = p->atom;
        const bool fresh = p->state == XCB_PROPERTY_NEW_VALUE;
        free(p);
        auto it = pending.find(prop);
        if (!fresh || it == pending.end())
            continue;
        std::vector<uint8_t> piece = takeProperty(&type, prop);
        // Creates the entry even if the first piece is the empty one, so a target without content
        // still counts as saved.
        std::vector<uint8_t>& data = out[it->second];
        if (piece.empty())
            pending.erase(it);
        else
            data.insert(data.end(), piece.begin(), piece.end());
    }
    return out;
}

} // namespace

// Handles one selection request at a time. Each answer starts out as a refusal and becomes a
// success only when a branch below sets its property; the notification at the end of the loop goes
// out either way.
int main(int argc, char** argv)
{
    const bool refuse = argc > 1 && strcmp(argv[1], "--refuse") == 0;
    const bool multiple = argc > 1 && strcmp(argv[1], "--multiple") == 0;
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    CLIPBOARD = atom("CLIPBOARD");
    MANAGER = atom("CLIPBOARD_MANAGER");
    SAVE_TARGETS = atom("SAVE_TARGETS");
    TARGETS = atom("TARGETS");
    INCR = atom("INCR");
    DATA = atom("_ZC_MANAGER_DATA");
    MULTIPLE = atom("MULTIPLE");
    ATOM_PAIR = atom("ATOM_PAIR");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    win = xcb_generate_id(c);
    // Without this mask no PropertyNotify would arrive, and both fetch functions would wait
    // forever on data sent in pieces.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, win, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    xcb_set_selection_owner(c, win, MANAGER, XCB_CURRENT_TIME);
    xcb_flush(c);
    printf("ready\n");
    fflush(stdout);

    std::map<xcb_atom_t, std::vector<uint8_t>> saved;
    bool ownsClipboard = false;
    for (;;) {
        xcb_generic_event_t* ev = xcb_wait_for_event(c);
        if (!ev)
            return 0;
        if ((ev->response_type & ~0x80) != XCB_SELECTION_REQUEST) {
            free(ev);
            continue;
        }
        const xcb_selection_request_event_t req = *reinterpret_cast<xcb_selection_request_event_t*>(ev);
        free(ev);
        xcb_selection_notify_event_t n;
        memset(&n, 0, sizeof n);
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = req.time;
        n.requestor = req.requestor;
        n.selection = req.selection;
        n.target = req.target;
        n.property = XCB_NONE;

        if (req.selection == MANAGER && req.target == SAVE_TARGETS && !refuse) {
            // The targets to save: the requestor's list, or all it offers.
            std::vector<xcb_atom_t> targets;
            if (req.property != XCB_NONE) {
                // Read without deleting, as the property is on the requestor's window. The limit
                // of 1024 units is 1024 atoms.
                xcb_get_property_reply_t* r = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, req.requestor, req.property, XCB_ATOM_ATOM, 0, 1024), nullptr);
                if (r) {
                    const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
                    targets.assign(a, a + xcb_get_property_value_length(r) / 4);
                }
                free(r);
            }
            // Also reached when the requestor's list was empty or could not be read.
            if (targets.empty()) {
                std::vector<uint8_t> list;
                if (fetch(TARGETS, req.time, &list)) {
                    const auto* a = reinterpret_cast<const xcb_atom_t*>(list.data());
                    targets.assign(a, a + list.size() / 4);
                }
            }
            // The earlier save is dropped even if nothing can be fetched this time.
            saved.clear();
            if (multiple) {
                saved = fetchMultiple(targets, req.time);
            } else {
                for (xcb_atom_t t : targets) {
                    std::vector<uint8_t> data;
                    // TARGETS is not saved as data because the answer to it is built from the keys
                    // of the map. Targets the owner refuses are left out.
                    if (t != TARGETS && fetch(t, req.time, &data))
                        saved[t] = std::move(data);
                }
            }
            for (const auto& [t, data] : saved)
                printf("saved %s %zu\n", atomName(t).c_str(), data.size());
            fflush(stdout);
            if (!saved.empty()) {
                // Any property other than None reports success, so SAVE_TARGETS fills in when the
                // request named none. With nothing saved it stays None, and CLIPBOARD stays with
                // its owner.
                n.property = req.property != XCB_NONE ? req.property : SAVE_TARGETS;
                // Sent before the notification on the same connection, so CLIPBOARD has changed
                // hands by the time the requestor hears of success and may exit.
                xcb_set_selection_owner(c, win, CLIPBOARD, XCB_CURRENT_TIME);
                ownsClipboard = true;
                printf("took CLIPBOARD\n");
                fflush(stdout);
            }
        } else if (req.selection == CLIPBOARD && ownsClipboard) {
            // Older clients may name no property; by convention the target's atom is then used as
            // the property.
            const xcb_atom_t property = req.property != XCB_NONE ? req.property : req.target;
            if (req.target == TARGETS) {
                std::vector<xcb_atom_t> list{TARGETS};
                for (const auto& [t, data] : saved)
                    list.push_back(t);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req.requestor, property, XCB_ATOM_ATOM, 32,
                                    uint32_t(list.size()), list.data());
                n.property = property;
            } else if (auto it = saved.find(req.target); it != saved.end()) {
                // The type given is the target itself, since the type the first owner used is not
                // kept. Data that came in pieces goes out whole.
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, req.requestor, property, req.target, 8,
                                    uint32_t(it->second.size()), it->second.data());
                n.property = property;
            }
        }
        // Comes after the property is written, so the requestor finds the data in place when it is
        // notified.
        xcb_send_event(c, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(c);
    }
}
