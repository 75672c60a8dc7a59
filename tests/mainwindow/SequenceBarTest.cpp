/*
 * Checks the sequence frames of the main window and the controls around them: captions, percentage
 * bars, stepping order, brackets, drops, knob, comment button and run-time panel. A typical test
 * fills CurrentTest, loads the frames, calls a bar routine or the hook that leads to it, and
 * compares model and window. An index is a one-based position in CurrentTest, so after a reorder
 * the same index means another parameter. Numbers are formatted with the default locale, so tests
 * that expect grouped digits set it first.
 */
#include "tests/mainwindow/SequenceBarFixture.h"

#include "platform/ui/PictureBox.h"
#include "platform/ui/SpinButton.h"
#include "tests/support/ErrorOf.h"
#include "vantor/editor/EditorTabs.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CGenParam.h"
#include "vantor/editor/RefreshNewFileInformation.h"
#include "vantor/sequencebar/SequenceBar.h"
#include "vantor/sequencebar/SequenceBarKnob.h"
#include "vantor/sequencebar/SequenceBarLines.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/sequencebar/Comment.h"
#include "vantor/preview/PreviewHooks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "vantor/forms/StatusBarPanel.h"
#include "tests/support/LookPath.h"
#include "tests/support/RunPhases.h"

namespace {

// Leaving the scope sets the C locale, whatever stood before, so a nested scope would end the
// outer one's setting too.
struct LocaleScope {
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(SequenceBarTest, CaptionsAndBarsFollowTheCurrentValues)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    AddNumeric(QStringLiteral("DOWN"), 1, QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("25"));
    AddNumeric(QStringLiteral("FLAT"), 1, QStringLiteral("40"), QStringLiteral("40"), QStringLiteral("40"));
    AddStates(QStringLiteral("PHASE"), {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")}, 2);
    AddStates(QStringLiteral("ONE"), {QStringLiteral("Only")});
    AddNumeric(QStringLiteral("NEG"), 1, QStringLiteral("-10"), QStringLiteral("-50"), QStringLiteral("-20"));
    AddNumeric(QStringLiteral("HALF"), 1, QStringLiteral("0"), QStringLiteral("200"), QStringLiteral("25"));
    LoadFrames();

    struct Case {
        int index;
        const char* caption;
        int bar;
    };
    // A bar shows how far the value has come from initial to final. DOWN gives (100 - 25) / 100 =
    // 75 %, and NEG gives 10 of 40 = 25 %, so falling and negative ramps count alike. A state list
    // counts the steps between its states: the second of three is 1 of 2 = 50 %. FLAT and ONE have
    // no distance to cover and show 0.
    const Case cases[] = {
        {1, "DOWN = 25 V", 75},  {2, "FLAT = 40 V", 0}, {3, "PHASE = L2", 50},   {4, "ONE = Only", 0},
        {5, "NEG = -20 V", 25},  {6, "HALF = 25 V", 12}, // 12.5 rounds to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // No row expects 33, so a bar that the call failed to write is noticed, also where 0 is
        // expected.
        SetFloodPercent(ControlElement(Pulse1, QStringLiteral("seqPanel"), c.index), 33);
        ShowCurrValues(c.index);
        EXPECT_EQ(Caption(c.index), QString::fromLatin1(c.caption));
        EXPECT_EQ(Bar(c.index), c.bar);
    }
}

TEST_F(SequenceBarTest, RunValuesShowTheRunValueAndTheRunState)
{
    AddNumeric(QStringLiteral("VOLTAGE"), 1, QStringLiteral("0"), QStringLiteral("200"), QStringLiteral("10"));
    AddStates(QStringLiteral("LEVEL"), {QStringLiteral("0"), QStringLiteral("12.7"), QStringLiteral("40")}, 1);
    LoadFrames();
    // The leading blank belongs to the stored text, and the caption must show the number without
    // it. The bar follows the run value too: 150 of 200 is 75 %.
    CurrentTest->Item(1)->Item(1)->SetRunValue(QStringLiteral(" 150"));
    CurrentTest->Item(2)->SetCurrentStateIndex(2); // the run index follows

    ShowRunValues(1);
    ShowRunValues(2);
    EXPECT_EQ(Caption(1), QStringLiteral("VOLTAGE = 150 V"));
    EXPECT_EQ(Bar(1), 75);
    // During a run a state's name shows as it is; while editing it goes
    // through the whole-number format.
    EXPECT_EQ(Caption(2), QStringLiteral("LEVEL = 12.7"));
    EXPECT_EQ(Bar(2), 50);
    ShowCurrValues(2);
    EXPECT_EQ(Caption(2), QStringLiteral("LEVEL = 13"));
    // The current value was left alone by the run value, so the editing view returns to 10 of 200,
    // which is 5 %.
    ShowCurrValues(1);
    EXPECT_EQ(Caption(1), QStringLiteral("VOLTAGE = 10 V"));
    EXPECT_EQ(Bar(1), 5);
}

TEST_F(SequenceBarTest, NumbersFollowTheRegionalSettings)
{
    AddNumeric(QStringLiteral("WHOLE"), 0, QStringLiteral("0"), QStringLiteral("2000"), QStringLiteral("1234.56"),
               QStringLiteral("ms"));
    AddNumeric(QStringLiteral("FRACTION"), 0, QStringLiteral("0"), QStringLiteral("2000"),
               QStringLiteral("1234.56"), QStringLiteral("Hz"), true);
    AddStates(QStringLiteral("NAME"), {QStringLiteral("Phase A"), QStringLiteral("Phase B")}, 1);
    LoadFrames();
    struct Case {
        QLocale locale;
        const char* whole;
        const char* fraction;
    };
    // The last argument of AddNumeric decides the format: WHOLE is rounded from 1234.56 to 1235,
    // FRACTION keeps its decimals. The locale then chooses the grouping and decimal signs.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "WHOLE = 1,235 ms", "FRACTION = 1,234.56 Hz"},
        {QLocale(QLocale::German, QLocale::Germany), "WHOLE = 1.235 ms", "FRACTION = 1.234,56 Hz"},
    };
    for (const Case& c : cases) {
        // The captions are formatted at the moment they are shown, so the locale must be set
        // before ShowCurrValues. The frames need no reload between the rows.
        const LocaleScope scope(c.locale);
        SCOPED_TRACE(c.locale.name().toStdString());
        for (int i = 1; i <= 3; ++i)
            ShowCurrValues(i);
        EXPECT_EQ(Caption(1), QString::fromLatin1(c.whole));
        EXPECT_EQ(Caption(2), QString::fromUtf8(c.fraction));
        // A state name that is no number passes through the whole-number format unchanged.
        EXPECT_EQ(Caption(3), QStringLiteral("NAME = Phase A"));
    }
}

TEST_F(SequenceBarTest, ActiveVariationsMoveAheadInTheSteppingOrder)
{
    struct Case {
        QStringList given; // upper case: steppable, lower case: fixed
        QStringList ordered;
    };
    // The results are as if each steppable parameter found behind a fixed one went to the very
    // front in turn. From b, A, d, C, moving A gives A, b, d, C, and moving C then gives C, A, b,
    // d. The moved ones can therefore end up in reverse order, while the fixed ones keep theirs.
    // With nothing steppable behind a fixed one, the order stays.
    const Case cases[] = {
        {{"a", "b", "C"}, {"C", "a", "b"}},
        {{"b", "A", "d", "C"}, {"C", "A", "b", "d"}},
        {{"a", "b", "c"}, {"a", "b", "c"}},
        {{"A", "B", "C"}, {"A", "B", "C"}},
        {{"A", "b"}, {"A", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.join(QLatin1Char(',')).toStdString());
        // A fresh test drops the parameters of the row before, and LoadFrames then loads the
        // frames for the new ones.
        CurrentTest = std::make_shared<CTestInfo>();
        for (const QString& id : c.given)
            AddByName(id);
        LoadFrames();
        OrderActiveVariations();
        EXPECT_EQ(Order(), c.ordered);
        // The frames are styled for the parameters now at their places.
        for (int i = 1; i <= CurrentTest->Count(); ++i) {
            const bool steppable = CurrentTest->Item(i)->VariationID() == CurrentTest->Item(i)->VariationID().toUpper();
            // Drag mode 1 marks a steppable frame and 0 a fixed one. A frame that kept its old
            // style after the reorder would offer the wrong parameter for dragging.
            EXPECT_EQ(Frame(i)->DragMode(), steppable ? 1 : 0) << i;
        }
    }
}

// AddStates passes mode 0 for both lists, so the mode cannot tell them apart. It is the second
// state of PHASES that makes it steppable and takes it ahead.
TEST_F(SequenceBarTest, AStateListOfOneStateCountsAsFixed)
{
    AddStates(QStringLiteral("one"), {QStringLiteral("L1")});
    AddStates(QStringLiteral("PHASES"), {QStringLiteral("L1"), QStringLiteral("L2")});
    LoadFrames();
    OrderActiveVariations();
    EXPECT_EQ(Order(), (QStringList{QStringLiteral("PHASES"), QStringLiteral("one")}));
}

TEST_F(SequenceBarTest, AClickOnTheHolderReordersButLeavesTheCaptions)
{
    AddByName(QStringLiteral("a"));
    AddByName(QStringLiteral("B"));
    LoadFrames();
    ShowCurrValues(1);
    ShowCurrValues(2);
    // This is the caption of a, which frame 1 goes on showing after the click although B has taken
    // its place. The captions change only when the values are shown again, while the drag modes
    // follow at once.
    const QString first = Caption(1);
    // A click on the frame's border, outside the drawing area.
    QTest::mouseClick(Pulse1->findChild<QWidget*>(QStringLiteral("VariationHolder")), Qt::LeftButton, {},
                      QPoint(1, 1));
    EXPECT_EQ(Order(), (QStringList{QStringLiteral("B"), QStringLiteral("a")}));
    EXPECT_EQ(Caption(1), first);
    EXPECT_EQ(Frame(1)->DragMode(), 1);
    EXPECT_EQ(Frame(2)->DragMode(), 0);
}

TEST_F(SequenceBarTest, BracketsTakeThePaletteColourOfThePreviousSteppablePosition)
{
    AddByName(QStringLiteral("A"));
    AddByName(QStringLiteral("b"));
    AddByName(QStringLiteral("C"));
    LoadFrames();
    QWidget* lines = Pulse1->findChild<QWidget*>(QStringLiteral("Lines"));
    ASSERT_NE(lines, nullptr);
    // Painting is called directly with no event, and the lines it records are then read as
    // numbers, without looking at pixels.
    Lines_Paint(lines, nullptr);
    const QList<SequenceLine>& drawn = DrawnSequenceLines();
    // The spine, then seven lines for each of the two brackets.
    ASSERT_EQ(drawn.size(), 1 + 7 + 7);
    EXPECT_EQ(drawn[0].x1, 500);
    EXPECT_EQ(drawn[0].y2, 1000);
    // Takes the place of a bracket's first line in the list and the frame position it belongs to.
    // The bracket starts 15 above the frame's top and reaches 50 further out for each position, so
    // the brackets of different positions do not run over one another. Its fourth line, at 770, is
    // the one drawn 2 wide.
    const auto check = [&](int first, int index, QRgb colour) {
        const double w = Frame(index)->property("Width").toDouble();
        const double b = Frame(index)->property("Top").toDouble() - 15;
        const double c = w + 50 * index;
        EXPECT_EQ(drawn[first].y1, b);
        EXPECT_EQ(drawn[first].x2, c);
        EXPECT_EQ(drawn[first + 1].x1, c);
        EXPECT_EQ(drawn[first + 1].y2, 990);
        EXPECT_EQ(drawn[first + 3].x1, 770);
        EXPECT_EQ(drawn[first + 3].width, 2);
        EXPECT_EQ(drawn[first].width, 1);
        for (int k = first; k < first + 7; ++k)
            EXPECT_EQ(drawn[k].colour, colour) << k;
    };
    // Position 1 has no steppable position before it and is black. Position 2 is fixed and has no
    // bracket, so the lines of position 3 start at 1 + 7 = 8 and take the colour of position 1.
    check(1, 1, 0x000000);
    // The mask removes the alpha byte that a QRgb carries, because the recorded colours hold none.
    check(8, 3, ui::QBColor(1) & 0xFFFFFFu);

    // The painted surface shows the blue bracket of position 3.
    Pulse1->picPulse->show();
    Pulse1->ShowTestEditorView();
    const QImage image = lines->grab().toImage();
    bool blue = false;
    // Both loops end at the first matching pixel, since one is enough to show that the bracket was
    // painted.
    for (int y = 0; y < image.height() && !blue; ++y)
        for (int x = 0; x < image.width() && !blue; ++x)
            blue = (image.pixel(x, y) & 0xFFFFFFu) == (ui::QBColor(1) & 0xFFFFFFu);
    EXPECT_TRUE(blue);
}

TEST_F(SequenceBarTest, PositionsAboveFifteenTakeThePaletteRoundAgain)
{
    for (int i = 1; i <= 18; ++i)
        AddByName(QStringLiteral("P%1").arg(i));
    LoadFrames();
    Lines_Paint(Pulse1->findChild<QWidget*>(QStringLiteral("Lines")), nullptr);
    const QList<SequenceLine>& drawn = DrawnSequenceLines();
    ASSERT_EQ(drawn.size(), 1 + 18 * 7);
    // Bracket 17 follows position 16 (colour 0), bracket 18 position 17 (1).
    EXPECT_EQ(drawn[1 + 16 * 7].colour, ui::QBColor(0) & 0xFFFFFFu);
    EXPECT_EQ(drawn[1 + 17 * 7].colour, ui::QBColor(1) & 0xFFFFFFu);
}

TEST_F(SequenceBarTest, ARefreshDrawsThePreviewOnceForAllParameters)
{
    for (const char* id : {"a", "B", "c", "D"})
        AddByName(QString::fromLatin1(id));
    LoadFrames();
    CountDraws();
    // With the flag off at the start, the refresh's own redraw counts as a call but not as a draw.
    // The one draw left must then come from the parameters, and the flag has to be on afterwards.
    PreviewRedrawEnabled = false;
    PulseScreenRefresh();
    // The refresh's own redraw (the flag as it stood), then one call per
    // parameter, of which only the last may draw.
    EXPECT_EQ(calls, 1 + 4);
    EXPECT_EQ(draws, 1);
    EXPECT_FALSE(lastForRun);
    EXPECT_TRUE(PreviewRedrawEnabled);
    // B goes to the front first, then D passes it. The captions checked below must name the
    // parameters in this new order, so the refresh has to order before it shows the values.
    EXPECT_EQ(Order(), (QStringList{"D", "B", "a", "c"}));
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(Caption(i).startsWith(CurrentTest->Item(i)->VariationID() + QStringLiteral(" = "))) << i;
}

TEST_F(SequenceBarTest, RunValuesRedrawThePreviewFromTheRunValues)
{
    AddByName(QStringLiteral("A"));
    LoadFrames();
    CountDraws();
    // Called through the hook, as the engine reaches the bar. The preview must be told that it
    // draws for a run, or it would show the editing values.
    EngineWindowHooks().ShowRunValues(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(lastForRun);
    EXPECT_EQ(Caption(1), QStringLiteral("A = 0 V"));
    // A frame that is not loaded is not the engine's concern.
    EngineWindowHooks().ShowRunValues(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(SequenceBarTest, ADropSwapsOnlySteppableFramesButAlwaysRedisplaysAndMarksTheTest)
{
    struct Case {
        int target;
        int source;
        QStringList ordered;
    };
    const Case cases[] = {
        {1, 2, {"B", "A", "c"}}, // two steppable frames change places
        {2, 2, {"A", "B", "c"}}, // dropped on itself
        {3, 1, {"A", "B", "c"}}, // dropped on a fixed frame
    };
    for (const Case& c : cases) {
        // The trace number holds both indexes: 12 is frame 2 dropped on frame 1.
        SCOPED_TRACE(c.target * 10 + c.source);
        CurrentTest = std::make_shared<CTestInfo>();
        AddNumeric(QStringLiteral("A"), 1, QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("5"));
        AddNumeric(QStringLiteral("B"), 1, QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("2"));
        AddNumeric(QStringLiteral("c"), 0, QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("7"));
        LoadFrames();
        // Empty captions prove the redisplay in the rows where the order stays the same and the
        // old texts would have matched anyway.
        for (int i = 1; i <= 3; ++i)
            Frame(i)->setText(QString());
        // Cleared after the parameters and frames are set up, so that the mark can come only from
        // the drop.
        TestChanged = false;
        // The handler is called directly with the target's position and the dragged frame, so no
        // mouse drag has to be played.
        SequenceFrame::DropHandler()(c.target, Frame(c.source));
        EXPECT_EQ(Order(), c.ordered);
        EXPECT_TRUE(TestChanged);
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(Caption(i).startsWith(CurrentTest->Item(i)->VariationID() + QStringLiteral(" = "))) << i;
    }
}

TEST_F(SequenceBarTest, TheKnobsValuePointerIsRedOutsideTheBand)
{
    auto* knob = Pulse1->findChild<CoilCurrentKnob*>(QStringLiteral("CWAmps"));
    ASSERT_NE(knob, nullptr);
    // The second figure is the scale's minimum, and pointers 2 and 3 mark the band from 4 to 6.
    EngineWindowHooks().SetKnobScale({5, 3.96, 6.06, 6, 4, 4, 6});
    EXPECT_EQ(knob->Minimum(), 3.96);
    EXPECT_EQ(knob->PointerValue(2), 4);
    EXPECT_EQ(knob->PointerValue(3), 6);
    struct Case {
        double value;
        QColor colour;
    };
    // The limits belong to the band: 4 and 6 are still green, 3.9 and 6.01 are red. The value 3.9
    // also lies below the scale's minimum of 3.96, and the knob must still report it as given.
    const Case cases[] = {{5, QColor(0, 255, 0)}, {3.9, QColor(255, 0, 0)}, {4, QColor(0, 255, 0)},
                          {6, QColor(0, 255, 0)}, {6.01, QColor(255, 0, 0)}};
    for (const Case& c : cases) {
        EngineWindowHooks().SetKnobValue(c.value);
        EXPECT_EQ(knob->Value(), c.value);
        EXPECT_EQ(knob->PointerColor(1), c.colour) << c.value;
    }
}

TEST_F(SequenceBarTest, TheCommentButtonEditsCommentsWhilePausedAndTheDescriptionOtherwise)
{
    auto* button = Pulse1->findChild<QPushButton*>(QStringLiteral("P1Comment"));
    ASSERT_NE(button, nullptr);
    CurrentTest->SetDescription(QStringLiteral("old description"));
    CurrentTest->SetCOMMENTS(QStringLiteral("old comments"));
    QString title;
    QString shownText;
    // Answers the comment window with a new text and OK.
    const auto answer = [&] {
        // The comment window is modal, so the click does not return until it is closed. The answer
        // is therefore queued before the click and runs in the window's own event loop. A failed
        // ASSERT_NE leaves only this lambda, not the test.
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<Comment*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            title = window->PanDialogTitle->text();
            shownText = window->TxtComment->toPlainText();
            window->TxtComment->setPlainText(QStringLiteral("typed"));
            window->CmdOk->click();
        });
    };
    MarkRunPaused();
    answer();
    button->click();
    EXPECT_EQ(title, QStringLiteral("Test Comment"));
    EXPECT_EQ(shownText, QStringLiteral("old comments"));
    EXPECT_EQ(CurrentTest->COMMENTS(), QStringLiteral("typed"));
    EXPECT_EQ(CurrentTest->Description(), QStringLiteral("old description"));
    // The window's cursor must be the arrow again once the comment window has closed.
    EXPECT_EQ(Pulse1->cursor().shape(), Qt::ArrowCursor);

    MarkRunFinished();
    answer();
    button->click();
    EXPECT_EQ(title, QStringLiteral("Test Description"));
    EXPECT_EQ(shownText, QStringLiteral("old description"));
    EXPECT_EQ(CurrentTest->Description(), QStringLiteral("typed"));

    MarkRunUnderWay();
    // The title still holds the text of the last round. No answer is queued this time, because no
    // window may open while the test runs, and processEvents gives a delayed one the chance to
    // show itself.
    title.clear();
    button->click();
    QApplication::processEvents();
    EXPECT_TRUE(title.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SequenceBarTest, TheCommentButtonsHintComesAndGoes)
{
    P1Comment_MouseMove();
    EXPECT_EQ(Pulse1->Panel(1)->Text(), QStringLiteral("Insert a comment"));
    P1Comment_LostFocus();
    EXPECT_EQ(Pulse1->Panel(1)->Text(), QString());
}

TEST_F(SequenceBarTest, TheRunTimeControlIsLaidOutAlongTheFootOfTheEditor)
{
    QWidget* picPulse = Pulse1->picPulse;
    // The layout is reckoned in twips, 15 to a pixel, so this size is 759 by 457 pixels.
    picPulse->resize(TwipsToPixels(11385), TwipsToPixels(6855));
    auto* frame = Pulse1->findChild<QWidget*>(QStringLiteral("fraRunTimeControl"));
    auto* unit = Pulse1->findChild<QWidget*>(QStringLiteral("Label4_1"));
    auto* caption = Pulse1->findChild<QWidget*>(QStringLiteral("TimeRemaining"));
    auto* controls = Pulse1->findChild<QWidget*>(QStringLiteral("picControls"));
    ASSERT_TRUE(frame && unit && caption && controls);
    // The positions of TimeGone and the unit label are compared below, which needs both in the
    // coordinates of this frame.
    ASSERT_EQ(Pulse1->TimeGone->parentWidget(), frame);
    ResizeRunTimeControl();
    // Integer division drops the part of a pixel, so the expected figures repeat the same order of
    // operations. A frame 60 pixels high would give (6855 - 900 - 100) / 15 = 390.
    EXPECT_EQ(frame->y(), (6855 - frame->height() * 15 - 100) / 15);
    EXPECT_EQ(frame->width(), (picPulse->width() * 15 - 100) / 15);
    // The row is placed from the right: first the unit label, then TimeGone to the left of it,
    // then the caption at the same x as TimeGone. A change to the unit label's place moves the
    // other two.
    EXPECT_EQ(unit->x(), (frame->width() * 15 - unit->width() * 15 - 600) / 15);
    EXPECT_EQ(Pulse1->TimeGone->x(), (unit->x() * 15 - Pulse1->TimeGone->width() * 15 - 100) / 15);
    EXPECT_EQ(caption->x(), Pulse1->TimeGone->x());
    EXPECT_EQ(controls->x(), (frame->width() * 15 / 2 - controls->width() * 15 / 2) / 15);
    // The time rows sit in the panel.
    for (const char* name : {"txtDuration", "cmbStepDurationMode", "Label10"})
        EXPECT_EQ(Pulse1->findChild<QWidget*>(QString::fromLatin1(name))->parentWidget(), controls) << name;
    Pulse1->show();
    Pulse1->ShowTestEditorView();
    EXPECT_TRUE(frame->grab().save(testsupport::LookPath(QStringLiteral("SequenceBar-runtime.png"))));
}

TEST_F(SequenceBarTest, TheEditorsRefreshAndThePreviewReachTheWindow)
{
    // An unset step would throw when called, so the test makes sure first that the window has
    // registered it.
    ASSERT_TRUE(EditorRedisplaySteps().PulseScreenRefresh);
    AddByName(QStringLiteral("a"));
    AddByName(QStringLiteral("B"));
    LoadFrames();
    EditorRedisplaySteps().PulseScreenRefresh();
    EXPECT_EQ(Order(), (QStringList{"B", "a"}));
    EXPECT_EQ(Caption(2), QStringLiteral("a = 0 V"));

    ASSERT_TRUE(PreviewHooks().IdentifierTag);
    // Before the editor has pages the preview reads the test's own order.
    const int pages = LoadedVariationPages;
    // The page count is a global, set by hand here to choose where the tag comes from. With no
    // pages, position 2 is read from the test, where the refresh has put a, and the tag comes back
    // in upper case.
    LoadedVariationPages = 0;
    EXPECT_EQ(PreviewHooks().IdentifierTag(2), QStringLiteral("A"));
    ASSERT_TRUE(PreviewHooks().IdentifierTag);
    LoadedVariationPages = 7;
    auto* label = new QLabel(Pulse1->picPulse);
    // The index is part of the object name, so this label serves as element 7. Nothing carries the
    // index 8, and asking for it raises error 340.
    label->setObjectName(QStringLiteral("lblIdentifier_7"));
    label->setProperty("Tag", QStringLiteral("FREQUENCY"));
    EXPECT_EQ(PreviewHooks().IdentifierTag(7), QStringLiteral("FREQUENCY"));
    EXPECT_EQ(testsupport::ErrorOf([] { PreviewHooks().IdentifierTag(8); }), 340);
    // The count outlives the window, so it goes back to what it was before the test.
    LoadedVariationPages = pages;
}

TEST_F(SequenceBarTest, TheSequenceBarRendersTidily)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    AddNumeric(QStringLiteral("VOLTAGE"), 1, QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("40"));
    AddStates(QStringLiteral("PHASE"), {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")}, 3);
    AddNumeric(QStringLiteral("FREQUENCY"), 0, QStringLiteral("50"), QStringLiteral("50"), QStringLiteral("50"),
               QStringLiteral("Hz"));
    LoadFrames();
    Pulse1->show();
    Pulse1->ShowTestEditorView();
    PulseScreenRefresh();
    QWidget* holder = Pulse1->findChild<QWidget*>(QStringLiteral("VariationHolder"));
    // Both steppable parameters already stand ahead of the fixed one, so the refresh leaves them
    // at 1 and 2. State 3 of 3 fills its bar.
    EXPECT_EQ(Bar(1), 40);
    EXPECT_EQ(Bar(2), 100);
    EXPECT_TRUE(holder->grab().save(testsupport::LookPath(QStringLiteral("SequenceBar-frames.png"))));
    EXPECT_TRUE(Pulse1->grab().save(testsupport::LookPath(QStringLiteral("SequenceBar-window.png"))));
}

// The columns at the inside edges of a bar show only the flood and the
// panel's grey: a percentage drawn too large for the bar runs over them.
static QStringList TextAtTheBarsEdges(QWidget* bar)
{
    auto* panel = qobject_cast<QFrame*>(bar);
    // The border of a framed panel has colours of its own, so the columns are taken from inside
    // it.
    const QRect inside = panel ? panel->contentsRect() : bar->rect();
    const QImage image = bar->grab().toImage();
    // The grabbed image counts device pixels. At a scale of 2, column 10 of the widget is column
    // 20 of the image.
    const qreal scale = image.width() / qreal(bar->width());
    QStringList found;
    for (const int x : {inside.left(), inside.right()})
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            const QColor colour = image.pixelColor(int(x * scale), int(y * scale));
            // The colours are compared exactly, so even the softened edge of a digit is reported,
            // with its place and colour.
            if (colour != QColor(0, 0, 255) && colour != QColor(192, 192, 192))
                found << QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(colour.name());
        }
    return found;
}

// A stepping frame shows its percentage whole in its bar, its value in the
// spin button beside it, and the spin button follows each step.
TEST_F(SequenceBarTest, ASteppingFrameShowsItsPercentageAndValueWhole)
{
    const LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    AddNumeric(QStringLiteral("VOLTAGE"), 1, QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("40"));
    AddStates(QStringLiteral("PHASE"), {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("PHASES A-B")}, 3);
    AddNumeric(QStringLiteral("Number of Events"), 1, QStringLiteral("1"), QStringLiteral("10000"),
               QStringLiteral("10000"), QStringLiteral("events"));
    LoadFrames();
    Pulse1->resize(1024, 768);
    Pulse1->show();
    Pulse1->ShowTestEditorView();
    PulseScreenRefresh();
    // Lets the pending layout and show events run, because the checks below measure real geometry.
    QApplication::processEvents();
    const auto spin = [](int i) { return Element<ui::SpinButton>(Pulse1, QStringLiteral("SeqSpin"), i); };
    struct Case {
        int frame;
        const char* value;
        int percent;
    };
    // The third value needs the English locale for its comma. Its ramp runs from 1 to 10000 and
    // stands at the end, so the bar is full although the range does not start at 0.
    for (const Case& c : {Case{1, "40", 40}, Case{2, "PHASES A-B", 100}, Case{3, "10,000", 100}}) {
        SCOPED_TRACE(c.frame);
        ASSERT_NE(spin(c.frame), nullptr);
        EXPECT_EQ(spin(c.frame)->ShownText(), c.value);
        EXPECT_EQ(spin(c.frame)->text(), c.value);
        EXPECT_EQ(Bar(c.frame), c.percent);
        QWidget* bar = ControlElement(Pulse1, QStringLiteral("seqPanel"), c.frame);
        EXPECT_EQ(TextAtTheBarsEdges(bar), QStringList());
        // Neither part covers the other or leaves the frame.
        EXPECT_TRUE(Frame(c.frame)->rect().contains(spin(c.frame)->geometry()));
        EXPECT_FALSE(bar->geometry().intersects(spin(c.frame)->geometry()));
        // The edit field must be at least as wide as the text in the button's font, or the value
        // would be cut off even though ShownText returns it whole.
        EXPECT_GE(spin(c.frame)->findChild<QLineEdit*>()->width(),
                  spin(c.frame)->fontMetrics().horizontalAdvance(QString::fromLatin1(c.value)));
    }
    EXPECT_TRUE(Pulse1->findChild<QWidget*>(QStringLiteral("VariationHolder"))
                    ->grab()
                    .save(testsupport::LookPath(QStringLiteral("SequenceBar-stepping.png"))));

    // The arrows step the value the spin button shows; typing changes nothing.
    spin(1)->stepUp();
    EXPECT_EQ(CurrentTest->Item(1)->Item(1)->CurrValue(), "41");
    EXPECT_EQ(spin(1)->text(), "41");
    EXPECT_EQ(Caption(1), "VOLTAGE = 41 V");
    // The Down key steps as the arrow does and brings the value back to 40, which the typed digit
    // must then leave alone.
    QTest::keyClick(spin(1), Qt::Key_Down);
    EXPECT_EQ(spin(1)->text(), "40");
    QTest::keyClicks(spin(1), "7");
    EXPECT_EQ(spin(1)->text(), "40");
    EXPECT_EQ(CurrentTest->Item(1)->Item(1)->CurrValue(), "40");
    EXPECT_TRUE(TestChanged);
}

TEST_F(SequenceBarTest, APowerMagneticsTypeShowsTheTargetCoilCurrentOnTheKnob)
{
    auto* knob = Pulse1->findChild<CoilCurrentKnob*>(QStringLiteral("CWAmps"));
    ASSERT_NE(knob, nullptr);
    AddNumeric(QStringLiteral("FIELD"), 1, QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("50"),
               QStringLiteral("A/m"));
    CurrentTest->AddGenParam(QStringLiteral("TOLERANCE"), QStringLiteral("%"));
    // The tolerance sets the band around the target current. The field of 50 with a coil factor of
    // 10 gives a target of 5, and 10 % of that is 0.5, so the band runs from 4.5 to 5.5.
    CurrentTest->GenParamItem(QStringLiteral("TOLERANCE"))->SetValue(QStringLiteral("10"));
    CurrentTest->SpecialObject = std::make_shared<CCoil>();
    CurrentTest->SpecialObject->SetCoilFactor(QStringLiteral("10"));
    LoadFrames();
    struct Case {
        const char* type;
        double value;
    };
    const Case cases[] = {{"AC Voltage Dips", 0}, {"Power Magnetics Continuous", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Set to 0 so that the first row shows a type without a coil current leaving the knob
        // alone, and the second must move it.
        knob->SetValue(0);
        Pulse1->cmbPulseList->clear();
        // An item added to an emptied combo box becomes the current one, so this also selects the
        // type.
        Pulse1->cmbPulseList->addItem(QString::fromLatin1(c.type));
        ShowCurrValues(1);
        EXPECT_DOUBLE_EQ(knob->Value(), c.value);
    }
    EXPECT_DOUBLE_EQ(knob->PointerValue(2), 4.5);
    EXPECT_DOUBLE_EQ(knob->PointerValue(3), 5.5);
    EXPECT_EQ(knob->PointerColor(1), QColor(0, 255, 0));
    Pulse1->cmbPulseList->clear();
    knob->show();
    // 5.8 is outside the band that the last row left on the knob, so the pointer turns red without
    // the scale being set again.
    EngineWindowHooks().SetKnobValue(5.8);
    EXPECT_EQ(knob->PointerColor(1), QColor(255, 0, 0));
    EXPECT_TRUE(knob->grab().save(testsupport::LookPath(QStringLiteral("SequenceBar-knob.png"))));
}

TEST_F(SequenceBarTest, WithoutATestTheRoutinesRaiseNoObject)
{
    CurrentTest.reset();
    // With no CurrentTest these must raise error 91 instead of following a null pointer. ErrorOf
    // turns the raised error into its number and gives 0 when none was raised.
    const std::function<void()> calls[] = {[] { PulseScreenRefresh(); }, [] { ShowCurrValues(1); },
                                           [] { ShowRunValues(1); }, [] { GetVariationID(1); }};
    for (const auto& call : calls)
        EXPECT_EQ(testsupport::ErrorOf(call), 91);
    // The window's activation finds nothing to order.
    EXPECT_EQ(testsupport::ErrorOf([] { OrderActiveVariations(); }), 0);
}
