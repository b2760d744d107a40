// The tool keys and the visibility of the toolbar elements.
#include "editor/CaptureWindow.h"

namespace zc {

static std::string utf8Key(const QString& key) { return key.toUtf8().toStdString(); }

void SetToolEnabled(const QString& key, int value) { ToolVisibilityMap[utf8Key(key)] = value; }

bool IsToolEnabled(const QString& key)
{
    const auto it = ToolVisibilityMap.find(utf8Key(key));
    return it != ToolVisibilityMap.end() && it->second == 1;
}

void setToolVisibilityDefaults()
{
    // The highlighter and the mosaic wait for a request; the caption key
    // "finish_text" gets no entry.
    const std::pair<const char*, int> defaults[] = {
        {"rectangle", 1}, {"circle", 1},  {"arrow", 1},     {"brush", 1},   {"glitter", 0},
        {"mosaic", 0},    {"text", 1},    {"barsplit1", 1}, {"undo", 1},    {"save", 1},
        {"exit", 1},      {"finish", 1},  {"extbtn1", 0},   {"extbtn2", 0}, {"extbtn3", 0},
        {"barsplitext", 0}, {"extbtn4", 0}, {"extbtn5", 0}, {"extbtn6", 0}, {"barsplit2", 1},
        {"rectsize", 1},
    };
    for (const auto& [key, value] : defaults)
        SetToolEnabled(QString::fromLatin1(key), value);
}

} // namespace zc
