#pragma once
// The scale Qt's X platform gives the screens, told without starting it: a
// start without that platform (the automatic captures, which show no window)
// reads the screens itself and must see them as Qt would.
#include <QByteArray>

#include <functional>
#include <optional>

namespace zc {

// An environment variable's value; none when it is not set.
using EnvironmentLookup = std::function<std::optional<QByteArray>(const char* name)>;

// The process's own environment.
std::optional<QByteArray> processEnvironment(const char* name);

// The one scale of every screen, from QT_SCALE_FACTOR (a positive number; 1
// when unset), where nothing else would change it or the screens: no
// per-screen factors or font DPI in the environment, nor QT_XCB_NO_XRANDR
// (one screen of the whole root in place of the monitors); X resources (the
// root's RESOURCE_MANAGER text) without Xft settings other than
// "Xft.dpi: 96"; and a settings daemon's XSETTINGS (the bytes of its
// _XSETTINGS_SETTINGS; empty where none runs) without an Xft/DPI other than
// 96 (Qt takes that DPI over the resources' one). Xft resources also change
// how text is rendered, so any of them rules the shortcut out; the daemon's
// other Xft settings are not applied by Qt's X platform. None wherever Qt's
// own rules would have to be followed.
std::optional<double> uniformQtScale(const EnvironmentLookup& env, const QByteArray& xResources,
                                     const QByteArray& xSettings = QByteArray());

} // namespace zc
