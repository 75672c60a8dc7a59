/*
 * Drives the coils manager dialog through its widgets and compares three places: the fields, the
 * global CoilList and the bytes of COILS.INI. The dialog loads the list when it is constructed, so
 * a test has to write the file first. Edits reach CoilList at once; OK checks the list and writes
 * it to the file, while the ways of cancelling reload it from there. Message boxes go through the
 * shared ui::TestResponder, whose answer is queued before the click that opens the box.
 */
#include "EngineTestSupport.h"

#include "platform/profile/IniRoutines.h"
#include "platform/ui/Dialogs.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/engines/frmCoilsManager.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include "tests/support/LookPath.h"

namespace {

using enginetest::SettingsPath;
using enginetest::WriteSettingsFile;
const auto Coil = enginetest::CoilSection;

// Only the coil factor limits vary between tests; the limits of the three field strengths are
// fixed, for example 1 to 50 for the minimum. The count is passed as text because the dialog
// itself writes it with a leading blank.
void WriteCoils(const QString& factorMin, const QString& factorMax, const QStringList& coils, const QString& total)
{
    QStringList lines{"[GENERAL]", "TOTAL_NUMBER_OF_COILS=" + total, "VOLTAGE_DEVIATION=20",
                      "[COIL_LIMITS]", "COIL_FACTOR_MIN=" + factorMin, "COIL_FACTOR_MAX=" + factorMax,
                      "MIN_FIELD_STRENGTH_MIN=1", "MIN_FIELD_STRENGTH_MAX=50",
                      "MAX_CONTINUOUS_FIELD_STRENGTH_MIN=1", "MAX_CONTINUOUS_FIELD_STRENGTH_MAX=500",
                      "MAX_BURST_FIELD_STRENGTH_MIN=1", "MAX_BURST_FIELD_STRENGTH_MAX=2000"};
    lines << coils;
    WriteSettingsFile(QStringLiteral("COILS.INI"), lines);
}

// With the default limits 1 to 10, the factors 0.87 and 12 lie outside on purpose and 1.5 lies
// inside. This lets tests show that loading and selecting leave a value alone and that leaving the
// field corrects it.
void ThreeCoils(const QString& factorMin = "1", const QString& factorMax = "10")
{
    WriteCoils(factorMin, factorMax,
               Coil(1, "1", "Loop A", "0.87") + Coil(2, "2", "Loop B", "12") + Coil(3, "3", "Loop C", "1.5"),
               " 3");
}

// Sends the focus event directly, so the result does not depend on the window being shown or
// active. The real keyboard focus does not move: focusing one widget sends no focus loss to
// another, and a test that needs one must send it itself.
void Focus(QWidget* w, bool in)
{
    QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &event);
}

QStringList Entries(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Reads the identifiers stored in the coils, as opposed to Entries, which reads the texts of the
// selection box. The two differ once a coil has been removed.
QStringList Ids()
{
    QStringList out;
    for (int k = 1; k <= CoilList->Count(); ++k)
        out << CoilList->Item(k)->CoilID();
    return out;
}

// Clears the settings file, the coil list and the recorded dialogs, and counts beeps, which is how
// a rejected key shows itself.
class CoilsManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(SettingsPath(QStringLiteral("COILS.INI")));
        CoilList.reset();
        // The hook captures the fixture, so TearDown must clear it before the fixture is
        // destroyed.
        BeepHook = [this] { ++beeps; };
        // The responder is a single instance shared by the whole program. Without this, a box
        // shown in an earlier test would be counted in this one.
        ui::TestResponder::Instance().Clear();
    }
    void TearDown() override
    {
        BeepHook = nullptr;
        CoilList.reset();
        ui::TestResponder::Instance().Clear();
    }
    // Raw bytes, so a comparison also notices changed line endings, key order or spacing that
    // reading single keys would hide.
    QByteArray CoilsFile() const { return testsupport::ReadBytes(SettingsPath(QStringLiteral("COILS.INI"))); }
    int beeps = 0;
};

TEST_F(CoilsManagerTest, OpensWithTheFirstCoilAtItsGeometry)
{
    ThreeCoils();
    frmCoilsManager form;
    EXPECT_EQ(form.windowTitle(), "Coils Manager");
    EXPECT_TRUE(form.isModal());
    // There is no close button in the title bar, but the window can still be closed by other
    // means; a later test covers that.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form.size(), QSize(528, 409));
    // Looking the widgets up by object name pins the names as well as the positions.
    EXPECT_EQ(form.findChild<QComboBox*>("cmbCoilSelect")->geometry(), QRect(126, 11, 126, 21));
    EXPECT_EQ(form.findChild<QPushButton*>("cmdRemove")->geometry(), QRect(369, 366, 95, 23));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("lblNote_%1").arg(i))->text(), " *");
    EXPECT_EQ(Entries(form.cmbCoilSelect), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(form.cmbCoilSelect->currentIndex(), 0);
    EXPECT_EQ(form.lblCoilsTotal->text(), "3");
    EXPECT_EQ(form.findChild<QLineEdit*>("txtCoilName")->text(), "Loop A");
    EXPECT_EQ(form.findChild<QPlainTextEdit*>("txtCoilDescription")->toPlainText(), "about Loop A");
    // 0.87 is below the lower limit of 1 and is still shown as loaded: opening the dialog corrects
    // nothing.
    EXPECT_EQ(form.findChild<QLineEdit*>("txtCoilFactor")->text(), "0.87");
    EXPECT_EQ(form.findChild<QLineEdit*>("txtMinFieldStrength")->text(), "2");
    EXPECT_EQ(form.findChild<QLineEdit*>("txtMaxContinuous")->text(), "100");
    EXPECT_EQ(form.findChild<QLineEdit*>("txtMaxBurst")->text(), "1000");
    EXPECT_EQ(form.findChild<QLineEdit*>("txtSwitchSetting")->text(), "S1");

    form.show();
    form.grab().save(testsupport::LookPath(QStringLiteral("frmCoilsManager.png")));
}

TEST_F(CoilsManagerTest, SelectingAndEditingChangeTheCoilInTheListAtOnce)
{
    ThreeCoils();
    frmCoilsManager form;
    // Index 2 of the box is Item(3) of the list.
    form.cmbCoilSelect->setCurrentIndex(2);
    EXPECT_EQ(form.txtCoilName->text(), "Loop C");
    form.txtCoilName->setText("Renamed");
    form.txtCoilDescription->setPlainText("two\nlines");
    // Neither OK nor a loss of focus was needed. The first coil keeps its name, so filling the
    // fields on a selection does not write into the coil selected before.
    EXPECT_EQ(CoilList->Item(3)->CoilName(), "Renamed");
    EXPECT_EQ(CoilList->Item(3)->Description(), "two\nlines");
    EXPECT_EQ(CoilList->Item(1)->CoilName(), "Loop A");
}

TEST_F(CoilsManagerTest, NumericKeysAndFocusLossKeepTheCoilFactorInItsBounds)
{
    ThreeCoils("1", "10");
    frmCoilsManager form;
    QLineEdit* factor = form.txtCoilFactor;
    factor->clear();
    // keyClick sends press and release. Both matter: unwanted characters are dropped, while a
    // value above the upper limit is taken back only at the release.
    QTest::keyClick(factor, Qt::Key_5, Qt::NoModifier);
    QTest::keyClick(factor, Qt::Key_0, Qt::NoModifier); // 50 is above 10: undone at key release
    EXPECT_EQ(factor->text(), "5");
    // Each of the three rejected inputs that follow one another here, the 0, the letter and the
    // second point, adds one beep.
    EXPECT_EQ(beeps, 1);
    QTest::keyClick(factor, Qt::Key_A, Qt::NoModifier); // a letter is dropped
    EXPECT_EQ(factor->text(), "5");
    EXPECT_EQ(beeps, 2);
    QTest::keyClick(factor, Qt::Key_Period, Qt::NoModifier);
    QTest::keyClick(factor, Qt::Key_Period, Qt::NoModifier); // a second decimal point is dropped
    EXPECT_EQ(factor->text(), "5.");
    EXPECT_EQ(beeps, 3);
    // Backspace turns "5." into "5" again; the minus sign then leaves it unchanged.
    QTest::keyClick(factor, Qt::Key_Backspace, Qt::NoModifier);
    QTest::keyClick(factor, Qt::Key_Minus, Qt::NoModifier); // no minus sign
    EXPECT_EQ(factor->text(), "5");
    EXPECT_EQ(CoilList->Item(1)->CoilFactor(), "5");

    struct Case {
        const char* typed;
        const char* after;
    };
    // setText bypasses the key checks, so values outside the limits can get in. Leaving the field
    // then moves 0.5 up to 1 and 12 down to 10, keeps 7.25, and fills an empty field with the
    // lower limit.
    const Case cases[] = {{"0.5", "1"}, {"12", "10"}, {"7.25", "7.25"}, {"", "1"}};
    for (const Case& c : cases) {
        factor->setText(QString::fromLatin1(c.typed));
        Focus(factor, true);
        Focus(factor, false);
        EXPECT_EQ(factor->text(), QString::fromLatin1(c.after)) << c.typed;
        EXPECT_EQ(CoilList->Item(1)->CoilFactor(), QString::fromLatin1(c.after));
    }
    // The factor 12 loaded from the file becomes 10 when its field is left.
    form.cmbCoilSelect->setCurrentIndex(1);
    // Selecting the coil shows 12 although the limit is 10; only leaving the field changes it, in
    // the list as well as on screen.
    EXPECT_EQ(factor->text(), "12");
    Focus(factor, true);
    Focus(factor, false);
    EXPECT_EQ(CoilList->Item(2)->CoilFactor(), "10");
}

TEST_F(CoilsManagerTest, HelpLineOfEachField)
{
    ThreeCoils("0.5", "10");
    frmCoilsManager form;
    Focus(form.txtCoilFactor, true);
    // The number is written with a blank in the sign's place and without a leading zero, so 0.5
    // appears as " .5" after the blank of the sentence, which gives two blanks.
    EXPECT_EQ(form.lblHelp->text(), "Enter a coil factor between  .5 and  10");
    Focus(form.txtCoilFactor, false);
    EXPECT_EQ(form.lblHelp->text(), "");
    Focus(form.txtMinFieldStrength, true);
    EXPECT_EQ(form.lblHelp->text(), "Enter a value between  1 and  50");
    Focus(form.txtMinFieldStrength, false);
    // Leaving this field keeps its help text, whereas leaving the coil factor or the description
    // clears it.
    EXPECT_EQ(form.lblHelp->text(), "Enter a value between  1 and  50"); // stays
    // Remove leaves the old help text standing; OK, at the end of this test, clears it.
    Focus(form.cmdRemove, true);
    EXPECT_EQ(form.lblHelp->text(), "Enter a value between  1 and  50");
    Focus(form.txtCoilName, true);
    EXPECT_EQ(form.lblHelp->text(), "Enter the name of the coil");
    Focus(form.txtSwitchSetting, true);
    EXPECT_EQ(form.lblHelp->text(), "Enter a switch setting.  If no switch setting is entered the user will not be "
                                    "prompted during program test run.");
    Focus(form.cmbCoilSelect, true);
    EXPECT_EQ(form.lblHelp->text(), "Please select the coil");
    Focus(form.txtCoilDescription, true);
    EXPECT_EQ(form.lblHelp->text(), "Enter a description of the coil");
    Focus(form.txtCoilDescription, false);
    EXPECT_EQ(form.lblHelp->text(), "");
    Focus(form.txtMaxBurst, true);
    Focus(form.cmdOK, true);
    EXPECT_EQ(form.lblHelp->text(), "");
}

TEST_F(CoilsManagerTest, WithoutLimitsNothingAboveZeroCanBeEntered)
{
    // The file has no [COIL_LIMITS] section, so both limits act as 0.
    WriteSettingsFile(QStringLiteral("COILS.INI"), QStringList{"[GENERAL]", "TOTAL_NUMBER_OF_COILS= 1"}
                                                       + Coil(1, "1", "Loop A", "0.87"));
    frmCoilsManager form;
    Focus(form.txtCoilFactor, false);
    // The loaded 0.87 is above the upper limit of 0 and is set to 0 when the field is left.
    EXPECT_EQ(form.txtCoilFactor->text(), "0");
    form.txtMaxBurst->clear();
    Focus(form.txtMaxBurst, false);
    // An empty maximum stays empty on leaving, unlike an empty coil factor, which takes the lower
    // limit.
    EXPECT_EQ(form.txtMaxBurst->text(), "");
    // 3 is above the limit of 0, so the digit is undone and the field is empty again.
    QTest::keyClick(form.txtMaxBurst, Qt::Key_3, Qt::NoModifier);
    EXPECT_EQ(form.txtMaxBurst->text(), "");
}

TEST_F(CoilsManagerTest, AddAndRemoveCoils)
{
    ThreeCoils();
    frmCoilsManager form;
    // The new coil goes to the end with the next identifier, is selected at once and has empty
    // fields.
    form.cmdAddCoil->click();
    EXPECT_EQ(Ids(), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(Entries(form.cmbCoilSelect), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(form.cmbCoilSelect->currentIndex(), 3);
    EXPECT_EQ(form.lblCoilsTotal->text(), "4");
    EXPECT_EQ(form.txtCoilName->text(), "");
    EXPECT_EQ(form.txtCoilFactor->text(), "");

    // Index 1 is the coil with identifier 2. The remaining coils keep the identifiers 1, 3 and 4,
    // but the box is numbered afresh from 1 to 3: its entries are positions, not identifiers.
    form.cmbCoilSelect->setCurrentIndex(1);
    form.cmdRemove->click();
    EXPECT_EQ(Ids(), (QStringList{"1", "3", "4"}));
    EXPECT_EQ(Entries(form.cmbCoilSelect), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(form.cmbCoilSelect->currentIndex(), 0); // the coil before the removed one
    EXPECT_EQ(form.lblCoilsTotal->text(), "3");

    // Index 2 now holds the coil with identifier 4. After its removal the selection moves to index
    // 1, which is the coil with identifier 3, Loop C.
    form.cmbCoilSelect->setCurrentIndex(2);
    form.cmdRemove->click(); // coil 3 gone, coil 2 selected
    EXPECT_EQ(Ids(), (QStringList{"1", "3"}));
    EXPECT_EQ(form.cmbCoilSelect->currentIndex(), 1);
    EXPECT_EQ(form.txtCoilName->text(), "Loop C");

    // The first coil has none before it, so the selection stays at index 0 and the fields must be
    // filled again from the coil that moved up.
    form.cmbCoilSelect->setCurrentIndex(0);
    form.cmdRemove->click(); // the first: the new first is selected
    EXPECT_EQ(Ids(), QStringList{"3"});
    EXPECT_EQ(form.cmbCoilSelect->currentIndex(), 0);
    EXPECT_EQ(form.txtCoilName->text(), "Loop C");
    // Remove is ignored when a single coil is left, so a list that has coils cannot be emptied
    // through the dialog.
    form.cmdRemove->click(); // the last coil stays, nothing said
    EXPECT_EQ(Ids(), QStringList{"3"});
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
}

TEST_F(CoilsManagerTest, RemoveWithNoCoilsDoesNothingAndOkWritesACountOfZero)
{
    // Without a settings file the dialog opens on an empty list. Remove must cope with having no
    // selected coil.
    frmCoilsManager form;
    EXPECT_EQ(form.cmbCoilSelect->count(), 0);
    EXPECT_EQ(form.lblCoilsTotal->text(), "0");
    form.cmdRemove->click();
    EXPECT_EQ(CoilList->Count(), 0);
    form.show();
    form.cmdOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Reading the key gives "0" without the blank, while the raw line checked next has a blank
    // before the number and ends in CR LF.
    EXPECT_EQ(ReadIniString("COILS.INI", "GENERAL", "TOTAL_NUMBER_OF_COILS"), "0");
    EXPECT_TRUE(CoilsFile().contains("TOTAL_NUMBER_OF_COILS= 0\r\n"));
}

TEST_F(CoilsManagerTest, AGoodSaveWritesEveryKeyInOrderAndLeavesFormerSections)
{
    ThreeCoils();
    frmCoilsManager form;
    // Removing the second coil selects the first, so the name set next belongs to Loop A. A name
    // of one blank does not stop the save.
    form.cmbCoilSelect->setCurrentIndex(1);
    form.cmdRemove->click();
    form.txtCoilName->setText(" ");
    form.show();
    form.cmdOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(CoilsFile().contains("TOTAL_NUMBER_OF_COILS= 2\r\n"));
    EXPECT_EQ(platform::profile::KeyNames("COILS2", "COILS.INI"),
              (QStringList{"COIL_ID", "COILNAME", "DESCRIPTION", "COIL_FACTOR", "MIN_FIELD_STRENGTH",
                           "MAX_CONTINUOUS_FIELD_STRENGTH", "MAX_BURST_FIELD_STRENGTH", "SWITCH_SETTING",
                           "ESTIMATED_IMPEDANCE"}));
    // The former third coil now in section 2, with its own identifier and
    // impedance; the old third section stays, unread.
    EXPECT_EQ(ReadIniString("COILS.INI", "COILS2", "COIL_ID"), "3");
    EXPECT_EQ(ReadIniString("COILS.INI", "COILS2", "COILNAME"), "Loop C");
    EXPECT_EQ(ReadIniString("COILS.INI", "COILS2", "ESTIMATED_IMPEDANCE"), "0.3");
    EXPECT_EQ(ReadIniString("COILS.INI", "COILS3", "COILNAME"), "Loop C");
    // Saving updates the keys of the coils and the count within the existing file, so the limits
    // section survives.
    EXPECT_EQ(ReadIniString("COILS.INI", "COIL_LIMITS", "COIL_FACTOR_MAX"), "10");
}

TEST_F(CoilsManagerTest, AnIncompleteCoilStopsTheSaveAndLeavesTheFileByteForByte)
{
    ThreeCoils();
    // Taken before the dialog exists, so a write at any later moment would show up as a
    // difference.
    const QByteArray before = CoilsFile();
    frmCoilsManager form;
    form.show();
    form.cmbCoilSelect->setCurrentIndex(2);
    form.txtCoilName->setText("Changed");
    // Makes a fourth coil that gets a name but no factor. Selecting the first coil afterwards
    // means that the failing save has to move the selection to the incomplete one by itself.
    form.cmdAddCoil->click();
    form.txtCoilName->setText("New coil");
    form.cmbCoilSelect->setCurrentIndex(0);
    // The answer must be waiting before OK is clicked, because the box opens during the click.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    form.cmdOK->click();
    ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    const ui::DialogRecord box = ui::TestResponder::Instance().Shown().first();
    EXPECT_EQ(box.title, "Instrument System Error");
    EXPECT_EQ(box.buttons, ui::vbOKOnly | ui::vbInformation);
    EXPECT_EQ(box.prompt, "Coil Error No 3: Insufficient Coil Details\r\rThe Coil Factor has not been specified.\r"
                          "This is a required field.  Please enter the data");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.cmbCoilSelect->currentIndex(), 3); // the incomplete coil is shown
    EXPECT_EQ(form.txtCoilName->text(), "New coil");
    // The renamed third coil comes before the incomplete one and was not written either: all coils
    // are checked before anything goes to the file.
    EXPECT_EQ(CoilsFile(), before);

    // Cancel reloads the list as the file holds it.
    form.cmdCancel->click();
    // The reload drops both the new name of coil 3 and the added fourth coil.
    EXPECT_EQ(form.result(), QDialog::Rejected);
    ASSERT_EQ(CoilList->Count(), 3);
    EXPECT_EQ(CoilList->Item(3)->CoilName(), "Loop C");
}

TEST_F(CoilsManagerTest, ASaveThatCannotBeWrittenIsReportedAndKeepsTheFile)
{
    ThreeCoils();
    const QByteArray before = CoilsFile();
    frmCoilsManager form;
    form.show();
    // The long name makes the new file far larger than the limit set below, so the write has to
    // fail.
    form.txtCoilName->setText(QString(4000, QLatin1Char('n')));
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);

    // The file-size limit makes the write fail, for root too.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the oversized write returns an
    // error instead, so this must come before the limit is lowered.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit stays as it was, so the old value can be
    // restored without special rights.
    rlimit small = saved;
    // Leaves 16 bytes more than the present file, while the changed name alone adds almost 4000.
    small.rlim_cur = before.size() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    form.cmdOK->click();
    // The limit applies to the whole process, so it is lifted before the checks, which may write
    // output themselves.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().first().prompt.contains("could not be saved"));
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().first().prompt.contains("COILS.INI"));
    // A failed write must not leave a shortened or half-written file behind.
    EXPECT_EQ(CoilsFile(), before);
}

} // namespace

namespace {

TEST_F(CoilsManagerTest, EscapeAndTheWindowsCloseDiscardTheEditsAsCancelDoes)
{
    ThreeCoils();
    const QByteArray before = CoilsFile();
    // Each entry pairs a label for failure messages with one way of leaving the dialog. All of
    // them must end in the same state, so the loop below runs identical checks.
    const struct {
        const char* how;
        std::function<void(frmCoilsManager&)> close;
    } ways[] = {
        {"Cancel", [](frmCoilsManager& f) { f.cmdCancel->click(); }},
        {"Escape in a field", [](frmCoilsManager& f) { QTest::keyClick(f.txtCoilName, Qt::Key_Escape); }},
        {"Escape on the window", [](frmCoilsManager& f) { QTest::keyClick(&f, Qt::Key_Escape); }},
        {"the window's close", [](frmCoilsManager& f) { f.close(); }},
    };
    // Each round builds a new dialog, which loads the list again from the file. The rounds stay
    // independent only as long as no earlier one has changed that file.
    for (const auto& way : ways) {
        frmCoilsManager form;
        form.show();
        form.cmbCoilSelect->setCurrentIndex(2);
        form.txtCoilName->setText("Changed");
        form.cmdAddCoil->click();
        form.txtCoilName->setText("Half made");
        // Confirms that the edits really reached the list, three coils plus the added one;
        // otherwise finding the old names afterwards would prove nothing.
        ASSERT_EQ(CoilList->Count(), 4) << way.how;
        way.close(form);
        EXPECT_FALSE(form.isVisible()) << way.how;
        // Rejected is also the result of a dialog that was never finished, so the reloaded names
        // below are the stronger evidence.
        EXPECT_EQ(form.result(), QDialog::Rejected) << way.how;
        QStringList names;
        for (int k = 1; k <= CoilList->Count(); ++k)
            names << CoilList->Item(k)->CoilName();
        EXPECT_EQ(names, (QStringList{"Loop A", "Loop B", "Loop C"})) << way.how;
        EXPECT_EQ(CoilsFile(), before) << way.how;
    }
    // Checked once for all four ways: unsaved edits are dropped without a question.
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
}

TEST_F(CoilsManagerTest, ChoosingACoilInTheListByCodeShowsIt)
{
    ThreeCoils();
    frmCoilsManager form;
    // setCurrentIndex does not emit the signal that Qt reserves for a choice by the user, so the
    // dialog has to follow every change of the index. If it did not, the fields would still show
    // Loop A and the new name would end up in the wrong coil.
    form.cmbCoilSelect->setCurrentIndex(1);
    EXPECT_EQ(form.txtCoilName->text(), "Loop B");
    form.txtCoilName->setText("Renamed");
    EXPECT_EQ(CoilList->Item(2)->CoilName(), "Renamed");
    EXPECT_EQ(CoilList->Item(1)->CoilName(), "Loop A");
}

} // namespace
