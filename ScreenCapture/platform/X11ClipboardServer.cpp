#include "platform/X11ClipboardServer.h"

#include "platform/X11ClipboardChannel.h"
#include "platform/PngOfJpeg.h"
#include "platform/X11Connection.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace zc {

using namespace clipboard;

namespace {

// A transfer in pieces whose requestor stops taking pieces is dropped.
constexpr int StalledTransferMs = 10000;

class ClipboardServer {
public:
    explicit ClipboardServer(xcb_connection_t* c) : m_c(c) {}

    // Atoms and the owner window; false when the server refused.
    bool setUp()
    {
        if (!internAtoms(m_c, {{&m_clipboard, "CLIPBOARD"}, {&m_manager, "CLIPBOARD_MANAGER"},
                               {&m_saveTargets, "SAVE_TARGETS"}, {&m_targets, "TARGETS"}, {&m_multiple, "MULTIPLE"},
                               {&m_timestamp, "TIMESTAMP"}, {&m_incr, "INCR"}, {&m_atomPair, "ATOM_PAIR"},
                               {&m_jpegType, "image/jpeg"}, {&m_pngType, "image/png"},
                               {&m_saveProperty, "_ZC_CLIPBOARD_SAVE"}, {&m_timeProperty, "_ZC_CLIPBOARD_TIME"},
                               {&m_pngReadyType, "_ZC_CLIPBOARD_PNG_READY"}}))
            return false;

        const xcb_window_t root = rootWindow(m_c);
        m_window = xcb_generate_id(m_c);
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_c, 0, m_window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);

        // Pieces of at most 256 KiB, and never more than a request can carry.
        const size_t maxRequest = size_t(xcb_get_maximum_request_length(m_c)) * 4;
        m_chunk = std::min<size_t>(256 * 1024, maxRequest > 1024 ? maxRequest - 512 : 512);
        return true;
    }

    // With `pngNow`, the PNG is made at once on threads of its own, so
    // that a paste soon after finds it ready; else on its first request.
    void setData(QByteArray jpeg, bool pngNow)
    {
        m_jpeg = std::move(jpeg);
        m_png.reset();
        if (pngNow)
            startPng();
    }
    const QByteArray& data() const { return m_jpeg; }

    // Owning without waiting: the server time comes with the event of a
    // property change on our window, which finishOwning takes.
    void startOwning()
    {
        xcb_change_property(m_c, XCB_PROP_MODE_APPEND, m_window, m_timeProperty, XCB_ATOM_ATOM, 32, 0, nullptr);
        xcb_flush(m_c);
    }

    // The time of a property change that startOwning asked for, or
    // XCB_CURRENT_TIME for any other event.
    xcb_timestamp_t owningTime(const xcb_generic_event_t* ev) const
    {
        if ((ev->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return XCB_CURRENT_TIME;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
        return p->window == m_window && p->atom == m_timeProperty && p->state == XCB_PROPERTY_NEW_VALUE
            ? p->time
            : XCB_CURRENT_TIME;
    }

    bool finishOwning(xcb_timestamp_t time)
    {
        m_ownTime = time;
        xcb_set_selection_owner(m_c, m_window, m_clipboard, m_ownTime);
        m_owner = ownsClipboard();
        m_done = false;
        return m_owner;
    }

    bool ownsClipboard()
    {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_clipboard), nullptr);
        const bool owned = owner && owner->owner == m_window;
        free(owner);
        return owned;
    }

    // One round of events and stalled transfers; false once the X server
    // has gone.
    template <typename Each>
    bool handleEvents(Each each)
    {
        while (xcb_generic_event_t* ev = xcb_poll_for_event(m_c)) {
            each(ev);
            handle(ev);
            free(ev);
        }
        if (xcb_connection_has_error(m_c))
            return false;
        dropStalledTransfers();
        xcb_flush(m_c);
        return true;
    }

    bool transferring() const { return !m_transfers.empty(); }
    bool owns() const { return m_owner; }

    // Owns CLIPBOARD, waiting for the server time; false when the server
    // refused.
    bool own()
    {
        startOwning();
        while (xcb_generic_event_t* ev = xcb_wait_for_event(m_c)) {
            const xcb_timestamp_t time = owningTime(ev);
            free(ev);
            if (time != XCB_CURRENT_TIME)
                return finishOwning(time);
        }
        return false;
    }

    // Where a clipboard manager runs, asks it to save the two images.
    void handOverToManager()
    {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_manager), nullptr);
        const bool present = owner && owner->owner != XCB_NONE;
        free(owner);
        if (!present)
            return;
        const xcb_atom_t save[] = {m_jpegType, m_pngType};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, m_saveProperty, XCB_ATOM_ATOM, 32, 2, save);
        xcb_convert_selection(m_c, m_window, m_manager, m_saveTargets, m_saveProperty, m_ownTime);
        xcb_flush(m_c);
    }

    // Serves until another client owns CLIPBOARD (or a manager saved the
    // data) and no transfer is under way, or the X server goes away.
    void run()
    {
        const int fd = xcb_get_file_descriptor(m_c);
        while (handleEvents([](const xcb_generic_event_t*) {})) {
            if (m_done && m_transfers.empty())
                return;
            pollfd p{fd, POLLIN, 0};
            // Without a transfer under way there is nothing to time: the
            // next event (or the server's end) wakes us.
            const int r = poll(&p, 1, m_transfers.empty() ? -1 : 500);
            if (r < 0 && errno != EINTR)
                return;
        }
    }

private:
    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray data;                       // or, being made:
        std::shared_ptr<const PngMaking> png;
        size_t offset;
        qint64 lastActivity;
        bool waiting; // for more of the PNG
    };

    void handle(xcb_generic_event_t* ev)
    {
        switch (ev->response_type & ~0x80) {
        case 0: { // an error: a requestor that went away
            const auto* e = reinterpret_cast<xcb_generic_error_t*>(ev);
            dropTransfersTo(e->resource_id);
            break;
        }
        case XCB_SELECTION_REQUEST:
            answer(*reinterpret_cast<xcb_selection_request_event_t*>(ev));
            break;
        case XCB_SELECTION_CLEAR: {
            const auto* e = reinterpret_cast<xcb_selection_clear_event_t*>(ev);
            if (e->selection == m_clipboard) {
                m_owner = false;
                m_done = true;
            }
            break;
        }
        case XCB_SELECTION_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
            // The manager's answer: a property means it saved the data and
            // answers for the clipboard from now on; none means it could not.
            if (e->selection == m_manager && e->target == m_saveTargets && e->property != XCB_NONE)
                m_done = true;
            break;
        }
        case XCB_CLIENT_MESSAGE:
            if (reinterpret_cast<const xcb_client_message_event_t*>(ev)->type == m_pngReadyType)
                pngProgressed();
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(ev);
            if (e->state == XCB_PROPERTY_DELETE)
                nextPiece(e->window, e->atom);
            break;
        }
        default:
            break;
        }
    }

    void answer(const xcb_selection_request_event_t& req)
    {
        xcb_selection_notify_event_t n;
        memset(&n, 0, sizeof n);
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = req.time;
        n.requestor = req.requestor;
        n.selection = req.selection;
        n.target = req.target;
        n.property = XCB_NONE;
        // Requestors of old pass no property and mean the target's name.
        const xcb_atom_t property = req.property != XCB_NONE ? req.property : req.target;
        const bool ours = req.selection == m_clipboard && req.owner == m_window && m_owner
            && (req.time == XCB_CURRENT_TIME || req.time >= m_ownTime);
        if (ours) {
            if (req.target == m_multiple) {
                if (req.property != XCB_NONE && convertMultiple(req.requestor, req.property))
                    n.property = property;
            } else if (convert(req.requestor, req.target, property)) {
                n.property = property;
            }
        }
        xcb_send_event(m_c, 0, req.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(m_c);
    }

    bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
    {
        if (target == m_targets) {
            const xcb_atom_t list[] = {m_targets, m_multiple, m_timestamp, m_jpegType, m_pngType};
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                                uint32_t(std::size(list)), list);
            return true;
        }
        if (target == m_timestamp) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &m_ownTime);
            return true;
        }
        if (target == m_jpegType)
            return sendData(requestor, property, target, m_jpeg);
        if (target == m_pngType) {
            startPng();
            return sendPng(requestor, property, target);
        }
        return false;
    }

    // Each (target, property) pair of the requestor's list is converted; a
    // pair that fails gets None for its property.
    bool convertMultiple(xcb_window_t requestor, xcb_atom_t property)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x10000), nullptr);
        if (!r || r->format != 32) {
            free(r);
            return false;
        }
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        std::vector<xcb_atom_t> pairs(atoms, atoms + xcb_get_property_value_length(r) / 4);
        free(r);
        for (size_t i = 0; i + 1 < pairs.size(); i += 2)
            if (pairs[i] == m_multiple || pairs[i + 1] == XCB_NONE || !convert(requestor, pairs[i], pairs[i + 1]))
                pairs[i + 1] = XCB_NONE;
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, m_atomPair, 32,
                            uint32_t(pairs.size()), pairs.data());
        return true;
    }

    // Small data goes in one property; larger data in pieces (INCR), each
    // written once the requestor has deleted the one before.
    bool sendData(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, const QByteArray& data)
    {
        if (size_t(data.size()) <= m_chunk) {
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                                uint32_t(data.size()), data.constData());
            return true;
        }
        startPieces(Transfer{requestor, property, type, data, nullptr, 0, nowMs(), false}, size_t(data.size()));
        return true;
    }

    // The PNG: whole when it is made and small; else in pieces, sent as
    // they are made. INCR's size is a lower bound: what is ready so far.
    bool sendPng(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type)
    {
        const PngMaking::State state = m_png->state();
        if (state == PngMaking::State::Failed)
            return false;
        const size_t ready = m_png->ready();
        if (state == PngMaking::State::Done && ready <= m_chunk) {
            QByteArray data(qsizetype(ready), Qt::Uninitialized);
            m_png->read(0, data.data(), ready);
            return sendData(requestor, property, type, data);
        }
        // Every PNG has its signature's 8 bytes at least.
        startPieces(Transfer{requestor, property, type, QByteArray(), m_png, 0, nowMs(), false}, std::max<size_t>(ready, 8));
        return true;
    }

    void startPieces(Transfer transfer, size_t size)
    {
        const quint32 events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_c, transfer.requestor, XCB_CW_EVENT_MASK, &events);
        const quint32 size32 = quint32(std::min<size_t>(size, UINT32_MAX));
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, m_incr, 32, 1, &size32);
        for (Transfer& t : m_transfers)
            if (t.requestor == transfer.requestor && t.property == transfer.property) {
                t = std::move(transfer);
                return;
            }
        m_transfers.push_back(std::move(transfer));
    }

    void nextPiece(xcb_window_t window, xcb_atom_t property)
    {
        for (size_t i = 0; i < m_transfers.size(); ++i) {
            Transfer& t = m_transfers[i];
            if (t.requestor == window && t.property == property) {
                sendPiece(i);
                return;
            }
        }
    }

    // The transfer's next piece; the last piece is empty: it ends the
    // transfer. A PNG piece not yet made is sent once it is; a PNG whose
    // making failed is never ended, as what was sent is no whole PNG.
    void sendPiece(size_t i)
    {
        Transfer& t = m_transfers[i];
        const xcb_window_t window = t.requestor;
        t.lastActivity = nowMs();
        t.waiting = false;
        size_t n = 0;
        bool failed = false;
        if (t.png) {
            const PngMaking::State state = t.png->state();
            m_piece.resize(m_chunk);
            n = t.png->read(t.offset, m_piece.data(), m_chunk);
            t.waiting = n == 0 && state == PngMaking::State::Making;
            failed = n == 0 && state == PngMaking::State::Failed;
            if (t.waiting)
                return;
        } else {
            n = std::min(size_t(t.data.size()) - t.offset, m_chunk);
        }
        if (!failed)
            xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, window, t.property, t.type, 8, uint32_t(n),
                                t.png ? m_piece.data() : t.data.constData() + t.offset);
        t.offset += n;
        if (n == 0) {
            m_transfers.erase(m_transfers.begin() + qsizetype(i));
            unselectIfIdle(window);
        }
        xcb_flush(m_c);
    }

    // More of the PNG is ready: the pieces that waited for it go out.
    void pngProgressed()
    {
        for (size_t i = m_transfers.size(); i-- > 0;)
            if (m_transfers[i].waiting)
                sendPiece(i);
    }

    // The PNG is made once, on threads of its own, from the first time it
    // is asked for (or at once). Each time more of it is ready, the making
    // sends our own window a message, which wakes the loop of events with
    // no descriptor of its own (xcb connections may be used from any thread).
    void startPng()
    {
        if (m_png)
            return;
        m_png = std::make_shared<PngMaking>(m_jpeg, [c = m_c, window = m_window, type = m_pngReadyType] {
            xcb_client_message_event_t m;
            memset(&m, 0, sizeof m);
            m.response_type = XCB_CLIENT_MESSAGE;
            m.format = 32;
            m.window = window;
            m.type = type;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
            xcb_flush(c);
        });
    }

    void unselectIfIdle(xcb_window_t window)
    {
        for (const Transfer& t : m_transfers)
            if (t.requestor == window)
                return;
        const quint32 none = 0;
        xcb_change_window_attributes(m_c, window, XCB_CW_EVENT_MASK, &none);
    }

    void dropTransfersTo(xcb_window_t window)
    {
        std::erase_if(m_transfers, [window](const Transfer& t) { return t.requestor == window; });
    }

    void dropStalledTransfers()
    {
        const qint64 now = nowMs();
        std::vector<xcb_window_t> stalled;
        for (const Transfer& t : m_transfers)
            if (now - t.lastActivity > StalledTransferMs)
                stalled.push_back(t.requestor);
        for (xcb_window_t w : stalled) {
            dropTransfersTo(w);
            unselectIfIdle(w);
        }
    }

    xcb_connection_t* m_c; // outlives the server, and so every PNG making
    QByteArray m_jpeg;
    std::shared_ptr<PngMaking> m_png; // shared with the transfers sending it
    std::vector<char> m_piece;        // a PNG piece on its way
    xcb_window_t m_window = XCB_NONE;
    xcb_timestamp_t m_ownTime = XCB_CURRENT_TIME;
    size_t m_chunk = 256 * 1024;
    bool m_owner = true; // still owns CLIPBOARD
    bool m_done = false; // lost CLIPBOARD or handed it over: end when idle
    std::vector<Transfer> m_transfers;
    xcb_atom_t m_clipboard = 0, m_manager = 0, m_saveTargets = 0, m_targets = 0, m_multiple = 0,
               m_timestamp = 0, m_incr = 0, m_atomPair = 0, m_jpegType = 0, m_pngType = 0, m_saveProperty = 0,
               m_timeProperty = 0, m_pngReadyType = 0;
};

void answerWriter(int fd, const std::string& text)
{
    writeAll(fd, text.data(), text.size(), nowMs() + HandOverMs);
}

} // namespace

struct ClipboardThread::Impl {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<QByteArray> offered; // waiting for the thread
    int answer = 0;                    // of the last offer: 1 owned, -1 not
    bool owner = false;                // CLIPBOARD is ours, as the thread saw it last
    QByteArray data;                   // what the thread serves
    bool stopping = false;
    bool dead = false; // no X server, or it went away
    int wake = -1;     // eventfd
    std::thread thread;

    void run()
    {
        std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                 &xcb_disconnect);
        xcb_connection_t* c = connection.get();
        ClipboardServer server(c);
        if (xcb_connection_has_error(c) || !server.setUp()) {
            end();
            return;
        }
        const int fd = xcb_get_file_descriptor(c);
        bool owning = false;
        for (;;) {
            const bool alive = server.handleEvents([&](const xcb_generic_event_t* ev) {
                const xcb_timestamp_t time = owning ? server.owningTime(ev) : XCB_CURRENT_TIME;
                if (time == XCB_CURRENT_TIME)
                    return;
                owning = false;
                const bool owned = server.finishOwning(time);
                if (owned)
                    server.handOverToManager();
                std::lock_guard<std::mutex> lock(mutex);
                answer = owned ? 1 : -1;
                answered.notify_all();
            });
            if (!alive) {
                end();
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                owner = server.owns();
                if (stopping)
                    return;
                if (offered) {
                    // The process's own memory stays small between requests:
                    // its PNG is made only when pasted.
                    server.setData(std::move(*offered), false);
                    offered.reset();
                    data = server.data();
                    server.startOwning();
                    owning = true;
                }
            }
            pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (poll(p, 2, server.transferring() ? 500 : -1) < 0 && errno != EINTR) {
                end();
                return;
            }
            if (p[1].revents & POLLIN) {
                uint64_t n;
                [[maybe_unused]] const ssize_t r = read(wake, &n, sizeof n);
            }
        }
    }

    void end()
    {
        std::lock_guard<std::mutex> lock(mutex);
        dead = true;
        answer = -1;
        answered.notify_all();
    }

    void poke()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t r = write(wake, &one, sizeof one);
    }
};

ClipboardThread::ClipboardThread() : d(std::make_unique<Impl>())
{
    d->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wake < 0) {
        d->dead = true;
        return;
    }
    d->thread = std::thread([this] { d->run(); });
}

ClipboardThread::~ClipboardThread()
{
    if (d->thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            d->stopping = true;
        }
        d->poke();
        d->thread.join();
    }
    if (d->wake >= 0)
        close(d->wake);
}

bool ClipboardThread::offer(const QByteArray& jpeg)
{
    std::unique_lock<std::mutex> lock(d->mutex);
    if (d->dead)
        return false;
    d->offered = jpeg;
    d->answer = 0;
    d->poke();
    const bool answered = d->answered.wait_for(lock, std::chrono::milliseconds(HandOverMs), [this] { return d->answer != 0; });
    return answered && d->answer > 0;
}

QByteArray ClipboardThread::servedData()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->dead || !d->owner ? QByteArray() : d->data;
}

int serveClipboardMain()
{
    signal(SIGPIPE, SIG_IGN);
    // Fork once more so that the server is nobody's child: the writer reaps
    // the first process at once and never leaves a zombie behind.
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid > 0)
        _exit(0);
    setsid();
    if (chdir("/") != 0)
        return 1;

    // Connected and set up while the writer is still busy (a prepared
    // child waits here for its data); owning waits for the data, so that
    // the ownership's time is later than any clearing before it.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                             &xcb_disconnect);
    xcb_connection_t* c = connection.get();
    ClipboardServer server(c);
    const bool ready = !xcb_connection_has_error(c) && server.setUp();

    std::optional<QByteArray> jpeg = receiveImage(ChildChannel);
    if (!jpeg)
        return 1;

    // The PNG is made while the writer finishes: a paste right after it
    // has less of it to wait for.
    server.setData(std::move(*jpeg), true);
    if (!ready || !server.own()) {
        answerWriter(ChildChannel, "fail\n");
        return 1;
    }
    answerWriter(ChildChannel, "ok " + std::to_string(getpid()) + "\n");
    close(ChildChannel);
    server.handOverToManager();
    server.run();
    return 0;
}

} // namespace zc
