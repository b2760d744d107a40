#include "platform/X11Screenshot.h"

#include "platform/X11Connection.h"
#include "platform/X11Screens.h"

#include <QScreen>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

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

// The pixels stay in the shared segment; the image frees it when its last
// copy goes.
QImage grabShm(xcb_connection_t* c, int x, int y, int w, int h)
{
    const size_t size = size_t(w) * size_t(h) * 4;
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return grabPlain(c, x, y, w, h);
    void* mem = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr); // freed once both sides detach
    if (mem == reinterpret_cast<void*>(-1))
        return grabPlain(c, x, y, w, h);
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    xcb_shm_attach(c, seg, id, 0);
    xcb_shm_get_image_reply_t* r = xcb_shm_get_image_reply(
        c, xcb_shm_get_image(c, rootWindow(c), x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0), nullptr);
    xcb_shm_detach(c, seg);
    xcb_flush(c);
    if (!r) {
        shmdt(mem);
        return grabPlain(c, x, y, w, h);
    }
    free(r);
    return QImage(static_cast<uchar*>(mem), w, h, w * 4, QImage::Format_RGB32,
                  [](void* p) { shmdt(p); }, mem);
}

} // namespace

QImage X11Screenshooter::capture(const QRectF& r)
{
    xcb_connection_t* c = qtConnection();
    if (!c || r.isEmpty())
        return QImage();
    // Global points have their origin at the primary screen's top left;
    // the root's pixels start wherever the root does.
    const QRectF q = r.translated(primaryQtOrigin());
    QScreen* s = screenAtQtPoint(q.center());
    const qreal dpr = s ? s->devicePixelRatio() : 1.0;
    const QPointF o = s ? QPointF(s->geometry().topLeft()) : QPointF();
    const QPointF tl = o + (q.topLeft() - o) * dpr;
    const int x = qRound(tl.x()), y = qRound(tl.y());
    const int w = qRound(r.width() * dpr), h = qRound(r.height() * dpr);
    QImage img = hasShm(c) ? grabShm(c, x, y, w, h) : grabPlain(c, x, y, w, h);
    img.setDevicePixelRatio(dpr);
    return img;
}

} // namespace zc
