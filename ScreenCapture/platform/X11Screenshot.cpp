#include "platform/X11Screenshot.h"

#include "platform/Prefault.h"
#include "platform/X11Connection.h"
#include "platform/X11Screens.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace zc {

namespace {

bool hasShm(xcb_connection_t* c)
{
    static const bool has = [c] {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
        return ext && ext->present;
    }();
    return has;
}

QImage grabPlain(xcb_connection_t* c, int x, int y, int w, int h)
{
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, rootWindow(c), x, y, w, h, ~0u), nullptr);
    if (!r)
        return QImage();
    QImage img(w, h, QImage::Format_RGB32);
    const uchar* data = xcb_get_image_data(r);
    const int len = xcb_get_image_data_length(r);
    if (len >= w * h * 4)
        for (int row = 0; row < h; ++row)
            memcpy(img.scanLine(row), data + size_t(row) * w * 4, size_t(w) * 4);
    free(r);
    return img;
}

// Shared segments kept from one grab to the next: a process that grabs the
// screen again and again (the server mode, a re-grab on another screen)
// would otherwise make, attach, fault in and free megabytes each time. A
// segment is lent to one grab's image and is free again once that image's
// last copy has gone; the previous grab's image usually lives on through
// the next grab, so two are kept.
class Segments {
public:
    struct Segment {
        xcb_connection_t* c;
        xcb_shm_seg_t seg;
        void* mem;
        size_t size;
        bool lent;
    };

    // A free segment of at least `size` bytes, attached on the server's
    // side; null when none can be made.
    Segment* lend(xcb_connection_t* c, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Segment* best = nullptr;
        for (Segment& s : m_segments)
            if (!s.lent && s.c == c && s.size >= size && (!best || s.size < best->size))
                best = &s;
        if (!best) {
            trim(kKept - 1);
            best = make(c, size);
            if (!best)
                return nullptr;
        }
        best->lent = true;
        trim(kKept);
        return best;
    }

    // The image holding the segment's pixels has gone. No request to the X
    // server here: this may run as the process ends.
    void giveBack(void* mem)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (Segment& s : m_segments)
            if (s.mem == mem)
                s.lent = false;
    }

    // Every segment no image holds is detached and freed.
    void releaseFree()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        trim(0);
    }

    // A segment the X server could not fill is dropped.
    void drop(Segment* segment)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_segments.begin(); it != m_segments.end(); ++it)
            if (&*it == segment) {
                destroy(*it);
                m_segments.erase(it);
                return;
            }
    }

private:
    static constexpr size_t kKept = 2;

    Segment* make(xcb_connection_t* c, size_t size)
    {
        const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        void* mem = shmat(id, nullptr, 0);
        if (mem == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        // The X server writes every page of a new segment; made present
        // here on all cores first, each of its writes costs a mapping, not
        // the making of a page.
        prefaultForWriting(mem, size);
        const xcb_shm_seg_t seg = xcb_generate_id(c);
        xcb_shm_attach(c, seg, id, 0);
        // The server attaches by id: it must have done so before the id is
        // removed (freed once both sides detach).
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        shmctl(id, IPC_RMID, nullptr);
        m_segments.push_back(Segment{c, seg, mem, size, false});
        return &m_segments.back();
    }

    void destroy(const Segment& s)
    {
        xcb_shm_detach(s.c, s.seg);
        xcb_flush(s.c);
        shmdt(s.mem);
    }

    // Free segments beyond `keep` in all are detached and freed.
    void trim(size_t keep)
    {
        for (auto it = m_segments.begin(); it != m_segments.end() && m_segments.size() > keep;) {
            if (it->lent) {
                ++it;
                continue;
            }
            destroy(*it);
            it = m_segments.erase(it);
        }
    }

    std::mutex m_mutex;
    std::list<Segment> m_segments; // stable addresses
};

Segments& segments()
{
    static Segments* s = new Segments; // lives until the process ends
    return *s;
}

#ifdef MADV_POPULATE_READ
constexpr int kPopulateRead = MADV_POPULATE_READ;
#else
constexpr int kPopulateRead = 22; // Linux 5.14's value
#endif

// A shared-memory grab asked of the X server and not yet collected: the
// server fills the segment while the process goes on.
struct SentGrab {
    xcb_connection_t* c = nullptr;
    Segments::Segment* segment = nullptr;
    xcb_shm_get_image_cookie_t cookie{};
    int x = 0, y = 0, w = 0, h = 0;
};

// None when no segment can be had.
std::optional<SentGrab> sendShmGrab(xcb_connection_t* c, int x, int y, int w, int h)
{
    Segments::Segment* s = segments().lend(c, size_t(w) * size_t(h) * 4);
    if (!s)
        return std::nullopt;
    const xcb_shm_get_image_cookie_t cookie =
        xcb_shm_get_image(c, rootWindow(c), x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, s->seg, 0);
    xcb_flush(c);
    return SentGrab{c, s, cookie, x, y, w, h};
}

// The pixels stay in the shared segment; it is free for another grab once
// the image's last copy goes.
QImage collectShmGrab(const SentGrab& g)
{
    xcb_shm_get_image_reply_t* r = xcb_shm_get_image_reply(g.c, g.cookie, nullptr);
    if (!r) {
        segments().drop(g.segment);
        return grabPlain(g.c, g.x, g.y, g.w, g.h);
    }
    free(r);
    // The server has written every page; mapped here in one call, they cost
    // the encoder's threads no fault each as they read. Older kernels refuse
    // the advice: no harm done.
    madvise(g.segment->mem, g.segment->size, kPopulateRead);
    return QImage(static_cast<uchar*>(g.segment->mem), g.w, g.h, g.w * 4, QImage::Format_RGB32,
                  [](void* p) { segments().giveBack(p); }, g.segment->mem);
}

// The root pixels of a rectangle of global top-left points, and their scale.
struct NativeRect {
    int x, y, w, h;
    qreal dpr;
    bool operator==(const NativeRect&) const = default;
};

NativeRect nativeRectOf(const QRectF& r)
{
    // Global points have their origin at the primary screen's top left;
    // the root's pixels start wherever the root does.
    const QRectF q = r.translated(primaryQtOrigin());
    const std::optional<QtScreen> s = screenAtQtPoint(q.center());
    const qreal dpr = s ? s->devicePixelRatio : 1.0;
    const QPointF o = s ? QPointF(s->geometry.topLeft()) : QPointF();
    const QPointF tl = o + (q.topLeft() - o) * dpr;
    NativeRect n{qRound(tl.x()), qRound(tl.y()), qRound(r.width() * dpr), qRound(r.height() * dpr), dpr};
    // A screen's size in points is rounded: at a fractional scale it can
    // stand for a pixel more than the screen has. What ends inside the
    // screen takes none of the pixels beyond it.
    if (s) {
        const QRectF g(s->geometry);
        if (q.right() <= g.right())
            n.w = std::min(n.w, s->native.x() + s->native.width() - n.x);
        if (q.bottom() <= g.bottom())
            n.h = std::min(n.h, s->native.y() + s->native.height() - n.y);
    }
    return n;
}

std::optional<SentGrab> sendGrab(xcb_connection_t* c, const NativeRect& n)
{
    return hasShm(c) ? sendShmGrab(c, n.x, n.y, n.w, n.h) : std::nullopt;
}

QImage scaled(QImage image, qreal dpr)
{
    image.setDevicePixelRatio(dpr);
    return image;
}

// The grab sent ahead of the first capture, with the rectangle it covers.
struct Prefetch {
    std::optional<SentGrab> sent;
    NativeRect rect{};
};

Prefetch& prefetch()
{
    static Prefetch p;
    return p;
}

} // namespace

QImage X11Screenshooter::capture(const QRectF& r)
{
    xcb_connection_t* c = displayConnection();
    if (!c || r.isEmpty())
        return QImage();
    const NativeRect n = nativeRectOf(r);
    if (std::optional<SentGrab> early = std::exchange(prefetch().sent, std::nullopt)) {
        // Collected whatever it covers: the segment goes back when unused.
        QImage image = collectShmGrab(*early);
        if (prefetch().rect == n)
            return scaled(image, n.dpr);
    }
    if (const std::optional<SentGrab> sent = sendGrab(c, n))
        return scaled(collectShmGrab(*sent), n.dpr);
    return scaled(grabPlain(c, n.x, n.y, n.w, n.h), n.dpr);
}

void X11Screenshooter::releaseKept()
{
    segments().releaseFree();
}

void prefetchScreenUnderPointer()
{
    xcb_connection_t* c = displayConnection();
    const std::optional<QtScreen> s = screenAtQtPoint(QPointF(qtPointer()));
    if (!c || !s || prefetch().sent)
        return;
    // The screen as a capture asks for it: in global top-left points.
    const NativeRect n = nativeRectOf(QRectF(s->geometry).translated(-primaryQtOrigin()));
    prefetch().sent = sendGrab(c, n);
    prefetch().rect = n;
}

void prefetchScreenBeforeQt()
{
    if (!readScreensWithoutQt())
        return;
    prefetchScreenUnderPointer();
    forgetScreensWithoutQt();
}

} // namespace zc
