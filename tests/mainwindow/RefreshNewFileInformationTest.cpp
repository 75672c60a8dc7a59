/*
 * Checks that RefreshNewFileInformation() settles the test's coil before it runs the replaceable
 * redisplay steps, and what title it leaves on the window.
 */
#include "../editorbuilder/EditorBuilderFixture.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/editor/RefreshNewFileInformation.h"

namespace {

class Refresh : public editortest::BuiltEditorTest {
protected:
    void TearDown() override
    {
        // The steps are global and the recorders capture a test's locals by reference, so left in
        // place they would dangle in the next test.
        EditorRedisplaySteps() = RedisplaySteps();
        BuiltEditorTest::TearDown();
    }
};

// The coil message comes before any other part of the test is shown.
TEST_F(Refresh, CoilFirstThenTheDeclaredStepsInOrder)
{
    Build(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    // A copy, so the rename leaves the list's own entry 2 alone.
    auto coil = std::make_shared<CCoil>(*CoilList->Item(2));
    coil->SetCoilName(QStringLiteral("A coil no longer in the database"));
    CurrentTest->SpecialObject = coil;
    CurrentTest->SetTestName(QStringLiteral("/tests/field.PLS"));

    QStringList order;
    // Each entry joins the step to the number of dialogs shown by then: with none before,
    // "general:1" proves the coil message came first.
    const auto record = [&](const char* step) {
        return [&order, step] {
            order << QString::fromLatin1(step) + ":" + QString::number(ui::TestResponder::Instance().Shown().size());
        };
    };
    EditorRedisplaySteps().DisplayGeneralValues = record("general");
    EditorRedisplaySteps().DisplayTimeValuesinGUI = record("time");
    EditorRedisplaySteps().DisplayVariationValues = record("variations");
    EditorRedisplaySteps().PulseScreenRefresh = record("screen");
    const int before = ui::TestResponder::Instance().Shown().size();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    RefreshNewFileInformation();
    const QString shown = QString::number(before + 1);
    EXPECT_EQ(order, QStringList({"general:" + shown, "time:" + shown, "variations:" + shown, "screen:" + shown}));
    // Compares pointers: the unknown coil gives way to the list's own first entry, not a copy.
    EXPECT_EQ(CurrentTest->SpecialObject, CoilList->Item(1));
    EXPECT_EQ(Pulse1->windowTitle(), "Vantor  < /tests/field.PLS > ");
}

TEST_F(Refresh, TestWithoutCoilLeavesTheCoilPanel)
{
    Build(QStringLiteral("AC VOLTAGE DIPS"));
    // An unchanged count means no dialog appeared, so no answer is queued.
    const int before = ui::TestResponder::Instance().Shown().size();
    RefreshNewFileInformation();
    EXPECT_EQ(ui::TestResponder::Instance().Shown().size(), before);
    EXPECT_EQ(Pulse1->windowTitle(), "Vantor  < Untitled > ");
}

} // namespace
