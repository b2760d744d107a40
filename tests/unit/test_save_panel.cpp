// The save panel (placement on the captured screen, proposed name, message,
// completion) and the date text of the proposed name.
#include "Fixture.h"
#include "editor/NSCostomSavePanel.h"
#include "platform/DateFormat.h"

#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>
#include <unicode/locid.h>

namespace zc {
namespace {

class SavePanel : public test::PlatformTest {};

struct CenterCase {
    const char* name;
    // Rectangles are y-up, so a screen above the primary has a positive y, here 900.
    QRectF screen; // global bottom-left; the fake's primary screen is 1440 x 900
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from the platform fixture.
class SavePanelCenter : public SavePanel, public ::testing::WithParamInterface<CenterCase> {};

// For the taller screen on the right, x is 1440 + (1920 - 600) / 2 = 2100 and y is 1080 - 400 - 30
// = 650. In Qt's coordinates its top is 900 - 1080 + 30 = -150, above the primary screen's top
// edge.
TEST_P(SavePanelCenter, centredHorizontallyWithTheTopThirtyPointsBelowTheScreenTop)
{
    const CenterCase& c = GetParam();
    NSCostomSavePanel panel;
    panel.resize(600, 400);
    // The screen has to be set before center(), which places the panel by it and by the size set
    // above.
    panel.setScreenRect(c.screen);
    panel.center();
    const QRect g = panel.frameGeometry();
    EXPECT_EQ(g.size(), QSize(600, 400)) << "size kept";
    // y-up: x = sx + (sw - w) / 2, y = sy + sh - h - 30.
    const QRectF frame = panel.frameRect();
    EXPECT_DOUBLE_EQ(frame.x(), c.screen.x() + (c.screen.width() - 600) * 0.5);
    EXPECT_DOUBLE_EQ(frame.y(), c.screen.y() + c.screen.height() - 400 - 30);
    // In Qt's top-left world: the top edge 30 below the screen's top edge.
    EXPECT_EQ(g.top(), qRound(900 - c.screen.y() - c.screen.height() + 30));
}

INSTANTIATE_TEST_SUITE_P(Screens, SavePanelCenter,
                         ::testing::Values(CenterCase{"primary", QRectF(0, 0, 1440, 900)},
                                           CenterCase{"taller screen on the right", QRectF(1440, 0, 1920, 1080)},
                                           CenterCase{"screen above the primary", QRectF(200, 900, 1280, 720)},
                                           CenterCase{"screen on the left", QRectF(-1024, 132, 1024, 768)}),
                         [](const ::testing::TestParamInfo<CenterCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so spaces are replaced: "screen_on_the_left". A new
                             // case name must be unique and hold no other punctuation.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

TEST_F(SavePanel, isQtsOwnSaveDialog)
{
    NSCostomSavePanel panel;
    // Qt's own dialog is made of widgets, so the message label can be found as a child and the
    // tests can drive the dialog without the desktop's native one.
    EXPECT_TRUE(panel.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(panel.isModal());
}

TEST_F(SavePanel, showsTheProposedNameAndTheMessage)
{
    NSCostomSavePanel panel;
    panel.setNameFieldStringValue(QStringLiteral("Shot_20261217090503"));
    panel.setMessage(QStringLiteral("保存截图"));
    panel.setExtensionHidden(true);
    EXPECT_EQ(panel.nameFieldStringValue(), QStringLiteral("Shot_20261217090503"));
    EXPECT_EQ(panel.message(), QStringLiteral("保存截图"));
    EXPECT_TRUE(panel.isExtensionHidden());
    // With a default suffix, QFileDialog would append it to a name typed without an extension.
    EXPECT_TRUE(panel.defaultSuffix().isEmpty()) << "the name is taken as typed";
    // The label is looked up by its object name, so renaming it in the panel breaks this test and
    // the next.
    auto* label = panel.findChild<QLabel*>(QStringLiteral("savePanelMessage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("保存截图"));
    EXPECT_FALSE(label->isHidden());
}

TEST_F(SavePanel, noMessageShowsNoLabel)
{
    NSCostomSavePanel panel;
    panel.setMessage(QString());
    // The label exists even without a message and is merely hidden. The lookup is dereferenced
    // directly, so the panel must create it in any case.
    EXPECT_TRUE(panel.findChild<QLabel*>(QStringLiteral("savePanelMessage"))->isHidden());
}

// Collects what the completion handler receives. The result starts at -1, so a handler that never
// ran is distinct from 0 for cancel and 1 for confirm.
struct Outcome {
    int calls = 0;
    int result = -1;
    QString path;
};

TEST_F(SavePanel, confirmingReportsOneAndTheChosenPathWithoutBlocking)
{
    test::TempDir dir;
    NSCostomSavePanel panel;
    panel.setDirectory(QFileInfo(dir.path(QStringLiteral("x"))).absolutePath());
    panel.setNameFieldStringValue(QStringLiteral("Shot_1"));
    Outcome o;
    // The handler only stores into the outcome, and the count shows whether it ran during this
    // call or later.
    panel.beginWithCompletionHandler([&](int result, QString path) { ++o.calls, o.result = result, o.path = path; });
    EXPECT_TRUE(panel.isVisible()) << "shown, and the call returned";
    EXPECT_EQ(o.calls, 0);
    // This replaces the proposed Shot_1, so the reported path must come from the selection at the
    // time of accepting, not from the name set earlier.
    panel.selectFile(QStringLiteral("x"));
    // QFileDialog makes accept() protected while QDialog has it public. The cast gets past the
    // access check, and the virtual call still runs the override.
    static_cast<QDialog&>(panel).accept(); // the dialog's own accept, as its Save button
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.result, 1);
    // Both sides are made absolute, so a relative path from the dialog would compare equal too.
    EXPECT_EQ(QFileInfo(o.path).absoluteFilePath(), QFileInfo(dir.path(QStringLiteral("x"))).absoluteFilePath());
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(SavePanel, cancellingReportsZero)
{
    NSCostomSavePanel panel;
    Outcome o;
    panel.beginWithCompletionHandler([&](int result, QString path) { ++o.calls, o.result = result, o.path = path; });
    panel.reject();
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(o.path.isEmpty());
}

TEST_F(SavePanel, theCompletionRunsOnce)
{
    NSCostomSavePanel panel;
    Outcome o;
    panel.beginWithCompletionHandler([&](int result, QString) { ++o.calls, o.result = result; });
    panel.reject();
    // A second reject and then an accepting done() try to finish the panel again. The count must
    // stay at 1 and the result at 0, the first outcome.
    panel.reject();
    static_cast<QDialog&>(panel).done(QDialog::Accepted);
    EXPECT_EQ(o.calls, 1);
    EXPECT_EQ(o.result, 0);
}

// The date text of the proposed name.

QDateTime local(int y, int mo, int d, int h, int mi, int s)
{
    // Without a time zone argument QDateTime takes the values as local time, so the expected texts
    // do not depend on the machine's zone.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

TEST(SaveDate, proposedNameOfTheSeventeenthOfDecember)
{
    const QDateTime t = local(2026, 12, 17, 9, 5, 3);
    // In mid-December the week-based year equals the calendar year, so this result holds for every
    // locale listed further down.
    EXPECT_EQ(QStringLiteral("Shot_") + formatDate(QStringLiteral("YYYYMMddHHmmss"), t),
              QStringLiteral("Shot_20261217090503"));
    EXPECT_EQ(formatDate(QStringLiteral("YYYYMMddHHmmss"), local(2026, 12, 17, 21, 5, 3)),
              QStringLiteral("20261217210503"))
        << "HH counts 00-23";
}

struct WeekYearCase {
    const char* locale;
    QDate date;
    const char* text; // "YYYYMMddHHmmss" at 12:00:00
};

// Needs no window or fake platform, only the date, so it derives from TestWithParam directly.
class SaveDateWeekYear : public ::testing::TestWithParam<WeekYearCase> {};

// YYYY is the week-based year. 1 January 2027 is a Friday: under the ISO
// rule (weeks from Monday, week 1 holds the year's first Thursday: de_DE,
// en_GB) 28 December 2026 to 3 January 2027 are week 53 of 2026; under the
// US rule (weeks from Sunday, week 1 holds 1 January) 27 December 2026 is
// already in week 1 of 2027.
TEST_P(SaveDateWeekYear, inTheLocalesWeekRules)
{
    const WeekYearCase& c = GetParam();
    const QDateTime t(c.date, QTime(12, 0, 0));
    // The locale is passed explicitly, so the machine's default does not affect these rows.
    EXPECT_EQ(formatDate(QStringLiteral("YYYYMMddHHmmss"), t, c.locale), QString::fromLatin1(c.text));
}

// Only the year follows the week; month and day stay those of the calendar. So 1 January 2027 in
// de_DE reads 20260101, and 27 December 2026 in en_US reads 20271227. The rows sit on both sides
// of each change: 3 and 4 January for de_DE, 26 and 27 December for en_US.
INSTANTIATE_TEST_SUITE_P(
    Locales, SaveDateWeekYear,
    ::testing::Values(WeekYearCase{"de_DE", QDate(2026, 12, 17), "20261217120000"},
                      WeekYearCase{"de_DE", QDate(2026, 12, 28), "20261228120000"},
                      WeekYearCase{"de_DE", QDate(2027, 1, 1), "20260101120000"},
                      WeekYearCase{"de_DE", QDate(2027, 1, 3), "20260103120000"},
                      WeekYearCase{"de_DE", QDate(2027, 1, 4), "20270104120000"},
                      WeekYearCase{"en_GB", QDate(2027, 1, 1), "20260101120000"},
                      WeekYearCase{"en_US", QDate(2026, 12, 26), "20261226120000"},
                      WeekYearCase{"en_US", QDate(2026, 12, 27), "20271227120000"},
                      WeekYearCase{"en_US", QDate(2026, 12, 28), "20271228120000"},
                      WeekYearCase{"en_US", QDate(2027, 1, 1), "20270101120000"}));

TEST(SaveDate, theUsersDefaultLocaleDecides)
{
    // ICU's default locale is global to the process, so it is saved here and restored before the
    // checks; otherwise later tests would format under en_US.
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("de_DE"), status);
    // Called without a locale, formatDate must read the default at each call. A value kept from
    // the first call would make the second result German too.
    const QString german = formatDate(QStringLiteral("YYYYMMddHHmmss"), local(2027, 1, 1, 12, 0, 0));
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const QString american = formatDate(QStringLiteral("YYYYMMddHHmmss"), local(2027, 1, 1, 12, 0, 0));
    icu::Locale::setDefault(saved, status);
    EXPECT_EQ(german, QStringLiteral("20260101120000"));
    EXPECT_EQ(american, QStringLiteral("20270101120000"));
}

} // namespace
} // namespace zc
