// The host's images for toolbar elements, recorded by extension items.
#include "editor/CaptureWindow.h"

#include <QByteArray>

namespace zc {

// A key with no entry or an empty source gives a default ToolImage; a missing hover image does not
// fall back to the plain one.
ToolImage LoadToolImage(const QString& key, bool hover, bool second)
{
    // With hover set, "save" is looked up as "save_hov".
    const QString imageKey = hover ? key + QStringLiteral("_hov") : key;
    const auto it = ToolImageTable.find(imageKey.toUtf8().toStdString());
    const QString source = it == ToolImageTable.end() ? QString()
                                                      : (second ? it->second.second : it->second.first);
    if (source.isEmpty())
        return {};
    // The base64 alphabet has no dot, so plain image data cannot match. A file that fails to load
    // gives a null image, still marked false.
    if (source.contains(QStringLiteral(".png"))) {
        QImage image;
        image.load(source);
        return {image, false};
    }
    // Characters outside the base64 alphabet are skipped.
    const QByteArray data = QByteArray::fromBase64(source.toUtf8());
    return {QImage::fromData(data), true};
}

bool IsExtButtonKey(const QString& key)
{
    static const QStringList keys = {
        QStringLiteral("extbtn1"), QStringLiteral("extbtn2"), QStringLiteral("extbtn3"), QStringLiteral("extbtn4"),
        QStringLiteral("extbtn5"), QStringLiteral("extbtn6"), QStringLiteral("barsplitext"),
    };
    return keys.contains(key);
}

} // namespace zc
