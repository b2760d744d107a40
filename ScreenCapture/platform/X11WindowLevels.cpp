#include "platform/X11WindowLevels.h"

#include "platform/WindowLevel.h"
#include "platform/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <cstdlib>

namespace zc {

namespace {

// Keeps the status-level windows of this process above the others. Another
// client's window that is mapped or restacked at the top level (a child of
// the root) makes them rise again; windows of other status-level owners are
// left where they are, so two such programs never fight over the top.
class LevelKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    static LevelKeeper& instance()
    {
        static LevelKeeper* keeper = new LevelKeeper;
        return *keeper;
    }

    void add(QWidget* w)
    {
        for (const QPointer<QWidget>& p : m_windows)
            if (p == w)
                return;
        m_windows << w;
        w->installEventFilter(this);
    }

    void raiseAll()
    {
        xcb_connection_t* c = qtConnection();
        if (!c)
            return;
        const quint32 above = XCB_STACK_MODE_ABOVE;
        for (const QPointer<QWidget>& w : m_windows)
            if (w && w->isVisible())
                xcb_configure_window(c, xcb_window_t(w->winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(c);
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show) {
            auto* w = static_cast<QWidget*>(o);
            setWindowLevelProperty(xcb_window_t(w->winId()), StatusWindowLevel);
            w->raise();
        }
        return false;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || !m_connection)
            return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t window = XCB_NONE, parent = XCB_NONE;
        switch (ev->response_type & ~0x80) {
        case XCB_MAP_NOTIFY: {
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(ev);
            window = m->window;
            parent = m->event;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(ev);
            window = c->window;
            parent = c->event;
            break;
        }
        default:
            return false;
        }
        if (parent != m_root || isOwnWindow(window) || !anyShown() || isStatusLevel(window))
            return false;
        raiseAll();
        return false;
    }

private:
    LevelKeeper()
    {
        m_connection = qtConnection();
        if (!m_connection)
            return;
        m_root = rootWindow(m_connection);
        m_levelAtom = internAtom(m_connection, WindowLevelAtomName);
        // Hear of every top-level map and restack: add SubstructureNotify to
        // whatever this client already selects on the root.
        xcb_get_window_attributes_reply_t* attr =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_root), nullptr);
        const quint32 mask = (attr ? attr->your_event_mask : 0) | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        free(attr);
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool anyShown() const
    {
        for (const QPointer<QWidget>& w : m_windows)
            if (w && w->isVisible())
                return true;
        return false;
    }

    bool isStatusLevel(xcb_window_t window)
    {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_levelAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool status = false;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            status = *static_cast<const quint32*>(xcb_get_property_value(r)) >= quint32(StatusWindowLevel);
        free(r);
        return status;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_levelAtom = XCB_ATOM_NONE;
    QList<QPointer<QWidget>> m_windows;
};

} // namespace

void setWindowLevelProperty(xcb_window_t window, int level)
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return;
    static const xcb_atom_t levelAtom = internAtom(c, WindowLevelAtomName);
    const quint32 v = quint32(level);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, levelAtom, XCB_ATOM_CARDINAL, 32, 1, &v);
    xcb_flush(c);
}

void X11WindowLevels::applyStatusWindowLevel(QWidget* window)
{
    setWindowLevelProperty(xcb_window_t(window->winId()), StatusWindowLevel);
    LevelKeeper::instance().add(window);
}

void X11WindowLevels::activate(QWidget* window)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !window->isVisible())
        return;
    // The map request went out on this same connection before, so the
    // server has mapped the window by the time it sees this one.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace zc
