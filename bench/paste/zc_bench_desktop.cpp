// A screenshot-like picture for the paste benchmarks: a desktop with a
// panel, a wallpaper gradient and overlapping windows of text (a terminal,
// a code editor, a document, a browser page with a photo-like picture),
// antialiased text on flat colour as a real screen shows it. The same
// picture every time.
//
//   zc_bench_desktop W H OUT.png
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A fixed sequence of pseudo-random numbers.
class Lcg {
public:
    // The state wraps modulo 2^32, as unsigned arithmetic may. The low eight bits are dropped
    // because they repeat with short periods in such a generator, and the 24 bits kept fit an int.
    unsigned next() { return m_state = m_state * 1103515245u + 12345u, (m_state >> 8) & 0xffffff; }
    // Gives 0 to n - 1; n must be above zero, since it is the divisor.
    int below(int n) { return int(next() % unsigned(n)); }

private:
    // The fixed seed keeps the picture repeatable. One generator is passed by reference through
    // the windows in turn, so an extra draw in one changes the words in all that follow.
    unsigned m_state = 20261101u;
};

// The order and the length both matter: browser() takes entry 3 for its address and entries 8 to
// 11 for its buttons, and the length is the divisor of each random pick.
const QStringList kWords = {
    "the", "capture", "region", "window", "screen", "pixel", "clipboard", "paste", "image", "buffer", "render",
    "strip", "encoder", "stream", "frame", "toolbar", "shape", "stroke", "colour", "server", "request", "result",
    "and", "of", "to", "in", "is", "a", "with", "for", "on", "when", "once", "each", "every", "which",
};

QString sentence(Lcg& r, int words)
{
    QStringList s;
    for (int i = 0; i < words; ++i)
        s << kWords[r.below(int(kWords.size()))];
    return s.join(' ');
}

// A window: a title bar, a frame, a flat body; returns the body.
QRect window(QPainter& p, const QRect& frame, const QString& title, const QColor& body, const QFont& ui)
{
    p.fillRect(frame.adjusted(4, 4, 4, 4), QColor(0, 0, 0, 40)); // a soft shadow
    p.fillRect(frame, QColor(0x3c, 0x3f, 0x41));
    const QRect bar(frame.x() + 1, frame.y() + 1, frame.width() - 2, 28);
    p.fillRect(bar, QColor(0xe8, 0xe8, 0xe7));
    p.setFont(ui);
    p.setPen(QColor(0x2e, 0x34, 0x36));
    p.drawText(bar, Qt::AlignCenter, title);
    for (int i = 0; i < 3; ++i) { // the buttons at the right
        // From right to left the colours are (d0, 60, 50), (a0, 90, 50) and (a0, c0, 50) in hex.
        p.setBrush(QColor(i == 0 ? 0xd0 : 0xa0, 0x60 + 0x30 * i, 0x50));
        // The painter keeps this state after the return, so whoever draws into the body must set a
        // pen before any text.
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(bar.right() - 16 - 22 * i, bar.center().y()), 6, 6);
    }
    // QRect's bottom() is the last row inside. With a frame of rows 0 to 99 the bar ends at row 28
    // and the body gets 99 - 28 - 1 = 70 rows, 29 to 98, which leaves row 99 as the border.
    const QRect inside(frame.x() + 1, bar.bottom() + 1, frame.width() - 2, frame.bottom() - bar.bottom() - 1);
    p.fillRect(inside, body);
    return inside;
}

void terminal(QPainter& p, const QRect& body, Lcg& r, const QFont& mono)
{
    p.setFont(mono);
    const int line = QFontMetrics(mono).height();
    const QColor colours[] = {QColor(0xd3, 0xd7, 0xcf), QColor(0x8a, 0xe2, 0x34), QColor(0x72, 0x9f, 0xcf),
                              QColor(0xfc, 0xe9, 0x4f)};
    // y is a text baseline, hence the start one line height down; the 4 pixels at the end leave
    // some room for descenders.
    for (int y = body.y() + line; y < body.bottom() - 4; y += line) {
        p.setPen(colours[r.below(4)]);
        p.drawText(body.x() + 8, y, r.below(5) == 0 ? QStringLiteral("$ ") + sentence(r, 3)
                                                   : sentence(r, 2 + r.below(10)));
    }
}

void editor(QPainter& p, const QRect& body, Lcg& r, const QFont& mono)
{
    p.fillRect(QRect(body.x(), body.y(), 48, body.height()), QColor(0xf0, 0xf0, 0xf0)); // the gutter
    p.setFont(mono);
    const int line = QFontMetrics(mono).height();
    const QColor colours[] = {QColor(0x00, 0x00, 0x80), QColor(0x80, 0x00, 0x80), QColor(0x00, 0x80, 0x00),
                              QColor(0x20, 0x20, 0x20)};
    int n = 1;
    for (int y = body.y() + line; y < body.bottom() - 4; y += line, ++n) {
        p.setPen(QColor(0x99, 0x99, 0x99));
        p.drawText(body.x() + 6, y, QString::number(n));
        // Drawn before the test for an empty line, so that such a line uses up two random numbers
        // as well.
        const int indent = 4 * (r.below(4));
        if (r.below(6) == 0)
            continue; // an empty line
        // The indent is counted in characters, 0, 4, 8 or 12, and turned into pixels by the width
        // of a space.
        int x = body.x() + 56 + indent * QFontMetrics(mono).horizontalAdvance(' ');
        for (int w = 0, words = 1 + r.below(6); w < words; ++w) {
            // The space belongs to the word, so the advance added to x below already includes the
            // gap.
            const QString word = kWords[r.below(int(kWords.size()))] + (w + 1 < words ? " " : ";");
            p.setPen(colours[r.below(4)]);
            p.drawText(x, y, word);
            x += QFontMetrics(mono).horizontalAdvance(word);
        }
    }
}

void document(QPainter& p, const QRect& body, Lcg& r, const QFont& text, const QFont& heading)
{
    const QRect page = body.adjusted(40, 20, -40, 0);
    p.fillRect(page, Qt::white);
    p.setPen(QColor(0x20, 0x20, 0x20));
    int y = page.y() + 40;
    while (y < page.bottom() - 30) {
        p.setFont(heading);
        p.drawText(page.x() + 30, y, sentence(r, 3 + r.below(3)));
        y += QFontMetrics(heading).height() + 6;
        p.setFont(text);
        // Three to seven line heights tall. The 120 words are drawn from the generator whatever
        // the height, and drawText clips those that do not fit.
        const QRect para(page.x() + 30, y, page.width() - 60, QFontMetrics(text).height() * (3 + r.below(5)));
        p.drawText(para, Qt::TextWordWrap, sentence(r, 120));
        y = para.bottom() + 24;
    }
}

// A photo-like picture: smooth colour with fine detail.
void picture(QPainter& p, const QRect& area)
{
    QImage img(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Scales pixels to radians: sin(u) repeats about every 609 pixels across (97 times 2
            // pi).
            const double u = x / 97.0, v = y / 61.0;
            // Stays within 8 to 248, so even the grain of 4 either way added below cannot reach
            // the clamp's limits.
            const int red = int(128 + 80 * std::sin(u + 0.7 * v) + 40 * std::sin(3.1 * u * v / 9.0));
            const int green = int(110 + 70 * std::sin(0.6 * u - v) + 30 * std::cos(5.0 * v));
            const int blue = int(140 + 90 * std::cos(0.4 * u + 0.3 * v) + 20 * std::sin(7.0 * u));
            // The grain runs from -4 to 4 and differs between neighbours in a row: on row 0 it is
            // -4, 0, 4, -1. Runs of equal red values are broken up without using the random
            // generator.
            line[x] = qRgb(std::clamp(red + int((x * 13 + y * 7) % 9) - 4, 0, 255), std::clamp(green, 0, 255),
                           std::clamp(blue, 0, 255));
        }
    }
    p.drawImage(area.topLeft(), img);
}

void browser(QPainter& p, const QRect& body, Lcg& r, const QFont& ui, const QFont& text)
{
    const QRect bar(body.x(), body.y(), body.width(), 40);
    p.fillRect(bar, QColor(0xf5, 0xf5, 0xf5));
    p.setPen(QColor(0xc0, 0xc0, 0xc0));
    p.setBrush(Qt::white);
    p.drawRoundedRect(bar.adjusted(90, 7, -20, -7), 12, 12);
    p.setFont(ui);
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.drawText(bar.adjusted(110, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("https://example.org/") + kWords[3]);
    const QRect page(body.x(), bar.bottom() + 1, body.width(), body.bottom() - bar.bottom());
    // Multiplies before dividing, as 2 / 5 alone would be 0 in integers: a page 800 wide gives a
    // photo 320 wide.
    const QRect photo(page.x() + 30, page.y() + 30, page.width() * 2 / 5, page.height() * 2 / 5);
    picture(p, photo);
    p.setFont(text);
    p.setPen(QColor(0x33, 0x33, 0x33));
    const QRect beside(photo.right() + 30, photo.y(), page.right() - photo.right() - 60, photo.height());
    p.drawText(beside, Qt::TextWordWrap, sentence(r, 200));
    const QRect below(page.x() + 30, photo.bottom() + 30, page.width() - 60, page.bottom() - photo.bottom() - 40);
    p.drawText(below, Qt::TextWordWrap, sentence(r, 600));
    for (int i = 0; i < 4; ++i) { // buttons
        // Painted after the text, so the buttons cover any lines that reach the foot of the page.
        const QRect b(page.x() + 30 + i * 130, page.bottom() - 50, 110, 32);
        p.setPen(Qt::NoPen);
        p.setBrush(i == 0 ? QColor(0x35, 0x84, 0xe4) : QColor(0xde, 0xdd, 0xda));
        p.drawRoundedRect(b, 6, 6);
        p.setPen(i == 0 ? Qt::white : QColor(0x30, 0x30, 0x30));
        p.setFont(ui);
        p.drawText(b, Qt::AlignCenter, kWords[i + 8]);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: zc_bench_desktop W H OUT.png\n");
        return 2;
    }
    // Must come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    // atoi gives 0 for text that is no number, so that is refused here too. The lower limit also
    // keeps the font sizes above zero: at 200 wide, 13 * s is 1.35, cut to 1.
    if (w < 200 || h < 200)
        return 2;
    // Sizes as on a screen of this width: 1920 wide at scale 1, wider
    // screens scaled up.
    const double s = w / 1920.0;
    QImage screen(w, h, QImage::Format_RGB32);
    QPainter p(&screen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient wallpaper(0, 0, w * 0.3, h);
    wallpaper.setColorAt(0, QColor(0x2c, 0x3e, 0x6b));
    wallpaper.setColorAt(1, QColor(0x7a, 0x4a, 0x7e));
    // Covers every pixel, which a new QImage leaves uninitialised.
    p.fillRect(screen.rect(), wallpaper);
    // Qt substitutes another font where a named one is not installed, so equal pictures need the
    // same fonts.
    QFont ui(QStringLiteral("Liberation Sans"));
    ui.setPixelSize(int(13 * s));
    QFont text(QStringLiteral("Liberation Serif"));
    text.setPixelSize(int(15 * s));
    QFont heading(QStringLiteral("Liberation Sans"));
    heading.setPixelSize(int(22 * s));
    heading.setBold(true);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(int(13 * s));

    const QRect panel(0, 0, w, int(30 * s));
    p.fillRect(panel, QColor(0x1e, 0x1e, 0x1e));
    p.setFont(ui);
    p.setPen(Qt::white);
    p.drawText(panel.adjusted(int(12 * s), 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Activities   Files   Terminal"));
    p.drawText(panel.adjusted(0, 0, -int(12 * s), 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("Mon 09:41"));

    Lcg r;
    // Takes fractions of the screen and truncates: on 1920 x 1080, 0.02 and 0.06 become 38 and 64.
    const auto at = [&](double x, double y, double ww, double hh) {
        return QRect(int(x * w), int(y * h), int(ww * w), int(hh * h));
    };
    // The windows are painted back to front, each covering parts of those before it. window() runs
    // first, as an argument, so the frame is there before its content.
    terminal(p, window(p, at(0.02, 0.06, 0.42, 0.55), QStringLiteral("Terminal"), QColor(0x30, 0x0a, 0x24), ui), r,
             mono);
    editor(p, window(p, at(0.30, 0.20, 0.45, 0.75), QStringLiteral("CaptureWindow.cpp - Editor"), Qt::white, ui), r,
           mono);
    document(p, window(p, at(0.05, 0.50, 0.35, 0.48), QStringLiteral("Notes - Document"), QColor(0xd0, 0xd0, 0xd0),
                       ui),
             r, text, heading);
    browser(p, window(p, at(0.52, 0.08, 0.46, 0.62), QStringLiteral("Example - Browser"), Qt::white, ui), r, ui,
            text);
    // Painting has to be finished before the image is saved; the painter's destructor would run
    // only after the save.
    p.end();
    // The format is named, so the file is a PNG whatever its extension. A failed save exits with
    // 1, bad arguments with 2.
    return screen.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
}
