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
// when unset), where nothing else would change it: no per-screen factors or
// font DPI in the environment, and X resources (the root's RESOURCE_MANAGER
// text) without Xft settings other than "Xft.dpi: 96". Xft settings also
// change how text is rendered, so any of them rules the shortcut out. None
// wherever Qt's own rules would have to be followed.
std::optional<double> uniformQtScale(const EnvironmentLookup& env, const QByteArray& xResources);

} // namespace zc
