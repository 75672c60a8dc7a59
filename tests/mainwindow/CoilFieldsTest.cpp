#include "../editorbuilder/EditorBuilderFixture.h"
#include "LinkedSourceStandIn.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/links/CCommunications.h"
#include "vantor/editor/CoilFields.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"

#include "common/NumberText.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace {

class CoilFields : public editortest::BuiltEditorTest {
protected:
    void SetUp() override
    {
        BuiltEditorTest::SetUp();
        Build(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
        links_ = std::make_shared<CCommunications>();
        source_ = std::make_shared<mainwindowtest::SourceStandIn>();
        links_->setmACSource(source_);
        Communications = links_;
        CommunicationsOpen = false;
    }
    void TearDown() override
    {
        // Communications is declared outside the fixture, so a link left in it would carry over
        // into the next test. links_ still holds the object until the fixture itself is destroyed.
        Communications.reset();
        CommunicationsOpen = false;
        BuiltEditorTest::TearDown();
    }
    // The test's own copy of database coil k.
    std::shared_ptr<CCoil> TestCoil(int k)
    {
        // A separate CCoil, so a new name or factor set on it makes the test differ from the
        // list's coil k.
        auto copy = std::make_shared<CCoil>(*CoilList->Item(k));
        CurrentTest->SpecialObject = copy;
        return copy;
    }
    // Looked up afresh on each call, so after a second Build it follows the new CurrentTest.
    std::shared_ptr<CVariation> Field() const { return CurrentTest->Item(QStringLiteral("FIELD"))->Item(1); }
    QComboBox* Names() const { return Pulse1->findChild<QComboBox*>(QStringLiteral("cmbName")); }
    const QList<ui::DialogRecord>& Shown() const { return ui::TestResponder::Instance().Shown(); }

    std::shared_ptr<CCommunications> links_;
    std::shared_ptr<mainwindowtest::SourceStandIn> source_;
};

TEST_F(CoilFields, SameCoilAndFactorIsSilent)
{
    TestCoil(2);
    const int before = Shown().size();
    DisplaySpecialObject();
    EXPECT_EQ(Shown().size(), before);
    // The name box counts from 0, so coil 2 of the list is at index 1.
    EXPECT_EQ(Names()->currentIndex(), 1);
}

TEST_F(CoilFields, ChangedFactorIsReportedAndTaken)
{
    // Set before the copy is taken, so that copy and list differ in the factor alone: 1.1 saved,
    // 1.2 now.
    CoilList->Item(2)->SetCoilFactor(QStringLiteral("1.2"));
    TestCoil(2)->SetCoilFactor(QStringLiteral("1.1"));
    // The answer has to be waiting before DisplaySpecialObject shows its message.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    DisplaySpecialObject();
    ASSERT_FALSE(Shown().isEmpty());
    const QString prompt = Shown().last().prompt;
    EXPECT_TRUE(prompt.contains("Coil Information No 2 : Coil factor changed"));
    EXPECT_TRUE(prompt.contains("The coil factor when this test was saved was 1.1"));
    EXPECT_TRUE(prompt.contains("The coil factor is now 1.2"));
    EXPECT_EQ(CurrentTest->SpecialObject->CoilFactor(), "1.2");
    EXPECT_EQ(Names()->currentIndex(), 1);
}

TEST_F(CoilFields, NameDifferingInCaseCountsAsMissing)
{
    // Differs from the list only if the database name has a lower-case letter.
    TestCoil(2)->SetCoilName(CoilList->Item(2)->CoilName().toUpper());
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    DisplaySpecialObject();
    ASSERT_FALSE(Shown().isEmpty());
    EXPECT_TRUE(Shown().last().prompt.contains("Coil Error No 1: Unable to find Coil"));
    // Compares pointers: the test now holds the list's first coil itself, not a copy of it.
    EXPECT_EQ(CurrentTest->SpecialObject, CoilList->Item(1));
    EXPECT_EQ(Pulse1->findChild<QLineEdit*>("txtDescription")->text(), CoilList->Item(1)->Description());
    EXPECT_EQ(Pulse1->findChild<QLineEdit*>("txtCoilFactor")->text(), CoilList->Item(1)->CoilFactor());
}

TEST_F(CoilFields, FieldLimitFromTheCoilAndTheSource)
{
    auto coil = TestCoil(1);
    coil->SetCoilFactor(QStringLiteral("1"));
    source_->maxCurrent = QStringLiteral("27");
    // With the link open, a reading of 27 caps the field at 200, so a coil maximum of 100 stands
    // and 300 is cut. With it closed only the coil counts, and 300.4 becomes 300.
    const struct {
        bool open;
        const char* maxCurrent;
        const char* coilMaximum;
        const char* limit;
    } cases[] = {
        {true, "27", "100", "100"},  {true, "27", "300", "200"},    {false, "27", "300.4", "300"},
        {true, "abc", "300", "300"}, // not a number: as a closed link
    };
    for (const auto& c : cases) {
        CommunicationsOpen = c.open;
        source_->maxCurrent = QString::fromLatin1(c.maxCurrent);
        CoilList->Item(1)->SetMaxContinuousFieldStrength(QString::fromLatin1(c.coilMaximum));
        ChecktheFieldData(1);
        EXPECT_EQ(Field()->MaxValue(), QString::fromLatin1(c.limit)) << c.maxCurrent << " " << c.coilMaximum;
    }
    // A coil maximum that is not a number leaves FIELD as it is.
    CoilList->Item(1)->SetMaxContinuousFieldStrength(QStringLiteral("n/a"));
    ChecktheFieldData(1);
    // 300 is what the last case of the table left.
    EXPECT_EQ(Field()->MaxValue(), "300");
}

TEST_F(CoilFields, ValuesAboveTheLimit)
{
    // The limit is raised first, so that 800 and 700 are within it when they are set and exceed it
    // only once it drops to 100.
    CoilList->Item(1)->SetMaxContinuousFieldStrength(QStringLiteral("1000"));
    ChecktheFieldData(1);
    Field()->SetFinalValue(QStringLiteral("800"));
    Field()->SetInitialValue(QStringLiteral("700"));
    CoilList->Item(1)->SetMaxContinuousFieldStrength(QStringLiteral("100"));
    CoilList->Item(1)->SetMinFieldStrength(QStringLiteral("1"));
    ChecktheFieldData(1);
    EXPECT_EQ(Field()->MaxValue(), "100");
    EXPECT_EQ(Field()->FinalValue(), "100"); // continuous: the limit
    // The initial value falls to the coil's minimum, 1, while the final value falls to the limit.
    EXPECT_EQ(numtext::Val(Field()->InitialValueText()), 1);

    Build(QStringLiteral("POWER MAGNETICS CONTINUOUS")); // a fresh test
    {
        // Only the type's name in the list decides the limits: the list
        // shows it without making a new test.
        const QSignalBlocker quiet(Pulse1->cmbPulseList);
        Pulse1->cmbPulseList->addItem(QStringLiteral("POWER MAGNETICS BURST"));
        Pulse1->cmbPulseList->setCurrentIndex(Pulse1->cmbPulseList->count() - 1);
    }
    CoilList->Item(1)->SetMaxBurstFieldStrength(QStringLiteral("1000"));
    ChecktheFieldData(1);
    Field()->SetFinalValue(QStringLiteral("800"));
    CoilList->Item(1)->SetMaxBurstFieldStrength(QStringLiteral("100"));
    CoilList->Item(1)->SetMinFieldStrength(QStringLiteral("2"));
    ChecktheFieldData(1);
    EXPECT_EQ(numtext::Val(Field()->FinalValue()), 2); // burst: the minimum
}

} // namespace
