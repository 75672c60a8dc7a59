#include "EditorValidationFixture.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "tests/support/RunPhases.h"

namespace {

using editorvalidation::EditorFixture;

const QString kNote = QStringLiteral("Due to the fact that Tevent or TInterval are not integral whole periods Tinterval "
                                     "has been rounded down to the nearest whole number.");

class EditorValidation : public EditorFixture {
protected:
    // The first entry of a varied parameter with its ramp as given; the
    // start value is the initial value.
    static void SetRamp(const QString& id, int mode, const QString& initial, const QString& final,
                        const QString& step, const QString& minStep)
    {
        const auto entry = CurrentTest->Item(id)->Item(1);
        entry->SetMode(0);
        entry->SetMinStepValue(minStep);
        entry->SetInitialValue(initial);
        entry->SetFinalValue(final);
        entry->SetStepValue(step);
        entry->SetMode(mode);
        entry->SetCurrValue(initial);
    }
    // The one message the validation showed ("" when none).
    QString Message() const
    {
        if (Shown().isEmpty())
            return {};
        EXPECT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown().last().title, "Test Sequnce Error");
        return Shown().last().prompt;
    }
};

TEST_F(EditorValidation, RampRules)
{
    const QString invalid =
        QStringLiteral("Message 1 : Invalid Test Setup \r\rThe setup information for the Test is incorrect\r");
    const struct {
        int mode;
        const char* initial;
        const char* final;
        const char* step;
        const char* minStep;
        bool valid;
        const char* message;
    } cases[] = {
        {0, "20", "100", "500", "1", true, ""},
        {1, "0", "100", "10", "1", true, ""},
        // Equal ends: the range is the minimum step.
        {1, "50", "50", "1", "1", true, ""},
        {1, "50", "50", "2", "1", false, "The LEVEL step value should be less than  1\r"},
        {1, "0", "10", "20", "1", false, "The LEVEL step value should be less than  10\r"},
        // Decimal values without an exact binary form compare as typed: a
        // step equal to the span is allowed, one grid step more is not.
        {1, "0.3", "0.5", "0.2", "0.1", true, ""},
        {1, "0.1", "0.3", "0.2", "0.02", true, ""},
        {1, "0.3", "0.32", "0.02", "0.02", true, ""},
        {1, "0.5", "0.3", "0.2", "0.1", true, ""},
        {1, "0.1", "0.3", "0.1", "0.02", true, ""},
        {1, "0.3", "0.5", "0.3", "0.1", false, "The LEVEL step value should be less than  .2\r"},
        {1, "0.1", "0.3", "0.22", "0.02", false, "The LEVEL step value should be less than  .2\r"},
        {1, "0.3", "0.32", "0.03", "0.01", false, "The LEVEL step value should be less than  .02\r"},
        // Whole steps only from a minimum step of 1 up.
        {1, "0", "100", "2.5", "0.5", true, ""},
        {1, "0", "100", "2.5", "1", false, "The step Value for LEVEL should be whole numbers \r"},
        // Below the minimum step: the step check's own message.
        {1, "0", "100", "0.25", "0.5", false, "LEVEL : Step Value .25\rThis should at least be 0.5\r"},
        // Number mode: a step that is a multiple of the minimum step needs no question.
        {2, "0", "100", "4", "2", true, ""},
        // Number mode below its minimum step: no multiple to offer.
        {2, "0", "100", "1", "2", false, "The LEVEL step value should be greater than  2\r"},
    };
    for (const auto& c : cases) {
        Build("RAMP TEST");
        ui::TestResponder::Instance().Clear();
        SetRamp("LEVEL", c.mode, c.initial, c.final, c.step, c.minStep);
        if (!c.valid)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        MarkRunUnderWay();
        EXPECT_EQ(ValidateAllInformation(), c.valid) << c.step << " / " << c.minStep;
        if (c.valid) {
            EXPECT_EQ(Message(), "") << c.step;
            EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);
        } else {
            EXPECT_EQ(Message(), invalid + c.message) << c.step;
            EXPECT_TRUE(RunMarkedStopped());
        }
    }
}

TEST_F(EditorValidation, NumberModeOffersAWholeMultiple)
{
    const QString question = QStringLiteral(
        "LEVEL Number Mode\r 20 steps gives a voltage step of 5\rIf the number of steps was changed to  25\r"
        "The new voltage step would be 4\rShall I change the step value and continue running the test");
    for (const int answer : {ui::vbNo, ui::vbYes}) {
        Build("RAMP TEST");
        ui::TestResponder::Instance().Clear();
        SetRamp("LEVEL", 2, "0", "100", "5", "2");
        ui::TestResponder::Instance().QueueMsgBoxResult(answer);
        EXPECT_EQ(ValidateAllInformation(), answer == ui::vbYes);
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown().last().buttons & 0xF, 4); // Yes and No
        EXPECT_TRUE(Shown().last().prompt.contains(question)) << Shown().last().prompt.toStdString();
    }
}

TEST_F(EditorValidation, TimeSettingsThatGiveNoSteps)
{
    Build("RAMP TEST");
    // Continuous: the number of steps is not asked.
    TestTiming->SetTestDurationMode(4);
    TestTiming->SetTestDuration(0);
    EXPECT_TRUE(ValidateAllInformation());
    EXPECT_TRUE(Shown().isEmpty());

    TestTiming->SetTestDurationMode(3);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(ValidateAllInformation());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown().last().prompt,
              "Message 3 : Zero Step Setup \r\rThe current time setup information produces a total of zero Steps\r"
              "Please increase the Test duration to be equal\ror greater than the Rep Rate or Step Duration\r");
}

TEST_F(EditorValidation, AcSourceDipsAreAlwaysValid)
{
    Build("AC SOURCE DIPS");
    CurrentTest->SetCOMMENTS("as it was");
    SetRamp("VOLTAGE", 1, "50", "50", "30", "1");
    TestTiming->SetTestDurationMode(3);
    TestTiming->SetTestDuration(0);
    EXPECT_TRUE(ValidateAllInformation());
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(CurrentTest->COMMENTS(), "as it was");
}

TEST_F(EditorValidation, EventAndIntervalOfPartPeriodsLeaveANote)
{
    Build("AC VOLTAGE DIPS");
    TestTiming->SetTestDurationMode(4);
    CurrentTest->SetCOMMENTS("operator's comment");
    // Whole periods: 1 period and 1 s at 50 Hz.
    EXPECT_TRUE(ValidateAllInformation());
    EXPECT_EQ(CurrentTest->COMMENTS(), "operator's comment");

    // Half a period more: the note follows the comment, and the test stays
    // valid; validated again, the note is not added twice.
    SetRamp("TEVENT", 0, "1.5", "10", "1", "0.5");
    EXPECT_TRUE(ValidateAllInformation());
    EXPECT_EQ(CurrentTest->COMMENTS(), "operator's comment\r\n" + kNote);
    EXPECT_TRUE(ValidateAllInformation());
    EXPECT_EQ(CurrentTest->COMMENTS(), "operator's comment\r\n" + kNote);
    EXPECT_TRUE(Shown().isEmpty());

    // Without its partner the pair is not judged.
    CurrentTest->SetCOMMENTS("operator's comment");
    CurrentTest->Remove(QStringLiteral("TINTERVAL"));
    EXPECT_TRUE(ValidateAllInformation());
    EXPECT_EQ(CurrentTest->COMMENTS(), "operator's comment");
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(EditorValidation, RampEndsOfPartPeriodsLeaveTheNoteToo)
{
    Build("AC VOLTAGE DIPS");
    TestTiming->SetTestDurationMode(4);
    CurrentTest->SetCOMMENTS("operator's comment");
    // Whole at the start, half a period over at the final event time.
    SetRamp("TEVENT", 1, "1", "2.5", "0.5", "0.5");
    EXPECT_TRUE(ValidateAllInformation());
    EXPECT_EQ(CurrentTest->COMMENTS(), "operator's comment\r\n" + kNote);
}

// What the operator or a client wrote stays whole, however long, with the
// note on a line after it; an empty comment becomes the note.
TEST_F(EditorValidation, TheNoteIsAddedToAnyCommentNeverInItsPlace)
{
    Build("AC VOLTAGE DIPS");
    TestTiming->SetTestDurationMode(4);
    // An event of one and a half periods.
    SetRamp("TEVENT", 0, "1.5", "10", "1", "0.5");
    for (const qsizetype length : {qsizetype(0), qsizetype(13), qsizetype(100000), qsizetype(1024 * 1024)}) {
        SCOPED_TRACE(length);
        QString comment(length, QLatin1Char('c'));
        if (length > 0)
            comment[0] = QLatin1Char('A');
        CurrentTest->SetCOMMENTS(comment);
        EXPECT_TRUE(ValidateAllInformation());
        const QString expected = length == 0 ? kNote : comment + QStringLiteral("\r\n") + kNote;
        EXPECT_EQ(CurrentTest->COMMENTS().size(), expected.size());
        EXPECT_TRUE(CurrentTest->COMMENTS() == expected);
        EXPECT_TRUE(Shown().isEmpty());
    }
}

} // namespace
