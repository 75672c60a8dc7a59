/*
 * Checks how options are loaded from the settings file into the shared SetupParameters, how their
 * texts are interpreted, and how the company name and report font are read. The fixture gives each
 * test a new, empty parameter collection on top of the temporary settings directory of ShellTest.
 * Tests write a settings text, call the loader or reader, and compare the outcome. Loaded options
 * stay as first read, while the company name and the font follow the file at the time of the call.
 */
#include "ShellFixture.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/reports/Report.h"
#include "vantor/base/OptionRules.h"
#include "vantor/reports/OptionsSettings.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

using shelltest::ShellTest;

class OptionsSettings : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The loader fills this global collection and keeps entries already there, so without a
        // new one the values of an earlier test would survive.
        SetupParameters = std::make_shared<CSetupParameters>();
    }
    void TearDown() override
    {
        // Released before the base class puts the environment back, the reverse of the set-up
        // order.
        SetupParameters.reset();
        ShellTest::TearDown();
    }
};

TEST_F(OptionsSettings, WithoutAFileEveryKeyTakesItsDefaultInOrder)
{
    LoadOptionsSettings();
    // Name, value and section in load order. The order is part of the check, because the
    // parameters are compared by position.
    const char* expected[][3] = {
        {"AC_SWITCH_MODE", "LIVE", "OPTIONS"},
        {"AC_SOURCE_MODE", "LIVE", "OPTIONS"},
        {"COMMUNICATIONS_OPTION_NON_LIVE", "LAST LIVE", "OPTIONS"},
        {"PRESS_KEYBOARD_TO_STOP", "YES", "OPTIONS"},
        {"BEEP_AFTER_TEST", "YES", "OPTIONS"},
        {"REPORT_PROMPT_AFTER_TEST", "YES", "OPTIONS"},
        {"GENERATE_FULL_TEST_REPORT", "YES", "OPTIONS"},
        {"PROMPT_SWITCH_POSITION", "YES", "OPTIONS"},
        {"INSTRUMENT_LANGUAGE", "1", "OPTIONS"},
        {"SOFTWARE_LANGUAGE", "1", "OPTIONS"},
        {"TXRXLOG", "0", "OPTIONS"},
        {"ACSWITCH_INTERFACE_TYPE", "RS232", "ACSWITCH_COMMUNICATIONS"},
        {"ACSWITCH_PORT", "2", "ACSWITCH_COMMUNICATIONS"},
        {"ACSWITCH_BAUDRATE", "9600", "ACSWITCH_COMMUNICATIONS"},
        {"ACSWITCH_STOPBITS", "10", "ACSWITCH_COMMUNICATIONS"},
        {"ACSWITCH_DATABITS", "8", "ACSWITCH_COMMUNICATIONS"},
        {"ACSWITCH_PARITY", "0", "ACSWITCH_COMMUNICATIONS"},
        {"ACSWITCH_ADDRESS", "3", "ACSWITCH_COMMUNICATIONS"},
        {"ACSWITCH_COMMSNAME", "3", "ACSWITCH_COMMUNICATIONS"},
        {"ACSOURCE_INTERFACE_TYPE", "RS232", "ACSOURCE_COMMUNICATIONS"},
        {"ACSOURCE_PORT", "1", "ACSOURCE_COMMUNICATIONS"},
        {"ACSOURCE_ADDRESS", "1", "ACSOURCE_COMMUNICATIONS"},
        {"ACSOURCE_BAUDRATE", "9600", "ACSOURCE_COMMUNICATIONS"},
        {"ACSOURCE_STOPBITS", "10", "ACSOURCE_COMMUNICATIONS"},
        {"ACSOURCE_DATABITS", "8", "ACSOURCE_COMMUNICATIONS"},
        {"ACSOURCE_PARITY", "0", "ACSOURCE_COMMUNICATIONS"},
    };
    // Ends the test on a wrong count, since the loop would otherwise ask for items that do not
    // exist.
    ASSERT_EQ(SetupParameters->Count(), 26);
    for (int i = 0; i < 26; ++i) {
        // Items are numbered from 1, the table from 0.
        const auto parameter = SetupParameters->Item(i + 1);
        EXPECT_EQ(parameter->Name(), expected[i][0]);
        EXPECT_EQ(parameter->Value(), expected[i][1]) << expected[i][0];
        EXPECT_EQ(parameter->Section(), expected[i][2]) << expected[i][0];
    }
}

TEST_F(OptionsSettings, ValuesAreReadAsTheFileHoldsThem)
{
    // A key that is present but empty must differ from a missing one: BEEP_AFTER_TEST gives an
    // empty text here, not its default YES. The long value has 25 letters and is cut to the first
    // 19, ending at S.
    WriteSettings("[OPTIONS]\r\nBEEP_AFTER_TEST=\r\nCOMMUNICATIONS_OPTION_NON_LIVE=last live\r\n"
                  "AC_SWITCH_MODE=non_live\r\nPRESS_KEYBOARD_TO_STOP=yes\r\n"
                  "REPORT_PROMPT_AFTER_TEST=ABCDEFGHIJKLMNOPQRSTUVWXY\r\n"
                  "[ACSWITCH_COMMUNICATIONS]\r\nACSWITCH_INTERFACE_TYPE=ieee\r\n");
    LoadOptionsSettings();
    EXPECT_EQ(Parameter("BEEP_AFTER_TEST"), "");
    // This value comes back in capitals, while the other lower-case ones below keep the case of
    // the file.
    EXPECT_EQ(Parameter("COMMUNICATIONS_OPTION_NON_LIVE"), "LAST LIVE");
    EXPECT_EQ(Parameter("AC_SWITCH_MODE"), "non_live");
    EXPECT_EQ(Parameter("PRESS_KEYBOARD_TO_STOP"), "yes");
    EXPECT_EQ(Parameter("REPORT_PROMPT_AFTER_TEST"), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(Parameter("ACSWITCH_INTERFACE_TYPE"), "ieee");

    // A second load keeps every first value.
    WriteSettings("[OPTIONS]\r\nAC_SWITCH_MODE=LIVE\r\n");
    LoadOptionsSettings();
    // Still 26, so loading again adds no duplicates; the file now says LIVE, but the non_live of
    // the first load stays.
    EXPECT_EQ(SetupParameters->Count(), 26);
    EXPECT_EQ(Parameter("AC_SWITCH_MODE"), "non_live");
}

TEST_F(OptionsSettings, ValueRules)
{
    struct Case {
        const char* value;
        bool set, nonLive, logging, serial, lastLive;
        int language;
    };
    // Each row goes through all six rules, so a text one rule accepts is also shown to be refused
    // by the others. YES counts in either case, but "Y" does not. The three spellings that begin
    // with NON mean non-live. Logging needs "1", which is also language 1. A language number may
    // follow a blank, as " 3" shows, text gives 0, and 7 is returned as it stands.
    const Case cases[] = {
        {"", false, false, false, false, false, 0},
        {"YES", true, false, false, false, false, 0},
        {"yes", true, false, false, false, false, 0},
        {"Y", false, false, false, false, false, 0},
        {"non_live", false, true, false, false, false, 0},
        {"NONE", false, true, false, false, false, 0},
        {"NON-LIVE", false, true, false, false, false, 0},
        {"Live", false, false, false, false, false, 0},
        {"OFF", false, false, false, false, false, 0},
        {"1", false, false, true, false, false, 1},
        {" 3", false, false, false, false, false, 3},
        {"rs232", false, false, false, true, false, 0},
        {"IEEE", false, false, false, false, false, 0},
        {"last live", false, false, false, false, true, 0},
        {"USER DEFINED", false, false, false, false, false, 0},
        {"7", false, false, false, false, false, 7},
    };
    for (const Case& c : cases) {
        const QString value = QString::fromLatin1(c.value);
        EXPECT_EQ(IsOptionSet(value), c.set) << c.value;
        EXPECT_EQ(IsNonLiveMode(value), c.nonLive) << c.value;
        EXPECT_EQ(IsLoggingOn(value), c.logging) << c.value;
        EXPECT_EQ(IsSerialInterface(value), c.serial) << c.value;
        EXPECT_EQ(IsLastLiveSystem(value), c.lastLive) << c.value;
        EXPECT_EQ(LanguageNumber(value), c.language) << c.value;
    }
}

TEST_F(OptionsSettings, CompanyNameIsReadAtEachCall)
{
    // No file exists yet, so the name is empty. After the file is written the next call returns
    // the new name without a reload, so the first answer was not cached.
    EXPECT_EQ(GetCompanyName(), "");
    WriteSettings("[GENERAL]\r\nCOMPANY_NAME=Example Test House\r\n");
    EXPECT_EQ(GetCompanyName(), "Example Test House");
}

TEST_F(OptionsSettings, ReportFont)
{
    LoadPulse1();
    Report& form = Report::View();
    // Taken before any row runs, as the reference for the rows that must leave the fonts alone.
    const QString nameFont = form.TestName->font().family();
    const QString commentFont = form.ReportComment->font().family();
    struct Case {
        const char* file;
        const char* view;
        const char* expected; // nullptr: unchanged
    };
    // The font applies only to the view spelled exactly "Report"; "report" and "Print" change
    // nothing, nor does a file without a FONT key. The 26-letter name is cut to 19 letters, like
    // the option values.
    const Case cases[] = {
        {"", "Report", nullptr},
        {"[OPTIONS]\r\nFONT=Arial\r\n", "report", nullptr},
        {"[OPTIONS]\r\nFONT=Arial\r\n", "Print", nullptr},
        {"[OPTIONS]\r\nFONT=Arial\r\n", "Report", "Arial"},
        {"[OPTIONS]\r\nFONT=ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n", "Report", "ABCDEFGHIJKLMNOPQRS"},
    };
    for (const Case& c : cases) {
        WriteSettings(c.file);
        // Put back for each row, so a font applied by an earlier row cannot pass for the result of
        // this one.
        form.TestName->setFont(QFont(nameFont));
        form.ReportComment->setFont(QFont(commentFont));
        ApplyReportFont(QString::fromLatin1(c.view));
        // QFont::family returns the name that was asked for, not the font found for it, so the
        // made-up name can be compared although no such font is installed.
        EXPECT_EQ(form.TestName->font().family(), c.expected ? QString::fromLatin1(c.expected) : nameFont) << c.view;
        EXPECT_EQ(form.ReportComment->font().family(), c.expected ? QString::fromLatin1(c.expected) : commentFont)
            << c.view;
    }
}

} // namespace
