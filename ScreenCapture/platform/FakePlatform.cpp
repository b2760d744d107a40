/*
 * Answers platform calls from preset data and records what was asked. After install() has
 * registered this one object for the services, onScreenWindows filters the preset windows and
 * capture cuts from the preset screen image, or makes a grey one when there is none.
 */
#include "platform/FakePlatform.h"

namespace zc {

FakePlatform::FakePlatform() = default;

// The slots point at this very object, so it must live as long as the installed platform is in
// use.
void FakePlatform::install()
{
    Platform p;
    p.screens = this;
    p.windowList = this;
    p.screenshooter = this;
    p.log = this;
    p.alerts = this;
    p.workspace = this;
    p.focus = this;
    p.system = this;
    p.process = this;
    p.clipboard = this;
    p.windowLevels = this;
    installPlatform(p);
}

QList<WindowInfo> FakePlatform::onScreenWindows(WindowDetail detail)
{
    ++windowListReads;
    windowListDetails << detail;
    if (detail == WindowDetail::Full)
        return windows;
    // Only what the detail promises, so that a caller that asks for too
    // little shows in its tests.
    QList<WindowInfo> out;
    for (const WindowInfo& w : windows) {
        WindowInfo bare;
        bare.windowNumber = w.windowNumber;
        if (detail == WindowDetail::LayerAndBounds) {
            bare.layer = w.layer;
            bare.bounds = w.bounds;
        } else {
            bare.hasSharingState = w.hasSharingState;
            bare.sharingState = w.sharingState;
            // A window that reports a nonzero sharing state comes back with its number and that
            // state but without name or owner.
            if (!w.hasSharingState || w.sharingState == 0) {
                bare.hasName = w.hasName;
                bare.name = w.name;
                bare.ownerPid = w.ownerPid;
                bare.ownerName = w.ownerName;
            }
        }
        out << bare;
    }
    return out;
}

QImage FakePlatform::capture(const QRectF& r)
{
    captures << r;
    double scale = 1.0;
    // The largest scale of all screens applies wherever r lies: with screens at 1 and 2, a 100 x
    // 50 request gives 200 x 100 pixels.
    for (const ScreenInfo& s : screenList)
        scale = std::max(scale, s.backingScale);
    if (screenImage.isNull()) {
        QImage img(qRound(r.width() * scale), qRound(r.height() * scale), QImage::Format_RGB32);
        img.fill(Qt::gray);
        img.setDevicePixelRatio(scale);
        return img;
    }
    // The preset image is addressed in pixels, so at scale 2 a request at (10, 20) copies from
    // (20, 40).
    QImage img = screenImage.copy(QRectF(r.topLeft() * scale, r.size() * scale).toRect());
    img.setDevicePixelRatio(scale);
    return img;
}

} // namespace zc
