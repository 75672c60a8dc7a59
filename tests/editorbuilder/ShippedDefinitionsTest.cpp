#include "EditorBuilderFixture.h"
#include "SourceStandIn.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/CTimeModes.h"

#include <QListWidget>

namespace {

using editortest::EditorTest;

class ShippedDefinitions : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editortest::WriteSettingsFile(QStringLiteral("COILS.INI"), editortest::ShippedFile("COILS.INI"));
        LoadSystem(editortest::ShippedFile("CONFTAVO.INI"));
        links_ = std::make_shared<CCommunications>();
        source_ = std::make_shared<editortest::SourceStandIn>();
        // The link is completed with its source before it becomes the global one, so a build finds
        // both or neither.
        links_->setmACSource(source_);
        Communications = links_;
    }
    void TearDown() override
    {
        // The global would otherwise keep this test's source connected for whatever test runs
        // next. The fixture's own pointers hold the objects until it is destroyed.
        Communications.reset();
        EditorTest::TearDown();
    }
    std::shared_ptr<CCommunications> links_;
    std::shared_ptr<editortest::SourceStandIn> source_;
};

// Every offered type builds a variation per parameter, each read from a
// definition of the file, with its time modes numbered by position.
TEST_F(ShippedDefinitions, EveryTypeBuildsFromTheShippedFile)
{
    // The fixed count also keeps the loop below from passing on an empty list.
    ASSERT_EQ(Pulse1->cmbPulseList->count(), 9);
    for (int entry = 0; entry < Pulse1->cmbPulseList->count(); ++entry) {
        Pulse1->cmbPulseList->setCurrentIndex(entry);
        const QString type = Pulse1->cmbPulseList->currentText();
        NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
        auto instrument = system_->InstrumentItem(Pulse1->cmbPulseList->currentData());
        EXPECT_EQ(CurrentTest->Count(), instrument->Count()) << type.toStdString();
        // Items of the model count from 1, while the combo entries above count from 0.
        for (int i = 1; i <= CurrentTest->Count(); ++i)
            EXPECT_FALSE(CurrentTest->Item(i)->INIIdentifier().isEmpty()) << type.toStdString() << " " << i;
        // The sets are globals that belong to the type just built, so they are checked inside the
        // loop. Mode ids start at 0: the item at position 1 must have id 0, the one at position 4
        // id 3.
        for (const auto& set : {TestDurationModes, StepDurationModes, StepDelayModes})
            for (int k = 1; k <= set->Count(); ++k)
                EXPECT_EQ(set->Item(k)->ModeID().toInt(), k - 1) << type.toStdString();
        EXPECT_EQ(TestDurationModes->Count() >= 4, true) << type.toStdString();
        EXPECT_FALSE(TestChanged);
        // The switch types have no warm-up.
        const bool switched =
            QStringList({"DIPS1", "DIPS2", "SINT1", "PTOP1"}).contains(instrument->InstrumentId());
        // Checks both directions: a switch type must have no warm-up modes, and any other type
        // must have them.
        EXPECT_EQ(InitialWarmupModes == nullptr, switched) << type.toStdString();
    }
}

// The AC-switch types carry what their engines read before they run: an
// event count of at least one, the nominal voltage, the angle the phase
// set-up places the dip at, and phase states the engines know, as many as
// the connected source has phases.
TEST_F(ShippedDefinitions, SwitchTypesCarryWhatTheirEnginesRead)
{
    for (const char* type : {"AC VOLTAGE DIPS", "AC VOLTAGE DIPS (STANDARD STEP)", "AC VOLTAGE SHORT INTERRUPTIONS",
                             "AC VOLTAGE DIPS (PHASE TO PHASE)"}) {
        Select(QString::fromLatin1(type));
        // Without this stop, a type that is not in the list would leave the former one selected,
        // and the checks would pass on the wrong test.
        ASSERT_EQ(Pulse1->cmbPulseList->currentText(), QString::fromLatin1(type));
        // Set again for each type, since a build can write this property itself, as it does when
        // it finds it empty.
        source_->sourceType = QStringLiteral("SINGLE");
        NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
        ASSERT_TRUE(CurrentTest->IsMultiParam(QStringLiteral("NUMBER OF EVENTS"))) << type;
        // The parameter answers to both spellings, capitals above and mixed case here, while its
        // identifier keeps the mixed case.
        const auto events = CurrentTest->Item(QStringLiteral("Number of Events"))->Item(1);
        EXPECT_EQ(events->RunValue().toInt() >= 1, true) << type;
        EXPECT_EQ(CurrentTest->Item(QStringLiteral("Number of Events"))->INIIdentifier(), "Number of Events_NUMBER");
        ASSERT_TRUE(CurrentTest->IsGenParam(QStringLiteral("UNOM"))) << type;
        EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("UNOM"))->Value(), "230") << type;
        EXPECT_TRUE(CurrentTest->IsMultiParam(QStringLiteral("ANGLE"))) << type;
        EXPECT_TRUE(CurrentTest->IsMultiParam(QStringLiteral("TINTERVAL"))) << type;
        EXPECT_EQ(CurrentTest->Item(QStringLiteral("PHASE SELECTION"))->Item(1)->Name(), "PHASE A") << type;
        // The suffix of the identifier is the source type, so this shows which of the phase lists
        // was taken.
        EXPECT_EQ(CurrentTest->Item(QStringLiteral("PHASE SELECTION"))->INIIdentifier(), "PHASE SELECTION_SINGLE")
            << type;
        // The steps are counted: each lasts its event and its interval.
        EXPECT_EQ(TestTiming->StepDurationMode(), 3) << type;
        EXPECT_EQ(TestTiming->StepDuration(), 1) << type;
        EXPECT_EQ(TestTiming->TestDurationMode(), 3) << type;
        EXPECT_EQ(TestTiming->TestDuration(), 1) << type;
        EXPECT_FALSE(TestChanged) << type;
    }
}

TEST_F(ShippedDefinitions, PowerMagneticsHasFieldTheCoilAndGeneralKinds)
{
    Select(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
    EXPECT_TRUE(CurrentTest->IsMultiParam(QStringLiteral("FIELD")));
    ASSERT_TRUE(CurrentTest->SpecialObject);
    // Four general parameters, each with a different input kind, so one build covers them all.
    EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("TOLERANCE"))->InputType(), "TEXT");
    EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("ORIENTATION"))->InputType(), "LIST_COMBO");
    EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("EUT POSITION"))->InputType(), "EDIT_COMBO");
    EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("COIL TYPE"))->InputType(), "TEXT_DISP");
    EXPECT_EQ(TestTiming->TestDurationMode(), 4);
}

// The first coil is chosen and FIELD is fitted to what the source can drive
// through it: 5 A give trunc(5000 / 135) = 37, times the factor 0.87: 32.
TEST_F(ShippedDefinitions, PowerMagneticsFieldFollowsTheSourcesMaximumCurrent)
{
    // Open only during the build and closed before the checks, because the flag is global and
    // would stay set for later tests.
    CommunicationsOpen = true;
    source_->maxCurrent = QStringLiteral("5");
    Select(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
    CommunicationsOpen = false;
    // The same coil counted two ways: item 1 of the model's list is entry 0 of the combo box.
    EXPECT_EQ(CurrentTest->SpecialObject, CoilList->Item(1));
    EXPECT_EQ(Pulse1->findChild<QComboBox*>(QStringLiteral("cmbName"))->currentIndex(), 0);
    const auto field = CurrentTest->Item(QStringLiteral("FIELD"))->Item(1);
    // 37 times 0.87 is 32.19, and the fraction is dropped. The final value of 30 lies below that
    // limit.
    EXPECT_EQ(field->MaxValue(), "32");
    EXPECT_EQ(field->FinalValue(), "30");
    EXPECT_FALSE(TestChanged);
}

// The phase selection of the phase-to-phase type is defined by the source.
TEST_F(ShippedDefinitions, InstrumentDefinedListFollowsTheSourceType)
{
    Select(QStringLiteral("AC VOLTAGE DIPS (PHASE TO PHASE)"));
    source_->sourceType = QStringLiteral("SINGLE");
    NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
    const auto phases = CurrentTest->Item(QStringLiteral("PHASE SELECTION"));
    EXPECT_EQ(phases->INIIdentifier(), "PHASE SELECTION_SINGLE");
    // The phase selection is on page 5 for this type. The pointer is used again after the second
    // build, which therefore has to refill this same list and not make another.
    auto* states = Element<QListWidget>(Pulse1, QStringLiteral("lstStates"), 5);
    ASSERT_TRUE(states);
    EXPECT_EQ(states->count(), 1);
    EXPECT_EQ(states->item(0)->text(), "PHASE A");

    source_->sourceType.clear();
    NewTestInfo(Pulse1->cmbPulseList->currentData().toInt());
    // A source that names no type is given one by the build: THREE is written back to the driver,
    // and the list offers seven states instead of one.
    EXPECT_EQ(source_->sourceType, "THREE");
    EXPECT_EQ(states->count(), 7);
    EXPECT_EQ(states->item(5)->text(), "PHASES C-A");
}

} // namespace

