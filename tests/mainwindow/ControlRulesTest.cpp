/*
 * Works the main window's controls from code and checks the rules they keep: which coil a
 * power-magnetics test holds, how often a list reports a selection, what the user's rights hold
 * back, and File New after a report. The fixtures build on shared file and variation fixtures, and
 * Build chooses the test type that makes up the editor. The tests act on program-wide state such
 * as Pulse1, CurrentTest, CoilList and TestChanged, so the rights and the drop handler are put
 * back after use. Changed rights reach the controls through ApplyUserRights, which therefore has
 * to follow each change.
 */
#include "NumericFieldsFixture.h"
#include "RunTestSupport.h"
#include "TestFileFixture.h"

#include "platform/profile/Profile.h"
#include "platform/ui/MenuEntries.h"
#include "vantor/config/SystemControls.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/engines/frmCoilsManager.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/editor/SequenceFrame.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/mainwindow/SupportForm.h"
#include "vantor/mainwindow/UserAccess.h"

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QtTest/QTest>

namespace {

// A file that cannot be opened fails the test without stopping it; the text returned is then
// empty.
QString FileText(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// A missing field gives a text of its own instead of a null pointer, so the comparison fails and
// shows the reason.
QString FieldText(const char* name)
{
    auto* field = Pulse1->findChild<QLineEdit*>(QString::fromLatin1(name));
    return field ? field->text() : QStringLiteral("<missing>");
}

// The count is a property of a child object of the list. -1 means that the list has no such child,
// which differs from 0, a list not clicked yet.
int Clicks(const QComboBox* list)
{
    const QObject* watcher = list->findChild<QObject*>(QStringLiteral("SelectionClick"));
    return watcher ? watcher->property("Clicks").toInt() : -1;
}

// A power-magnetics test whose coil is the database's second.
class SecondCoil : public testfiletest::FileTest {
protected:
    // A fatal failure here keeps the test body from running, so the body may use names and coil 2
    // without checking them again.
    void SetUp() override
    {
        FileTest::SetUp();
        Build(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
        TestChanged = false;
        names = Pulse1->findChild<QComboBox*>(QStringLiteral("cmbName"));
        ASSERT_NE(names, nullptr);
        ASSERT_GE(CoilList->Count(), 2);
    }
    // Compares the test's own coil, the list and the text fields with the database's coil k. Coils
    // count from 1 and list entries from 0, so coil 2 is entry 1. The fatal check leaves only this
    // method; the calling test goes on.
    void ExpectCoil(int k, const char* when)
    {
        const std::shared_ptr<CCoil> coil = CoilList->Item(k);
        ASSERT_TRUE(CurrentTest->SpecialObject) << when;
        EXPECT_EQ(CurrentTest->SpecialObject->CoilName(), coil->CoilName()) << when;
        EXPECT_EQ(CurrentTest->SpecialObject->CoilFactor(), coil->CoilFactor()) << when;
        EXPECT_EQ(names->currentIndex(), k - 1) << when;
        EXPECT_EQ(FieldText("txtDescription"), coil->Description()) << when;
        EXPECT_EQ(FieldText("txtCoilFactor"), coil->CoilFactor()) << when;
        EXPECT_EQ(FieldText("txtSwitchSetting"), coil->SwitchSetting()) << when;
    }

    QComboBox* names = nullptr;
};

TEST_F(SecondCoil, StaysTheTestsCoilAfterActivationInTheSavedFileAndAfterOpeningIt)
{
    names->setCurrentIndex(1);
    ExpectCoil(2, "chosen");

    // Another window closing, or the operator coming back from another
    // program, activates the window.
    ActivateHandler();
    ExpectCoil(2, "after activation");

    const QString file = Path(QStringLiteral("second coil.PLS"));
    Choose(file);
    mnuSaveAs_Click();
    const QString saved = FileText(file);
    // Both checks are needed: the second fails if the first coil's name was written as well as, or
    // instead of, the chosen one.
    EXPECT_TRUE(saved.contains(CoilList->Item(2)->CoilName())) << saved.toStdString();
    EXPECT_FALSE(saved.contains(CoilList->Item(1)->CoilName()));

    // Back to the first coil, then the file opened again.
    names->setCurrentIndex(0);
    ExpectCoil(1, "first chosen again");
    // Choosing a coil may mark the test as changed; the flag is cleared so that the file is opened
    // over an unchanged test.
    TestChanged = false;
    Choose(file);
    mnuOpen_Click();
    ExpectCoil(2, "after opening the file");
    ActivateHandler();
    ExpectCoil(2, "after opening and activation");
}

// Every list of the program runs its Click once when code changes its
// selection, and none when entries are added around the selection.
class ProgramLists : public testfiletest::FileTest {};

TEST_F(ProgramLists, ASelectionByCodeClicksOnceAndAddedEntriesClickNone)
{
    Build(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    TestChanged = false;
    frmCoilsManager coils;
    SupportForm support;
    // The pointers turn null when their list is deleted. A name that finds nothing and a list
    // destroyed by its own selection thus both end in a failed check, not in a dangling pointer.
    QList<QPointer<QComboBox>> lists;
    for (const char* name : {"cmbName", "cmbTestDurationMode", "cmbStepDurationMode", "DelayMode"})
        lists << Pulse1->findChild<QComboBox*>(QString::fromLatin1(name));
    // Takes numbered elements from 1 up, such as cmbEditGeneral_12, but not an element _0 or a
    // name with something after the number.
    for (QComboBox* list : Pulse1->findChildren<QComboBox*>(
             QRegularExpression(QStringLiteral("^(cmbListGeneral|cmbEditGeneral|cmbVoltAngle)_[1-9]\\d*$"))))
        lists << list;
    lists << coils.findChild<QComboBox*>(QStringLiteral("cmbCoilSelect"))
          << support.findChild<QComboBox*>(QStringLiteral("Combo1"))
          << Pulse1->cmbPulseList; // last: choosing a type rebuilds the editor
    int checked = 0;
    for (const QPointer<QComboBox>& list : lists) {
        ASSERT_TRUE(list);
        const std::string name = list->objectName().toStdString();
        ASSERT_GE(Clicks(list), 0) << name << " has no Click rule";
        if (list->count() < 2)
            continue;
        ++checked;
        const int before = Clicks(list);
        // The new entry has to differ from the current one, or Qt reports no change: from entry 1
        // it goes to 0, from any other, or from no selection, to 1.
        const int other = list->currentIndex() == 1 ? 0 : 1;
        TestChanged = false;
        list->setCurrentIndex(other);
        ASSERT_TRUE(list) << name;
        EXPECT_EQ(Clicks(list), before + 1) << name;
        EXPECT_EQ(list->currentIndex(), other) << name;
        // Entries below and above the selection move it but choose nothing.
        list->addItem(QStringLiteral("added below"));
        // With entry 1 selected, the entry added at the end leaves the index at 1 and the one
        // inserted at the top moves it to 2, while the click count stays at before + 1.
        list->insertItem(0, QStringLiteral("added above"));
        EXPECT_EQ(Clicks(list), before + 1) << name;
        EXPECT_EQ(list->currentIndex(), other + 1) << name;
        list->removeItem(0);
        list->removeItem(list->count() - 1);
    }
    // Lists with fewer than two entries are passed over, so this floor keeps the test from
    // succeeding with hardly a list tried.
    EXPECT_GE(checked, 5);
}

// The user's rights with the edit right withdrawn, on a test whose frames
// and value boxes the editor made at run time.
class EditRights : public variationtest::VariationEditorTest {
protected:
    void SetUp() override
    {
        VariationEditorTest::SetUp();
        WriteSettings("[GENERAL]\r\nUAM=TRUE\r\n");
        manager = std::make_shared<runtest::RightsStandIn>();
        UserAccessServer = manager;
        Build(QStringLiteral("RAMP TEST"));
    }
    void TearDown() override
    {
        manager->rights = 7;
        ApplyUserRights();
        UserAccessServer.reset();
        WriteSettings("[GENERAL]\r\nUAM=FALSE\r\n");
        VariationEditorTest::TearDown();
    }
    static void WriteSettings(const QByteArray& text)
    {
        ASSERT_TRUE(platform::profile::ReplaceFileAtomically(platform::profile::ResolvePath(SettingsFileName), text));
    }
    // 7 carries both the edit and the run right; 6, which is 7 less 1, lacks the edit right, and
    // 3, which is 7 less 4, lacks the run right.
    void Apply(int rights)
    {
        manager->rights = rights;
        ApplyUserRights();
    }
    // Elements count from 1 to the number of the test's items. Those not found are left out, so
    // the result can be shorter than that count, even empty.
    QList<QWidget*> RunTimeElements(const char* name) const
    {
        QList<QWidget*> elements;
        for (int i = 1; i <= CurrentTest->Count(); ++i)
            if (QWidget* element = ControlElement(Pulse1, QString::fromLatin1(name), i))
                elements << element;
        return elements;
    }

    // Shared with UserAccessServer; the fixture keeps its own pointer to change the rights after
    // handing the object over.
    std::shared_ptr<runtest::RightsStandIn> manager;
};

// Counts the presses a control's own handlers would see.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    // Returning false passes the event on, so counting does not change what the control does.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

TEST_F(EditRights, WithoutTheRightNoRunTimeFrameDragsAndNoSpinSteps)
{
    Apply(6);
    const QList<QWidget*> frames = RunTimeElements("SeqFrame");
    const QList<QWidget*> spins = RunTimeElements("SeqSpin");
    ASSERT_GE(frames.size(), 2);
    ASSERT_FALSE(spins.isEmpty());
    for (QWidget* frame : frames)
        EXPECT_FALSE(frame->isEnabled()) << frame->objectName().toStdString();

    // A press and a move with the button held start a frame's drag: the
    // frame never sees them.
    auto* source = static_cast<SequenceFrame*>(frames[0]);
    PressCounter counter;
    // An event filter is called before the control's own handlers, so a count of 0 means that none
    // of them saw the press.
    source->installEventFilter(&counter);
    QTest::mousePress(source, Qt::LeftButton);
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 10), source->mapToGlobal(QPointF(30, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(source, &move);
    QTest::mouseRelease(source, Qt::LeftButton);
    EXPECT_EQ(counter.presses, 0);

    // Nor is a frame dropped on a held frame: the steps keep their order.
    int drops = 0;
    // A copy of the handler, not a reference to it, since the next line replaces it. The counting
    // handler refers to the local drops and must be gone before this test returns.
    const auto savedDrop = SequenceFrame::DropHandler();
    SequenceFrame::DropHandler() = [&](int, QWidget*) { ++drops; };
    QMimeData* data = source->DragData();
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frames[1], &drop);
    SequenceFrame::DropHandler() = savedDrop;
    // The drop event does not own its data, so the test deletes it once the event has been
    // handled.
    delete data;
    EXPECT_EQ(drops, 0);

    for (QWidget* widget : spins) {
        auto* spin = static_cast<QSpinBox*>(widget);
        EXPECT_FALSE(spin->isEnabled()) << spin->objectName().toStdString();
        // Cleared for each box, so that a change is reported against the box that caused it. The
        // key and the wheel turn of 120, one notch in Qt, would each step a box that takes input.
        TestChanged = false;
        QTest::keyClick(spin, Qt::Key_Up);
        QWheelEvent wheel(QPointF(5, 5), spin->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(spin, &wheel);
        EXPECT_EQ(spin->value(), 0);
        EXPECT_FALSE(TestChanged) << spin->objectName().toStdString();
    }
}

TEST_F(EditRights, WithTheRightEveryValueBoxOfEveryVariedParameterTakesTyping)
{
    Apply(6);
    QLineEdit* held = Initial("LEVEL");
    const QString before = held->text();
    QTest::keyClicks(held, QStringLiteral("1"));
    EXPECT_EQ(held->text(), before);
    Apply(7);
    int boxes = 0;
    for (const char* id : {"LEVEL", "WIDTH", "COUNT"}) {
        ASSERT_NE(Step(id), nullptr) << id;
        EXPECT_TRUE(Step(id)->isEnabled()) << id;
        for (QLineEdit* box : {Initial(id), Final(id)}) {
            ASSERT_NE(box, nullptr) << id;
            ++boxes;
            EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
            // Emptied first, so that the text read back is the typed key alone.
            box->clear();
            QTest::keyClicks(box, QStringLiteral("1"));
            EXPECT_EQ(box->text(), "1") << box->objectName().toStdString();
        }
    }
    // Three parameters with an initial and a final box each: 3 x 2 = 6.
    EXPECT_EQ(boxes, 6);
    for (QWidget* frame : RunTimeElements("SeqFrame"))
        EXPECT_TRUE(frame->isEnabled());
    for (QWidget* spin : RunTimeElements("SeqSpin"))
        EXPECT_TRUE(spin->isEnabled());
}

TEST_F(EditRights, ANewElementTakesItsGroupsStateAndTheEndOfARunGivesBackWhatTheRightsAllow)
{
    Apply(6);
    // Elements made after the rights were applied, as a test with more
    // steps makes them.
    QList<QWidget*> made;
    for (const char* name : {"SeqFrame", "SeqSpin", "txtInitialValue", "txtFinalValue", "txtStepValue"}) {
        // Number 60 must be free, or the load below would not show how a newly made element gets
        // its state.
        ASSERT_EQ(ControlElement(Pulse1, QString::fromLatin1(name), 60), nullptr);
        made << LoadControlElement(Pulse1, QString::fromLatin1(name), 60);
        ASSERT_NE(made.last(), nullptr) << name;
        EXPECT_FALSE(made.last()->isEnabled()) << name;
    }
    Apply(7);
    for (QWidget* element : made)
        EXPECT_TRUE(element->isEnabled()) << element->objectName().toStdString();
    Apply(6);
    // The test made these elements and deletes them; the pointers left in the list must not be
    // used after this.
    qDeleteAll(made);

    // Holding and freeing the controls stands for a run's start and end. Freeing must not go
    // beyond the rights: under 6 the value boxes stay held while GO comes back.
    EnableTestControls(false);
    EnableTestControls(true);
    for (QWidget* spin : RunTimeElements("SeqSpin"))
        EXPECT_FALSE(spin->isEnabled()) << spin->objectName().toStdString();
    EXPECT_FALSE(Pulse1->txtDuration->isEnabled());
    EXPECT_TRUE(Pulse1->cmdGOButton->isEnabled());

    // With the run right withdrawn instead, the run ends with the run
    // buttons held, and the right coming back frees them.
    Apply(3);
    EnableTestControls(false);
    EnableTestControls(true);
    EXPECT_FALSE(Pulse1->cmdGOButton->isEnabled());
    for (QWidget* spin : RunTimeElements("SeqSpin"))
        EXPECT_TRUE(spin->isEnabled()) << spin->objectName().toStdString();
    Apply(7);
    EXPECT_TRUE(Pulse1->cmdGOButton->isEnabled());
}

// The commonest flow: a run, "Yes" to the report, back to the editor.
class NewAfterReport : public testfiletest::FileTest {
protected:
    // The test opens the report view without a run before it, so the report's data is set up here.
    void SetUp() override
    {
        FileTest::SetUp();
        InitReportInfo();
    }
};

TEST_F(NewAfterReport, FileNewIsEnabledAgainAndMakesANewTest)
{
    ShowReportView();
    QAction* newEntry = ui::MenuEntry(Pulse1, QStringLiteral("mnuNew"));
    ASSERT_NE(newEntry, nullptr);
    EXPECT_FALSE(newEntry->isEnabled());
    Pulse1->ShowTestEditorView();
    EXPECT_TRUE(newEntry->isEnabled());
    const QList<int> elements = NewPulseElements(Pulse1);
    ASSERT_GE(elements.size(), 2);
    for (int index : elements)
        EXPECT_TRUE(NewPulseElement(Pulse1, index)->isEnabled()) << index;

    // Holding the old test keeps it alive, so a new one cannot be given the same address and the
    // comparison below is sound.
    const std::shared_ptr<CTestInfo> before = CurrentTest;
    // Menu elements count from 1 and list entries from 0. With entry 0 current, element 2 chooses
    // entry 1; otherwise element 1 chooses entry 0. The type is thus always another one.
    const int other = Pulse1->cmbPulseList->currentIndex() == 0 ? 2 : 1;
    TestChanged = false;
    NewPulseElement(Pulse1, other)->trigger();
    EXPECT_NE(CurrentTest, before);
    EXPECT_EQ(CurrentTest->PulseType(), Pulse1->cmbPulseList->itemText(other - 1));
    EXPECT_EQ(Pulse1->cmbPulseList->currentIndex(), other - 1);
}

} // namespace
