// The working image on its own: each of its named operations (the appended
// shape, a stroke handed over from its live picture, the undo of the last
// shape) and the bake that chooses among them leave exactly the pixels a
// whole repaint of the list gives; where an operation does not apply it
// says so and changes nothing.
#include "EditorFixture.h"

#include "canvas/EditorConstants.h"
#include "canvas/ShapeKinds.h"
#include "canvas/ShapeLiveStroke.h"
#include "canvas/ShapeStroke.h"
#include "canvas/WorkingImage.h"
#include "editor/MosaicImage.h"

#include <cmath>
#include <functional>
#include <vector>

namespace zc::test {

namespace {

constexpr qreal kW = 400, kH = 300;

// A committed shape of the type, as a commit leaves it: its path built from
// its geometry or from its points (long enough for a stroke's live picture
// to be handed over, kStrokePieceThreshold).
DrawShape committed(int type, int i)
{
    DrawShape s;
    s.m_eType = type;
    s.m_penSize = i % 2 ? kPenBig : kPenMiddle;
    s.m_penColor = QColor::fromHsv((i * 53) % 360, 230, 220, 255);
    s.m_path = std::make_shared<BezierPath>();
    const QPointF at(60 + (i * 37) % 220, 50 + (i * 29) % 160);
    if (shapeKind(type).freehand) {
        const std::vector<QPointF> points = scribble(kStrokePieceThreshold + 30, at + QPointF(40, 30), 45);
        s.m_path->moveToPoint(points.front());
        for (size_t k = 1; k < points.size(); ++k)
            s.m_path->lineToPoint(points[k]);
        s.brushCount = int(points.size());
    } else if (type == kShapeText) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(22);
        s.m_textString = {QStringLiteral("Text %1\n你好 jÅ").arg(i), font, s.m_penColor};
        s.m_rect = QRectF(at.x(), at.y(), 3.4028234663852886e38, 50);
    } else {
        s.m_rect = QRectF(at, QSizeF(110, 70));
        s.m_startPoint = at;
        s.m_endPoint = at + QPointF(120, 60);
        buildCurrentPath(*s.m_path, s);
    }
    return s;
}

const int kTypes[] = {kShapeRectangle, kShapeEllipse, kShapeArrow, kShapeBrush,
                      kShapeHighlighter, kShapeMosaic, kShapeText};

class WorkingImageTest : public ::testing::TestWithParam<qreal> {
protected:
    void SetUp() override
    {
        const qreal s = GetParam();
        screenshot = patternImage(int(kW * s), int(kH * s), s);
        mosaic = QBrush(generateMosaic(screenshot, int(kW), int(kH), 4));
        // Something committed beneath what the cases add.
        for (int i = 0; i < 4; ++i)
            shapes.append(committed(kTypes[(i * 3) % 7], i));
        working.bakeAll(shapes, mosaic);
    }
    // The list painted whole over the screenshot, on an image of its own.
    QImage wholeRepaint()
    {
        const QImage shot = screenshot;
        QImage out;
        WorkingImage fresh(shot, out);
        fresh.bakeAll(shapes, mosaic);
        return out;
    }
    void append(const DrawShape& shape)
    {
        shapes.append(shape);
        working.appended(QImage(), shapes.size());
    }
    void removeLast()
    {
        shapes.removeLast();
        working.lastShapeRemoved();
    }

    QImage screenshot;
    QImage image;
    QBrush mosaic;
    QList<DrawShape> shapes;
    WorkingImage working{screenshot, image};
};

} // namespace

TEST_P(WorkingImageTest, AppendedShapeEqualsTheWholeRepaint)
{
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        const QImage before = image.copy();
        append(committed(type, 5 + type));
        ASSERT_TRUE(working.bakeAppended(shapes, mosaic));
        EXPECT_FALSE(image == before);
        EXPECT_TRUE(image == wholeRepaint());
    }
}

TEST_P(WorkingImageTest, UndoOfTheLastEqualsTheWholeRepaint)
{
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        const QImage before = image.copy();
        append(committed(type, 9 + type));
        ASSERT_TRUE(working.bakeAppended(shapes, mosaic));
        removeLast();
        ASSERT_TRUE(working.undoLast(shapes));
        EXPECT_TRUE(image == before);
        EXPECT_TRUE(image == wholeRepaint());
    }
}

TEST_P(WorkingImageTest, StrokeHandedOverEqualsTheWholeRepaintAndItsUndo)
{
    const qreal s = GetParam();
    for (int type : {kShapeBrush, kShapeHighlighter, kShapeMosaic}) {
        SCOPED_TRACE(type);
        const QImage before = image.copy();
        DrawShape stroke = committed(type, 3);
        // Its live picture, painted segment by segment as it was drawn.
        LiveStroke live;
        const FreehandPaint paint = shapeKind(type).paint(stroke, mosaic);
        live.begin(image, kH, paint.brush, paint.width);
        const QPainterPath& path = stroke.m_path->path();
        for (int n = 2; n <= path.elementCount(); ++n) {
            const int k = std::min(n, 3);
            QPointF last[3];
            for (int j = 0; j < k; ++j)
                last[j] = QPointF(path.elementAt(n - k + j).x, path.elementAt(n - k + j).y);
            live.add(last, k);
        }
        ASSERT_TRUE(live.shows(image));
        shapes.append(stroke);
        working.appended(live.take(), shapes.size());
        ASSERT_TRUE(working.bakeAppended(shapes, mosaic));
        EXPECT_TRUE(image == wholeRepaint()) << "at scale " << s;
        removeLast();
        ASSERT_TRUE(working.undoLast(shapes));
        EXPECT_TRUE(image == before);
    }
}

TEST_P(WorkingImageTest, OperationsThatDoNotApplyChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        bool appendedApplies;
        bool undoApplies;
    };
    const Case cases[] = {
        {"nothing since the last bake", [] {}, false, false},
        {"two shapes appended", [&] { append(committed(kShapeRectangle, 1)); append(committed(kShapeArrow, 2)); },
         false, false},
        {"the image replaced from outside", [&] { append(committed(kShapeEllipse, 1)); image = image.copy(); },
         false, false},
        {"a new screenshot", [&] { append(committed(kShapeEllipse, 1)); screenshot = screenshot.copy(); },
         false, false},
        {"shapes replaced", [&] { append(committed(kShapeEllipse, 1)); working.shapesReplaced(); }, false, false},
        {"an undo without an appended shape before it", [&] { removeLast(); }, false, false},
        {"one shape appended", [&] { append(committed(kShapeBrush, 1)); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        working.bakeAll(shapes, mosaic);
        c.change();
        const QImage before = image;
        EXPECT_EQ(working.undoLast(shapes), c.undoApplies);
        EXPECT_EQ(working.bakeAppended(shapes, mosaic), c.appendedApplies);
        if (!c.appendedApplies) {
            EXPECT_EQ(image.cacheKey(), before.cacheKey());
        }
        // Whatever applies, the bake leaves the whole repaint.
        working.bake(shapes, mosaic);
        EXPECT_TRUE(image == wholeRepaint());
    }
}

TEST_P(WorkingImageTest, EveryStepOfAnEditingSessionEqualsTheWholeRepaint)
{
    // Appends, undos one and two deep, a shape taken out of the middle, a
    // new capture: each followed by the bake that picks its operation.
    const std::vector<std::function<void()>> steps = {
        [&] { append(committed(kShapeRectangle, 11)); },
        [&] { append(committed(kShapeMosaic, 12)); },
        [&] { removeLast(); },
        [&] { removeLast(); },
        [&] { append(committed(kShapeText, 13)); },
        [&] { append(committed(kShapeHighlighter, 14)); },
        [&] {
            shapes.removeAt(1);
            working.shapesReplaced();
        },
        [&] { removeLast(); },
        [&] { append(committed(kShapeArrow, 15)); },
        [&] {
            shapes.clear();
            working.forget();
        },
        [&] { append(committed(kShapeBrush, 16)); },
        [&] { removeLast(); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        steps[i]();
        working.bake(shapes, mosaic);
        EXPECT_TRUE(image == wholeRepaint());
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, WorkingImageTest, ::testing::Values(1.0, 2.0),
                         [](const ::testing::TestParamInfo<qreal>& info) {
                             return info.param == 1.0 ? std::string("at1") : std::string("at2");
                         });

} // namespace zc::test
