/*
 * Checks the column of frames that shows a test's variations: where each frame stands, how fixed
 * and steppable ones look, and what a drop of one on another does to the test. MakeTest replaces
 * the global CurrentTest and loads its frames on Pulse1, and the checks then read the widgets back
 * by 1-based index. The last test goes through NewTestInfo instead, so its frames come from a
 * loaded definition.
 */
#include "EditorBuilderFixture.h"
#include "platform/ui/VbColour.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/SequenceFrames.h"
#include "vantor/editor/SequenceFrame.h"
#include "vantor/model/CMultiVariations.h"
#include "tests/support/RunPhases.h"

#include <QApplication>
#include <QDropEvent>
#include <QTest>
#include <QMimeData>

namespace {

class SequenceFrames : public editortest::EditorTest {
protected:
    // "N0": numeric Static, "N1": numeric Linear, "S1"/"S2": states.
    void MakeTest(const QStringList& kinds)
    {
        // The ids V1, V2 and so on follow the place in the list, so Order can tell later which
        // variation went where. With {"N1", "S2"} the numeric one becomes V1, and V2 gets the two
        // states S1 and S2.
        CurrentTest = std::make_shared<CTestInfo>();
        int n = 0;
        for (const QString& kind : kinds) {
            const QString id = QStringLiteral("V%1").arg(++n);
            if (kind.startsWith('N')) {
                CurrentTest->AddMultiParam(id, "NUMERIC", id, kind.mid(1).toInt(), "0", "10", "1", "5", "1", "1", "1",
                                           "V");
            } else {
                auto list = std::make_shared<CMultiVariations>();
                std::vector<std::shared_ptr<CMultiVariations>> states;
                for (int k = 1; k <= kind.mid(1).toInt(); ++k) {
                    auto state = std::make_shared<CMultiVariations>();
                    state->Add(QStringLiteral("S%1").arg(k), 0, "0", "1", "0", "1", "1", "1", "0", " ", false);
                    states.push_back(state);
                }
                CurrentTest->AddMultiVariationObject(id, "STATE", states, int(states.size()), 1);
            }
        }
        LoadSequenceFrames();
    }
    SequenceFrame* Frame(int i) const { return Element<SequenceFrame>(Pulse1, QStringLiteral("SeqFrame"), i); }
    int Top(int i) const { return Frame(i)->property("Top").toInt(); }
    // QDropEvent only borrows the mime data, so the unique_ptr has to live until the event is
    // handled. The cast to QObject is needed because QWidget::event is protected; the call is
    // virtual, so the target frame still handles the drop itself.
    void Drop(int source, int target)
    {
        std::unique_ptr<QMimeData> data(Frame(source)->DragData());
        QDropEvent event(QPointF(5, 5), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // The drop the window system delivers at the end of a drag.
        static_cast<QObject*>(Frame(target))->event(&event);
    }
    QString Order() const
    {
        QStringList ids;
        for (int i = 1; i <= CurrentTest->Count(); ++i)
            ids << CurrentTest->Item(i)->VariationID();
        return ids.join(",");
    }
    void SetUp() override
    {
        EditorTest::SetUp();
        MarkRunStopped();
        // The counter is global and outlives a test; a value left by an earlier one would stand
        // for frames this test has not loaded.
        LoadedSequenceFrames = 0;
    }
};

TEST_F(SequenceFrames, TopsAtEqualGapsInReverseOrder)
{
    MakeTest({"N1"});
    EXPECT_EQ(Top(1), 432);
    MakeTest({"N1", "N1", "N1"});
    // Variation 1 stands lowest. Three frames lie 284 apart: 149, 433 and 717.
    EXPECT_EQ(Top(3), 149);
    EXPECT_EQ(Top(2), 433);
    EXPECT_EQ(Top(1), 717);
    EXPECT_FALSE(Frame(1)->isHidden());
    EXPECT_GT(Frame(1)->y(), Frame(3)->y());
    EXPECT_EQ(LoadedSequenceFrames, 3);

    // The same count reuses the frames; another count makes them again.
    QWidget* first = Frame(1);
    // The kinds differ from the first three but the number does not, so the widget must be the
    // same one, restyled at most.
    MakeTest({"N0", "S2", "N1"});
    EXPECT_EQ(Frame(1), first);
    MakeTest({"N1", "N1"});
    EXPECT_EQ(Frame(3), nullptr);
    EXPECT_EQ(Element<QWidget>(Pulse1, QStringLiteral("SeqSpin"), 3), nullptr);
}

TEST_F(SequenceFrames, StylesOfSteppableAndFixedFrames)
{
    MakeTest({"N0", "S1", "S2", "N1"});
    // V1 has a Static ramp and V2 a single state, so neither has a second value to step to.
    for (int i : {1, 2}) {
        EXPECT_EQ(Frame(i)->DragMode(), 0) << i;
        EXPECT_EQ(Frame(i)->palette().color(QPalette::Window), ui::VbColour(0xC0C0C0));
        EXPECT_EQ(ui::ForeColor(Frame(i)), 0xC00000);
        EXPECT_TRUE(Element<QWidget>(Pulse1, QStringLiteral("seqPanel"), i)->isHidden());
        EXPECT_TRUE(Element<QWidget>(Pulse1, QStringLiteral("SeqSpin"), i)->isHidden());
    }
    for (int i : {3, 4}) {
        EXPECT_EQ(Frame(i)->DragMode(), 1) << i;
        EXPECT_EQ(Frame(i)->palette().color(QPalette::Window), ui::VbColour(0x000000));
        EXPECT_EQ(ui::ForeColor(Frame(i)), 0x00FF00);
        EXPECT_FALSE(Element<QWidget>(Pulse1, QStringLiteral("SeqSpin"), i)->isHidden());
        EXPECT_EQ(Element<QWidget>(Pulse1, QStringLiteral("SeqSpin"), i)->toolTip(), "Increments the Current value ");
    }
    // While a test runs the styles stay.
    MarkRunUnderWay();
    SetSequenceFrameStyle(1, true);
    EXPECT_EQ(Frame(1)->DragMode(), 0);
    // The run state is shared beyond this test, so it is put back before the end.
    MarkRunStopped();
}

TEST_F(SequenceFrames, DropsSwapSteppableVariationsOnly)
{
    MakeTest({"N1", "N0", "S2"});
    // Cleared here so that the flag checked below can only come from the drop.
    TestChanged = false;
    Drop(1, 3);
    EXPECT_EQ(Order(), "V3,V2,V1");
    EXPECT_TRUE(TestChanged);
    // The frame keeps its place; only the variations behind the frames change theirs.
    EXPECT_EQ(Top(1), 717);

    Drop(1, 2); // on a fixed frame
    Drop(3, 3); // on itself
    EXPECT_EQ(Order(), "V3,V2,V1");
    // A fixed frame starts no drag: its mouse moves do nothing.
    QTest::mousePress(Frame(2), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseMove(Frame(2), QPoint(60, 40));
    QTest::mouseRelease(Frame(2), Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
    EXPECT_EQ(Order(), "V3,V2,V1");
}

TEST_F(SequenceFrames, TheBuildLoadsAFramePerVariation)
{
    editortest::WriteSettingsFile(QStringLiteral("COILS.INI"), editortest::ShippedFile("COILS.INI"));
    LoadSystem(editortest::TestDefinitions());
    Select(QStringLiteral("AC VOLTAGE DIPS"));
    NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
    // One frame for each variation of the type: VOLTAGE, TEVENT, TINTERVAL and PHASE SELECTION.
    EXPECT_EQ(LoadedSequenceFrames, 4);
    EXPECT_FALSE(Frame(4)->isHidden());
    // A new test's state list holds its first state only, and its ramps are
    // Static: every frame starts fixed.
    EXPECT_EQ(Frame(4)->DragMode(), 0);
    EXPECT_EQ(Frame(1)->DragMode(), 0);
}

} // namespace
