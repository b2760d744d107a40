#include "platform/X11Platform.h"

#include "platform/X11Clipboard.h"
#include "platform/X11Connection.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zc {

namespace {

struct Atoms {
    xcb_atom_t netWmName, utf8String, netWmPid, wmState, windowLevel;
    explicit Atoms(xcb_connection_t* c)
        : netWmName(internAtom(c, "_NET_WM_NAME")), utf8String(internAtom(c, "UTF8_STRING")),
          netWmPid(internAtom(c, "_NET_WM_PID")), wmState(internAtom(c, "WM_STATE")),
          windowLevel(internAtom(c, "_ZC_WINDOW_LEVEL")) {}
};

const Atoms& atoms(xcb_connection_t* c)
{
    static const Atoms a(c);
    return a;
}

// Primary first, as the editor expects the screen at (0, 0) to lead.
QList<QScreen*> orderedScreens()
{
    QList<QScreen*> list = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* s : list)
        if (s->geometry().topLeft() == QPoint(0, 0)) { primary = s; break; }
    if (primary && list.removeOne(primary))
        list.prepend(primary);
    return list;
}

// Qt keeps a screen's top-left at its native position and scales its size,
// so a point maps to pixels relative to the screen's origin.
QScreen* screenAtLogical(const QPointF& p)
{
    for (QScreen* s : orderedScreens())
        if (QRectF(s->geometry()).contains(p))
            return s;
    return QGuiApplication::primaryScreen();
}

QScreen* screenAtNative(const QPoint& p)
{
    for (QScreen* s : orderedScreens()) {
        const QRect g = s->geometry();
        const qreal dpr = s->devicePixelRatio();
        if (QRect(g.topLeft(), g.size() * dpr).contains(p))
            return s;
    }
    return QGuiApplication::primaryScreen();
}

QPointF nativeToLogical(const QPoint& p)
{
    QScreen* s = screenAtNative(p);
    if (!s)
        return p;
    const QPointF o = s->geometry().topLeft();
    return o + (QPointF(p) - o) / s->devicePixelRatio();
}

QString propertyText(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, bool* found)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 4096), nullptr);
    QString text;
    *found = false;
    if (r && r->type != XCB_ATOM_NONE && r->format == 8) {
        *found = true;
        const char* data = static_cast<const char*>(xcb_get_property_value(r));
        const int len = xcb_get_property_value_length(r);
        text = type == XCB_ATOM_STRING ? QString::fromLatin1(data, len) : QString::fromUtf8(data, len);
    }
    free(r);
    return text;
}

bool propertyCardinal(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, quint32* value)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    bool ok = r && r->format == 32 && xcb_get_property_value_length(r) >= 4;
    if (ok)
        *value = *static_cast<const quint32*>(xcb_get_property_value(r));
    free(r);
    return ok;
}

bool hasProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop)
{
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    bool has = r && r->type != XCB_ATOM_NONE;
    free(r);
    return has;
}

std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_window_t w)
{
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (r) {
        xcb_window_t* kids = xcb_query_tree_children(r);
        out.assign(kids, kids + xcb_query_tree_children_length(r));
    }
    free(r);
    return out;
}

// The application's own window inside a window manager's frame: the one
// carrying WM_STATE, at most two levels down.
xcb_window_t clientOf(xcb_connection_t* c, xcb_window_t top)
{
    const Atoms& a = atoms(c);
    if (hasProperty(c, top, a.wmState))
        return top;
    for (xcb_window_t k : children(c, top)) {
        if (hasProperty(c, k, a.wmState))
            return k;
        for (xcb_window_t kk : children(c, k))
            if (hasProperty(c, kk, a.wmState))
                return kk;
    }
    return top;
}

class X11Screens : public Screens {
public:
    QList<ScreenInfo> screens() override
    {
        QList<ScreenInfo> out;
        const QList<QScreen*> list = orderedScreens();
        if (list.isEmpty())
            return out;
        const QRect p = list.first()->geometry();
        for (QScreen* s : list) {
            const QRect g = s->geometry();
            ScreenInfo info;
            info.frame = QRectF(g.x() - p.x(), (p.y() + p.height()) - (g.y() + g.height()), g.width(), g.height());
            info.backingScale = s->devicePixelRatio();
            out.append(info);
        }
        return out;
    }

    QPointF mouseLocation() override
    {
        const QList<QScreen*> list = orderedScreens();
        const QPoint pos = QCursor::pos();
        if (list.isEmpty())
            return pos;
        const QRect p = list.first()->geometry();
        return QPointF(pos.x() - p.x(), (p.y() + p.height()) - pos.y());
    }
};

class X11WindowList : public WindowList {
public:
    qsizetype onScreenWindowCount() override
    {
        xcb_connection_t* c = qtConnection();
        if (!c)
            return 0;
        const std::vector<xcb_window_t> tops = children(c, rootWindow(c));
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        for (xcb_window_t w : tops)
            cookies.push_back(xcb_get_window_attributes(c, w));
        qsizetype n = 0;
        for (auto& cookie : cookies) {
            xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, cookie, nullptr);
            n += a && a->map_state == XCB_MAP_STATE_VIEWABLE && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
            free(a);
        }
        return n;
    }

    QList<WindowInfo> onScreenWindows() override
    {
        QList<WindowInfo> out;
        xcb_connection_t* c = qtConnection();
        if (!c)
            return out;
        const Atoms& a = atoms(c);
        std::vector<xcb_window_t> tops = children(c, rootWindow(c));

        // One round trip for every window's attributes and geometry.
        std::vector<xcb_get_window_attributes_cookie_t> attrCookies;
        std::vector<xcb_get_geometry_cookie_t> geomCookies;
        for (xcb_window_t w : tops) {
            attrCookies.push_back(xcb_get_window_attributes(c, w));
            geomCookies.push_back(xcb_get_geometry(c, w));
        }
        for (size_t i = tops.size(); i-- > 0;) { // stacking order is bottom to top
            xcb_get_window_attributes_reply_t* attr = xcb_get_window_attributes_reply(c, attrCookies[i], nullptr);
            xcb_get_geometry_reply_t* geom = xcb_get_geometry_reply(c, geomCookies[i], nullptr);
            const bool visible = attr && geom && attr->map_state == XCB_MAP_STATE_VIEWABLE
                && attr->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
            if (visible) {
                WindowInfo info;
                info.windowNumber = tops[i];
                const int bw = geom->border_width;
                const QPointF tl = nativeToLogical(QPoint(geom->x, geom->y));
                const QPointF br = nativeToLogical(QPoint(geom->x + geom->width + 2 * bw, geom->y + geom->height + 2 * bw));
                info.bounds = QRectF(tl, br);
                const xcb_window_t client = clientOf(c, tops[i]);
                bool found = false;
                info.name = propertyText(c, client, a.netWmName, a.utf8String, &found);
                if (!found)
                    info.name = propertyText(c, client, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, &found);
                info.hasName = found;
                // Every X11 window's contents are readable by any client.
                info.hasSharingState = true;
                info.sharingState = 1;
                quint32 v = 0;
                if (propertyCardinal(c, client, a.netWmPid, &v)) {
                    info.ownerPid = v;
                    QFile comm(QStringLiteral("/proc/%1/comm").arg(v));
                    if (comm.open(QIODevice::ReadOnly))
                        info.ownerName = QString::fromUtf8(comm.readAll()).trimmed();
                }
                if (propertyCardinal(c, client, a.windowLevel, &v) || propertyCardinal(c, tops[i], a.windowLevel, &v))
                    info.layer = int(v);
                out.append(info);
            }
            free(attr);
            free(geom);
        }
        return out;
    }
};

class X11Screenshooter : public Screenshooter {
public:
    QImage capture(const QRectF& r) override
    {
        xcb_connection_t* c = qtConnection();
        if (!c || r.isEmpty())
            return QImage();
        QScreen* s = screenAtLogical(r.center());
        const qreal dpr = s ? s->devicePixelRatio() : 1.0;
        const QPointF o = s ? QPointF(s->geometry().topLeft()) : QPointF();
        const QPointF tl = o + (r.topLeft() - o) * dpr;
        const int x = qRound(tl.x()), y = qRound(tl.y());
        const int w = qRound(r.width() * dpr), h = qRound(r.height() * dpr);
        QImage img = hasShm(c) ? grabShm(c, x, y, w, h) : grabPlain(c, x, y, w, h);
        img.setDevicePixelRatio(dpr);
        return img;
    }

private:
    static bool hasShm(xcb_connection_t* c)
    {
        static const bool has = [c] {
            const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
            return ext && ext->present;
        }();
        return has;
    }

    // The pixels stay in the shared segment; the image frees it when its
    // last copy goes.
    static QImage grabShm(xcb_connection_t* c, int x, int y, int w, int h)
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

    static QImage grabPlain(xcb_connection_t* c, int x, int y, int w, int h)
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
};

class X11SystemLog : public SystemLog {
public:
    X11SystemLog() { openlog("ZaveloCapture", LOG_PID, LOG_USER); }
    void write(const QString& line) override
    {
        const QByteArray utf8 = line.toUtf8();
        syslog(LOG_NOTICE, "%s", utf8.constData());
        fprintf(stderr, "%s\n", utf8.constData());
    }
};

class QtAlerts : public Alerts {
public:
    int runModal(const AlertSpec& spec) override
    {
        QMessageBox box(QMessageBox::Warning, QString(), spec.messageText);
        box.setInformativeText(spec.informativeText);
        QPushButton* first = box.addButton(spec.firstButton, QMessageBox::AcceptRole);
        box.addButton(spec.secondButton, QMessageBox::RejectRole);
        box.setDefaultButton(first);
        box.exec();
        return box.clickedButton() == first ? FirstButtonReturn : SecondButtonReturn;
    }
};

class X11Workspace : public Workspace {
public:
    bool openURL(const QString& url) override
    {
        // An argument vector, never a shell line: the URL can't become a command.
        return QProcess::startDetached(QStringLiteral("xdg-open"), {url});
    }

    void openScreenRecordingSettings() override
    {
        struct Candidate { const char* program; QStringList args; };
        const Candidate candidates[] = {
            {"gnome-control-center", {QStringLiteral("sharing")}},
            {"systemsettings", {QStringLiteral("kcm_screenlocker")}},
            {"xfce4-settings-manager", {}},
        };
        for (const Candidate& cand : candidates) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(cand.program));
            if (!path.isEmpty() && QProcess::startDetached(path, cand.args))
                return;
        }
        sysLog(QStringLiteral("no desktop privacy settings found"));
    }
};

// Polls the X server's input focus and pointer: X11 has no notification of
// "another client took the focus" that reaches a client without windows.
class X11AppFocus : public QObject, public AppFocus {
public:
    X11AppFocus()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    }

    void onResignActive(std::function<void()> handler) override
    {
        m_resign = std::move(handler);
        start();
    }

    void onGlobalLeftMouseDown(std::function<void()> handler) override
    {
        m_mouseDown = std::move(handler);
        start();
    }

private:
    void start()
    {
        xcb_connection_t* c = qtConnection();
        if (!c || m_timer.isActive())
            return;
        m_lastFocus = focus(c);
        m_timer.start();
    }

    static xcb_window_t focus(xcb_connection_t* c)
    {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        xcb_window_t w = r ? r->focus : XCB_NONE;
        free(r);
        return w;
    }

    void poll()
    {
        xcb_connection_t* c = qtConnection();
        if (!c)
            return;
        const xcb_window_t now = focus(c);
        if (now != m_lastFocus) {
            m_lastFocus = now;
            // None and PointerRoot are nobody's window.
            if (now != XCB_NONE && now != XCB_INPUT_FOCUS_POINTER_ROOT && !isOwnWindow(now) && m_resign)
                m_resign();
        }
        if (!m_mouseDown)
            return;
        xcb_query_pointer_reply_t* p = xcb_query_pointer_reply(c, xcb_query_pointer(c, rootWindow(c)), nullptr);
        if (!p)
            return;
        const bool down = p->mask & XCB_BUTTON_MASK_1;
        const bool overOther = p->child != XCB_NONE && !isOwnWindow(p->child);
        free(p);
        if (down && !m_buttonDown && overOther)
            m_mouseDown();
        m_buttonDown = down;
    }

    QTimer m_timer;
    std::function<void()> m_resign;
    std::function<void()> m_mouseDown;
    xcb_window_t m_lastFocus = XCB_NONE;
    bool m_buttonDown = false;
};

class X11SystemInfo : public SystemInfo {
public:
    bool needsScreenRecordingTest() override { return true; }
};

class X11ProcessControl : public ProcessControl {
public:
    [[noreturn]] void exit(int status) override
    {
        // _exit: no static destructors run under a live QApplication.
        fflush(stdout);
        fflush(stderr);
        ::_exit(status);
    }
};

} // namespace

bool isOwnWindow(quint32 window)
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

void setWindowLevelProperty(quint32 window, int level)
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return;
    const quint32 v = quint32(level);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atoms(c).windowLevel, XCB_ATOM_CARDINAL, 32, 1, &v);
    xcb_flush(c);
}

struct X11Platform::Impl {
    X11Screens screens;
    X11WindowList windowList;
    X11Screenshooter screenshooter;
    X11SystemLog log;
    QtAlerts alerts;
    X11Workspace workspace;
    X11AppFocus focus;
    X11SystemInfo system;
    X11ProcessControl process;
    X11Clipboard clipboard;
};

X11Platform::X11Platform() : d(std::make_unique<Impl>()) {}
X11Platform::~X11Platform() = default;

void X11Platform::install()
{
    Platform p;
    p.screens = &d->screens;
    p.windowList = &d->windowList;
    p.screenshooter = &d->screenshooter;
    p.log = &d->log;
    p.alerts = &d->alerts;
    p.workspace = &d->workspace;
    p.focus = &d->focus;
    p.system = &d->system;
    p.process = &d->process;
    p.clipboard = &d->clipboard;
    installPlatform(p);
}

} // namespace zc
