// Feeds JSON requests through the editor's parameter handling, then asks
// for every host image the requests may have recorded. An input of odd
// length runs in the server mode.
#include "editor/CaptureWindow.h"
#include "platform/FakePlatform.h"
#include "shell/AppDelegate.h"

#include <QApplication>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zc_fuzz_params";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    static zc::FakePlatform fake;
    fake.install();
    zc::CaptureWindow::shareInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    zc::g_bServerMode = size % 2 == 1;
    zc::CaptureWindow* window = zc::CaptureWindow::shareInstance();
    window->setCaptureParam(doc.object());
    for (const QString& key : zc::g_toolKeys)
        for (bool hover : {false, true})
            for (bool second : {false, true})
                (void)zc::LoadToolImage(key, hover, second);
    // Start the next input from an empty table, as a new process would.
    zc::ToolImageTable.clear();
    return 0;
}
