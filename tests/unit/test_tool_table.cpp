// The two tables that say what a tool is agree with each other: every
// drawing tool is reached from its capture state and its shape type, draws a
// shape kind that follows the pointer the way its gesture does, and has its
// button, handler, tooltips and artwork in every layout; every shape type
// up to the last kind is drawn by one tool.
#include "canvas/EditorConstants.h"
#include "canvas/ShapeKinds.h"
#include "editor/CaptureWindow.h"
#include "editor/ToolTable.h"
#include "platform/NamedImages.h"

#include <gtest/gtest.h>

namespace zc::test {

TEST(ToolTable, EveryDrawingToolIsWholeAndDrawsItsKind)
{
    int tools = 0;
    for (const ToolRow& row : toolRows()) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(toolRow(QString::fromLatin1(row.key)), &row) << "one row per key";
        if (row.kind != ToolKind::Tool) {
            EXPECT_EQ(row.gesture, Gesture::None);
            continue;
        }
        ++tools;
        EXPECT_EQ(toolForState(row.state), &row);
        EXPECT_EQ(toolForShape(row.shapeType), &row);
        // After the region's own states, which presses outside the region
        // in a drawing state are told from.
        EXPECT_GT(row.state, kStateResizing);

        const ShapeKind& kind = shapeKind(row.shapeType);
        EXPECT_NE(&kind, &shapeKind(kShapeNone)) << "a kind of its own";
        EXPECT_NE(kind.draw, nullptr);
        EXPECT_NE(kind.reach, nullptr) << "the working image's undo needs its reach";
        EXPECT_EQ(row.gesture == Gesture::Freehand, kind.freehand);
        if (row.gesture == Gesture::TwoPoint) {
            EXPECT_NE(kind.buildPath, nullptr) << "its path is built from the two points";
        }
        if (kind.freehand) {
            EXPECT_TRUE(kind.paint && kind.straightPath);
        }

        EXPECT_TRUE(row.button && row.handler);
        EXPECT_TRUE(row.chinese && row.english);
        EXPECT_TRUE(row.flatToolbar && row.altToolbar);
        EXPECT_NE(row.visibility, Visibility::NoEntry);
        // The flat icon and its hover image, and the standard layout's icon.
        for (const char* suffix : {"", "_h", "std"})
            EXPECT_FALSE(imageNamed(QString::fromLatin1(row.image) + QString::fromLatin1(suffix)).isNull()) << suffix;
    }
    EXPECT_EQ(tools, 7);
    for (int type = 1; type <= kShapeText; ++type)
        EXPECT_NE(toolForShape(type), nullptr) << type;
}

} // namespace zc::test
