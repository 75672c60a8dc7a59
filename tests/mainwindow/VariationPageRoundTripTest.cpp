/*
 * Takes a RAMP TEST through the editor and a file and back: values are typed into the fields,
 * saved with Save As, displaced by another pulse type, and loaded again with Open. The reloaded
 * values are then compared in the model and in the fields, so both the file and the redisplay are
 * covered.
 */
#include "NumericFieldsFixture.h"

#include "vantor/editor/EditorValidation.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/PulseEdFunctions.h"
#include "tests/support/RunPhases.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

class EditorRoundTrip : public variationtest::VariationEditorTest {
protected:
    // Sends real key events, because setText() would not emit textEdited as an operator's typing
    // does.
    static void Type(QLineEdit* box, const char* keys)
    {
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(keys));
    }
};

TEST_F(EditorRoundTrip, EditedValuesReadBackFromTheSavedFile)
{
    QTemporaryDir dir;
    MarkRunStopped();
    Pulse1->ShowTestEditorView();
    Select(QStringLiteral("RAMP TEST"));
    cmbPulseList_Click();
    ASSERT_EQ(CurrentTest->PulseType(), "RAMP TEST");
    EditorReady = true;

    Type(Initial("LEVEL"), "20");
    Type(Final("LEVEL"), "80");
    Type(Step("LEVEL"), "10");
    Type(Initial("COUNT"), "500");
    Type(Pulse1->txtDuration, "30");
    auto* unom = Pulse1->findChild<QLineEdit*>(QStringLiteral("txtGeneral_1"));
    ASSERT_NE(unom, nullptr);
    Type(unom, "220");
    // One step up from 20 by 10 makes the current value 30, different from the initial value, so a
    // file that mixed up the two would be noticed.
    SeqSpin_SpinUp(*FindVariationIndex("LEVEL"));
    EXPECT_EQ(Values("LEVEL")->CurrValue(), "30");

    const QString path = dir.filePath("ROUNDTRIP.PLS");
    // The answer must be queued before the menu handler runs, as the handler asks for the name
    // during the call.
    ui::TestResponder::Instance().QueueFileName(path);
    mnuSaveAs_Click();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(TestChanged);

    // Another pulse type replaces the test in memory, so the values checked below can only come
    // from the file.
    Select(QStringLiteral("AC VOLTAGE DIPS"));
    cmbPulseList_Click();
    ui::TestResponder::Instance().QueueFileName(path);
    mnuOpen_Click();
    ASSERT_EQ(CurrentTest->PulseType(), "RAMP TEST");
    EXPECT_EQ(Values("LEVEL")->InitialValue(), 20);
    EXPECT_EQ(Values("LEVEL")->FinalValue(), "80");
    EXPECT_EQ(Values("LEVEL")->StepValue(), "10");
    EXPECT_EQ(Values("LEVEL")->CurrValue(), "30");
    EXPECT_EQ(Values("COUNT")->InitialValue(), 500);
    EXPECT_EQ(TestTiming->TestDuration(), 30);
    EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("UNOM"))->Value(), "220");
    EXPECT_EQ(Initial("LEVEL")->text(), "20");
    EXPECT_EQ(Final("LEVEL")->text(), "80");
    EXPECT_EQ(Initial("COUNT")->text(), "500");
    EXPECT_TRUE(ValidateAllInformation());
}

} // namespace
