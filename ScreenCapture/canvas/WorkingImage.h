#pragma once
// The working image: the screenshot with the committed shapes painted in, at
// the screen's full resolution. The frame shows it, and finish and save
// render the region from it. It is kept up to date by the cheapest of three
// operations, each of which gives exactly the pixels a whole repaint gives:
// - bake all: a copy of the screenshot with every shape painted in;
// - bake the appended shape: only the shape added since the last bake,
//   painted onto the image as it stands (or, for a long freehand stroke,
//   the tiles its live stroke already painted, copied in);
// - undo the last: what lay beneath the shape just removed, put back;
// - undo further: where the shapes removed since the last bake reached,
//   the screenshot put back and the shapes left that reach there painted
//   again, only there.
//
// It works on two images its owner keeps (the canvas's originImage and
// currentImage); either may be replaced from outside, which the next bake
// notices by their cache keys and answers with a whole repaint.
#include "canvas/Records.h"

#include <QBrush>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <vector>

namespace zc {

class WorkingImage {
public:
    WorkingImage(const QImage& screenshot, QImage& image) : m_screenshot(screenshot), m_image(image) {}
    WorkingImage(const WorkingImage&) = delete;
    WorkingImage& operator=(const WorkingImage&) = delete;

    // What happened to the shape list since the last bake. A shape was
    // appended: for a stroke painted while it was drawn, `painted` holds
    // the tiles of the working image as it stood with the stroke painted
    // in, each at its offset() in device pixels (else empty), and `count`
    // is the list's size with it.
    void appended(std::vector<QImage> painted, qsizetype count);
    // The same with the stroke's picture as one image (null for none).
    void appended(const QImage& painted, qsizetype count);
    void lastShapeRemoved();
    // Shapes left the list some other way, or were replaced.
    void shapesReplaced();
    // A new capture: shapes replaced, and no picture of the earlier one kept.
    void forget();

    // The image for the list as it stands, by the cheapest operation below
    // that applies.
    void bake(QList<DrawShape>& shapes, const QBrush& mosaic);

    // A copy of the screenshot with the shapes painted in as drawShapes'
    // mode paints them (0 all, 1 the mosaics, 3 mosaics first).
    void bakeAll(QList<DrawShape>& shapes, const QBrush& mosaic, int mode = 0);
    // The last shape painted onto the image, when the image holds the list
    // without it; false, and nothing changed, otherwise.
    bool bakeAppended(QList<DrawShape>& shapes, const QBrush& mosaic);
    // The image as it was before the last bake painted the shape the list
    // has just lost, when that bake appended it; false, and nothing
    // changed, otherwise.
    bool undoLast(const QList<DrawShape>& shapes);
    // The image for the list after undos of shapes the last bake left in
    // it, when only undos followed that bake; false, and nothing changed,
    // otherwise.
    bool undoRemoved(QList<DrawShape>& shapes, const QBrush& mosaic);

    // The device pixels the last bake may have changed.
    const QRect& changed() const { return m_changed; }

    // The device pixels a committed shape may paint in the image.
    QRect reach(const DrawShape& shape) const;

private:
    // The image holds the shapes up to `count` of the list as it was at
    // `serial`, over the screenshot with that key.
    struct Baked {
        quint64 serial = 0;
        qsizetype count = -1;
        qint64 screenshotKey = 0;
        qint64 imageKey = 0;
    };
    // A committed stroke as it was painted while drawn: the image with it,
    // for the bake that follows its commit.
    struct Handover {
        std::vector<QImage> tiles;
        qint64 baseKey = 0;
        qsizetype count = -1;
    };
    // What the image held beneath the shape appended last, for an undo of
    // that shape: the pixels it painted over.
    struct Beneath {
        QImage patch;
        QPoint at;             // device pixels of the patch
        qsizetype count = -1;  // the list's size with the shape
        qint64 imageKey = 0;   // the image with the shape
    };

    // The image is the one the last bake left, over the same screenshot.
    bool sameImage() const;
    void baked(qsizetype count);

    const QImage& m_screenshot;
    QImage& m_image;
    Baked m_baked;
    Handover m_handover;
    Beneath m_beneath;
    // Changes whenever shapes leave the list or are replaced.
    quint64 m_serial = 0;
    // The reach of each shape the image holds, in list order, and whether
    // nothing but undos changed the list since.
    QList<QRect> m_reaches;
    bool m_onlyUndos = false;
    QRect m_changed;
    // The serial an undo of the last shape left.
    quint64 m_undoSerial = 0;
};

} // namespace zc
