// The description page's rows: how many, where, and what they relay to their carriers.
#include <gtest/gtest.h>

#include <functional>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "DesButton.h"
#include "UiTestSupport.h"
#include "WidgetDescription.h"

namespace {

// Rectangles are relative to a button's own area, which is why description and video both start at
// 0 and need the area offsets to end up apart. The description button gets no text, and that alone
// makes its row the empty, disabled one.
struct Carriers {
    DesButton description, layout, video, eptz, profile;
    Carriers()
    {
        description.mRect = QRect(0, 0, 44, 38);
        layout.mRect = QRect(0, 38, 44, 38);
        layout.mText = QStringLiteral("Layout");
        video.mRect = QRect(0, 0, 44, 38);
        video.mText = QStringLiteral("Video");
        eptz.mRect = QRect(0, 38, 44, 38);
        eptz.mText = QStringLiteral("ePTZ");
        profile.mRect = QRect(0, 10, 44, 38);
        profile.mText = QStringLiteral("Profile");
    }
};

TEST(DescriptionPage, RowsArePairsPlacedAtTheCarriersRectanglesPlusTheAreaOffsets)
{
    WidgetDescription page;
    Carriers c;
    // The fixed rows take no offset. The device rows add 124 and the profile row adds 600 to the
    // carrier's top, so ePTZ lands at 38 + 124 = 162 and Profile at 10 + 600 = 610.
    page.updateDescription({&c.description, &c.layout}, {&c.video, &c.eptz}, 124, {&c.profile}, 600);
    const QList<DesButton*>& rows = page.rows();
    ASSERT_EQ(rows.size(), 10);
    struct Row {
        QString text;
        QPoint at;
    };
    const Row expected[] = {{"", {0, 0}}, {"Layout", {0, 38}}, {"Video", {0, 124}}, {"ePTZ", {0, 162}}, {"Profile", {0, 610}}};
    for (int i = 0; i < 5; ++i) {
        // Each function owns two neighbouring entries at the same spot: 2 * i is the plain row and
        // 2 * i + 1 its highlighted twin. Exactly one of them may be visible, and before any hover
        // it is the plain one.
        for (int k : {0, 1}) {
            DesButton* row = rows[2 * i + k];
            EXPECT_EQ(row->text(), expected[i].text);
            EXPECT_EQ(row->pos(), expected[i].at);
            EXPECT_EQ(row->size(), QSize(220, 38));
            EXPECT_EQ(row->font().pixelSize(), 16);
            EXPECT_EQ(row->property("cssClass").toString(), k == 0 ? QStringLiteral("desBtn00") : QStringLiteral("desBtn00_Oppsite"));
            EXPECT_EQ(row->isHidden(), k == 1);
        }
    }
}

TEST(DescriptionPage, RebuildingKeepsTwoRowsPerFunctionWithoutDoubledConnections)
{
    WidgetDescription page;
    Carriers c;
    for (int round = 0; round < 3; ++round) {
        page.updateDescription({&c.description, &c.layout}, {&c.video}, 100, {}, 0);
    }
    ASSERT_EQ(page.rows().size(), 6);
    // The spy listens to the carrier, not to the row, so one press counted here means one relay. A
    // connection made again in each round would give three. Video is the third function, hence
    // rows 4 and 5.
    QSignalSpy presses(&c.video, &DesButton::mousePress);
    QTest::mousePress(page.rows()[4], Qt::LeftButton);
    EXPECT_EQ(presses.size(), 1);
    // Hovering the side-bar button lights its row.
    emit c.video.showEnterEventLeftToRight();
    EXPECT_TRUE(page.rows()[4]->isHidden());
    EXPECT_FALSE(page.rows()[5]->isHidden());
    emit c.video.showLeaveEventLeftToRight();
    EXPECT_FALSE(page.rows()[4]->isHidden());
    EXPECT_TRUE(page.rows()[5]->isHidden());
}

// The side bar asks on every state change: the same carriers, texts, places, enabled states and
// offsets keep the rows (and a lit row stays lit); any difference rebuilds them.
TEST(DescriptionPage, RowsAreRebuiltOnlyWhenWhatTheyShowChanges)
{
    WidgetDescription page;
    Carriers c;
    const auto build = [&](int deviceOffset) {
        page.updateDescription({&c.description, &c.layout}, {&c.video}, deviceOffset, {}, 0);
    };
    build(100);
    // A copy of the pointers, so that the comparison after the second build is one of identity:
    // equal lists mean the same button objects, not equal-looking new ones.
    const QList<DesButton*> first = page.rows();
    emit c.video.showEnterEventLeftToRight();
    build(100);
    EXPECT_EQ(page.rows(), first);
    EXPECT_FALSE(page.rows()[5]->isHidden()) << "the lit row stays lit";
    emit c.video.showLeaveEventLeftToRight();

    // The changes add up: the new text stays for the later entries, and the moved rectangle gives
    // 38 + 100 = 138 for the last two.
    const struct {
        const char* what;
        std::function<void()> change;
        QString videoText;
        QPoint videoAt;
        bool videoEnabled;
    } changes[] = {
        {"another text", [&] { c.video.mText = QStringLiteral("Video Settings"); }, "Video Settings", {0, 100}, true},
        {"another place", [&] { c.video.mRect.moveTop(38); }, "Video Settings", {0, 138}, true},
        {"disabled", [&] { c.video.setEnabled(false); }, "Video Settings", {0, 138}, false},
    };
    for (const auto& change : changes) {
        const QList<DesButton*> before = page.rows();
        // A QPointer turns null when its object is destroyed. No event loop runs between the build
        // and the check, so the old row has to be deleted within the call itself, not merely
        // scheduled for deletion.
        const QPointer<DesButton> old = before[4];
        change.change();
        build(100);
        ASSERT_EQ(page.rows().size(), 6) << change.what;
        EXPECT_TRUE(old.isNull()) << change.what << ": the old rows are gone";
        EXPECT_EQ(page.rows()[4]->text(), change.videoText) << change.what;
        EXPECT_EQ(page.rows()[4]->pos(), change.videoAt) << change.what;
        EXPECT_EQ(page.rows()[4]->isEnabled(), change.videoEnabled) << change.what;
    }
    // Another area offset moves the device rows.
    build(200);
    EXPECT_EQ(page.rows()[4]->pos(), QPoint(0, 238));
}

TEST(DescriptionPage, EmptyFixedRowIsDisabledAndRelaysNothing)
{
    WidgetDescription page;
    page.show();
    Carriers c;
    page.updateDescription({&c.description}, {}, 0, {}, 0);
    DesButton* row = page.rows()[0];
    EXPECT_FALSE(row->isEnabled());
    QSignalSpy presses(&c.description, &DesButton::mousePress);
    QSignalSpy enters(&c.description, &DesButton::passEnterEventSignal);
    QTest::mousePress(row, Qt::LeftButton);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(row, &enter);
    // For an ordinary row this signal from the carrier swaps the pair; the empty row's pair must
    // ignore it.
    emit c.description.showEnterEventLeftToRight();
    EXPECT_EQ(presses.size(), 0);
    EXPECT_EQ(enters.size(), 0);
    EXPECT_TRUE(page.rows()[1]->isHidden()) << "its highlighted twin never shows";
}

TEST(DescriptionPage, HoverRelaysThroughTheCarrierUnlessDisabled)
{
    WidgetDescription page;
    Carriers c;
    page.updateDescription({}, {&c.video}, 0, {}, 0);
    QSignalSpy enters(&c.video, &DesButton::passEnterEventSignal);
    QSignalSpy leaves(&c.video, &DesButton::passLeaveEventSignal);
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(page.rows()[0], &enter);
    QCoreApplication::sendEvent(page.rows()[0], &leave);
    EXPECT_EQ(enters.size(), 1);
    EXPECT_EQ(leaves.size(), 1);
    // The carrier is disabled with no rebuild afterwards, so the relay has to respect the state at
    // the time of the hover, not the one at build time.
    c.video.setEnabled(false);
    QCoreApplication::sendEvent(page.rows()[0], &enter);
    EXPECT_EQ(enters.size(), 1);
}

TEST(DescriptionPage, RowPressOpensEvenWhenReleasedOutside)
{
    WidgetDescription page;
    page.resize(258, 500);
    page.show();
    Carriers c;
    page.updateDescription({}, {&c.video}, 0, {}, 0);
    QSignalSpy presses(&c.video, &DesButton::mousePress);
    QTest::mousePress(page.rows()[0], Qt::LeftButton, {}, QPoint(5, 5));
    // The release goes to the page at a point outside the 220 by 38 row. A row relaying on a
    // completed click would stay silent here, so the relay has to hang on the press.
    QTest::mouseRelease(&page, Qt::LeftButton, {}, QPoint(250, 450));
    EXPECT_EQ(presses.size(), 1);
}

TEST(DescriptionPage, ResizingFixesTheRowAreaToThePanelHeight)
{
    WidgetDescription page;
    page.show();
    page.resize(258, 731);
    // Lets pending resize and layout events arrive before the height is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(page.findChild<QWidget*>("desWidget")->height(), 731);
}

} // namespace

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}
