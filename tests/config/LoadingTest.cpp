/*
 * Runs the loader of the test definitions against small INI files and compares the resulting model
 * with the values in their lines. A STANDARD_TYPES list in the system's own section names the
 * types, [INSTRUMENT_CONFIGURATION] holds lines prefixed with a type's id, and a section titled
 * with the type's name holds its modes. LoadStandardTypes puts what it reads into the shared
 * system_, while refusals arrive as message boxes that Shown() returns. A test that expects a box
 * queues the answer before the load, and one that calls LoadStandardTypes repeatedly flushes
 * system_ in between, so that earlier types do not count.
 */
#include "ConfigFixture.h"
#include "tests/support/ErrorOf.h"
#include "vantor/config/configureTavo.h"

#include <QDir>
#include <QFile>

namespace {

using configtest::ConfigTest;
using configtest::WriteSettingsFile;
using testsupport::ErrorOf;

class Loading : public ConfigTest {};

TEST_F(Loading, WorkedExampleLoadsExactly)
{
    // The list holds triples of id, name and number. For DIPS1,Voltage dips,10 the id leads to
    // DIPS1_SETUP and DIPS1_PARAMETERS, and the name leads to section [Voltage dips], where
    // VOLTAGE_MODES and PHASE_MODES are found from the parameter names. Renaming a type in the
    // list without renaming its section would cut it off from its modes.
    WriteSettingsFile("CONFTAVO.INI",
                      "[SOURCE]\nSTANDARD_TYPES=DIPS1,Voltage dips,10,SINT1,Short interruptions,11\n"
                      "[INSTRUMENT_CONFIGURATION]\nDIPS1_SETUP=1.00,AC Voltage Dips,2,1,3,0\n"
                      "DIPS1_PARAMETERS=VOLTAGE,1,PHASE,2\n"
                      "SINT1_SETUP=2.10,AC Voltage Short Interruptions,1,0,0,1\nSINT1_PARAMETERS=TEVENT,1\n"
                      "[Voltage dips]\nVOLTAGE_MODES=NUMERIC,Numeric,1,STATE,Fixed states,2\n"
                      "PHASE_MODES=STATE,Phase list,1\n"
                      "[Short interruptions]\nTEVENT_MODES=PERIOD,Periods,1\n");
    LoadStandardTypes("SOURCE");
    // Fatal on failure, because the items fetched by position below have to exist.
    ASSERT_EQ(system_->Count(), 2);
    auto dips = system_->InstrumentItem(1);
    EXPECT_EQ(dips->InstrumentId(), "DIPS1");
    EXPECT_EQ(dips->InstrumentName(), "Voltage dips");
    EXPECT_EQ(dips->IDNumber(), "10");
    EXPECT_EQ(dips->Version(), "1.00");
    EXPECT_EQ(dips->PulseDescription(), "AC Voltage Dips");
    EXPECT_EQ(dips->NumberofNumerics(), 2);
    EXPECT_EQ(dips->NumberofStates(), 1);
    EXPECT_EQ(dips->NumberOfGenerals(), 3);
    EXPECT_EQ(dips->NumberOfSpecials(), 0);
    // The parameter line holds pairs, so VOLTAGE,1,PHASE,2 makes two parameters and not four.
    ASSERT_EQ(dips->Count(), 2);
    auto voltage = dips->ParameterItem(1);
    EXPECT_EQ(voltage->Parameter(), "VOLTAGE");
    // Modes come in triples of name, display name and index: NUMERIC,Numeric,1,STATE,Fixed
    // states,2 gives two modes, the second with index 2.
    ASSERT_EQ(voltage->Count(), 2);
    EXPECT_EQ(voltage->ModeItem(1)->ModeName(), "NUMERIC");
    EXPECT_EQ(voltage->ModeItem(1)->DisplayName(), "Numeric");
    EXPECT_EQ(voltage->ModeItem(1)->ModeIndex(), 1);
    EXPECT_EQ(voltage->ModeItem(2)->ModeName(), "STATE");
    EXPECT_EQ(voltage->ModeItem(2)->DisplayName(), "Fixed states");
    EXPECT_EQ(voltage->ModeItem(2)->ModeIndex(), 2);
    // A parameter can be fetched by name as well as by position; positions start at 1.
    auto phase = dips->ParameterItem("PHASE");
    ASSERT_EQ(phase->Count(), 1);
    EXPECT_EQ(phase->ModeItem(1)->DisplayName(), "Phase list");
    auto sint = system_->InstrumentItem(2);
    EXPECT_EQ(sint->InstrumentId(), "SINT1");
    EXPECT_EQ(sint->IDNumber(), "11");
    EXPECT_EQ(sint->Version(), "2.10");
    EXPECT_EQ(sint->NumberOfSpecials(), 1);
    ASSERT_EQ(sint->Count(), 1);
    EXPECT_EQ(sint->ParameterItem(1)->ModeItem(1)->ModeName(), "PERIOD");
    EXPECT_TRUE(Shown().isEmpty());
}

// The field rule of STANDARD_TYPES: the last field repeats into missing
// ones, a trailing comma ends the list.
TEST_F(Loading, StandardTypesFieldRule)
{
    // An empty names list marks a case in which nothing loads and a message is due.
    struct Case {
        const char* list;
        QStringList names;
    };
    // A alone is a single field and names no type. In A,Name A,10,B the last field B also serves
    // as the second type's name, whereas the trailing comma in A,Name A,10, closes the list after
    // one type. In A,Name A,10,B,Name B the second triple lacks only its number, so its name still
    // comes from its own field.
    const Case cases[] = {
        {"A", {}},
        {"A,Name A,10,B", {"Name A", "B"}},
        {"A,Name A,10,", {"Name A"}},
        {"A,Name A,10,B,Name B,11", {"Name A", "Name B"}},
        {"A,Name A,10,B,Name B", {"Name A", "Name B"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        system_->Flush();
        QString file = QStringLiteral("[K]\nSTANDARD_TYPES=%1\n[INSTRUMENT_CONFIGURATION]\n").arg(c.list);
        // Both ids get a valid set-up line in each case, so a type that is absent from the result
        // was dropped by the list rule and not for want of a set-up.
        for (const char* id : {"A", "B"})
            file += QStringLiteral("%1_SETUP=1,D,1,1,1,1\n").arg(id);
        WriteSettingsFile("CONFTAVO.INI", file);
        // A list that names no test type is reported, naming the file and the line.
        ui::TestResponder::Instance().Clear();
        // The answer is queued only where a box is due; the other cases have to load without
        // asking anything.
        if (c.names.isEmpty())
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        LoadStandardTypes("K");
        if (c.names.isEmpty()) {
            ASSERT_EQ(Shown().size(), 1) << c.list;
            EXPECT_EQ(Shown()[0].prompt, "No test type can be offered: the line STANDARD_TYPES of section [K] in "
                                         "CONFTAVO.INI is missing or names no test type.");
        } else {
            EXPECT_TRUE(Shown().isEmpty()) << c.list;
        }
        ASSERT_EQ(system_->Count(), c.names.size()) << c.list;
        // The model counts its items from 1 and the expected list from 0, hence the offset.
        for (int i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(system_->InstrumentItem(i + 1)->InstrumentName(), c.names[i]) << c.list;
    }
    // The triple cut short takes its last field for the missing ones.
    system_->Flush();
    // B is the fourth and last field, so it serves as the id of the second triple and then as its
    // name and its number too.
    WriteSettingsFile("CONFTAVO.INI", "[K]\nSTANDARD_TYPES=A,Name A,10,B\n[INSTRUMENT_CONFIGURATION]\n"
                                      "A_SETUP=1,D,1,1,1,1\nB_SETUP=1,D,1,1,1,1\n");
    // The section is written [K] and asked for as k: the look-up ignores case.
    LoadStandardTypes("k");
    auto b = system_->InstrumentItem(2);
    EXPECT_EQ(b->InstrumentId(), "B");
    EXPECT_EQ(b->InstrumentName(), "B");
    EXPECT_EQ(b->IDNumber(), "B");
}

// A definitions file that is there but too large to read holds no line at
// all: the message gives that reason, not a line that is missing.
TEST_F(Loading, StandardTypesOfAFileTooLargeNameTheSize)
{
    const QString path = QDir(platform::profile::SettingsDirectory()).filePath("CONFTAVO.INI");
    WriteSettingsFile("CONFTAVO.INI", "[K]\nSTANDARD_TYPES=A,Name A,10,\n[INSTRUMENT_CONFIGURATION]\n"
                                      "A_SETUP=1,D,1,1,1,1\n");
    {
        // ReadWrite does not truncate, so the valid lines stay at the start of the file and only
        // its size stands in the way of reading them. One byte past kMaxFileBytes is the smallest
        // size over the limit. The enclosing block closes the file before the load reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(platform::profile::ProfileDocument::kMaxFileBytes + 1));
    }
    system_->Flush();
    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    LoadStandardTypes("K");
    ASSERT_EQ(Shown().size(), 1);
    const QString prompt = Shown()[0].prompt;
    // Matched in parts: first the line, section and file concerned, then the reason.
    EXPECT_TRUE(prompt.contains("STANDARD_TYPES of section [K] in CONFTAVO.INI cannot be read")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("larger than")) << prompt.toStdString();
    // The line is there in the file, so calling it missing would send the user after the wrong
    // cause.
    EXPECT_FALSE(prompt.contains("missing")) << prompt.toStdString();
    EXPECT_EQ(system_->Count(), 0);
}

// Checks how one set-up line is split into version, description and four counts when fields are
// missing, surplus or oddly written.
TEST_F(Loading, SetupFieldRule)
{
    struct Case {
        const char* line;
        const char* version;
        const char* description;
        // Numerics, states, generals and specials, in the order of the line.
        int counts[4];
    };
    // In 1.0,Text,2 the last field repeats and gives 2,2,2,2. Whatever follows the sixth field is
    // ignored, be it another field or a bare comma. Counts are rounded half to even, so 2.5
    // becomes 2 and 3.5 becomes 4. Blanks around a number do not matter, and a negative count such
    // as -7 is kept as it stands.
    const Case cases[] = {
        {"1.0,Text,2", "1.0", "Text", {2, 2, 2, 2}},
        {"1.0,Text,2,3,4,5,extra", "1.0", "Text", {2, 3, 4, 5}},
        {"1.0,Text,2,3,4,5,", "1.0", "Text", {2, 3, 4, 5}},
        {"1.0,Text, 2 ,2.5,3.5,-7", "1.0", "Text", {2, 2, 4, -7}},
    };
    for (const Case& c : cases) {
        system_->Flush();
        WriteSettingsFile("CONFTAVO.INI", QStringLiteral("[K]\nSTANDARD_TYPES=A,Name A,10,\n"
                                                         "[INSTRUMENT_CONFIGURATION]\nA_SETUP=%1\n")
                                              .arg(c.line));
        LoadStandardTypes("K");
        ASSERT_EQ(system_->Count(), 1) << c.line;
        auto a = system_->InstrumentItem(1);
        // The version is compared as text: 1.0 must not come back as 1.
        EXPECT_EQ(a->Version(), c.version);
        EXPECT_EQ(a->PulseDescription(), c.description);
        EXPECT_EQ(a->NumberofNumerics(), c.counts[0]) << c.line;
        EXPECT_EQ(a->NumberofStates(), c.counts[1]) << c.line;
        EXPECT_EQ(a->NumberOfGenerals(), c.counts[2]) << c.line;
        EXPECT_EQ(a->NumberOfSpecials(), c.counts[3]) << c.line;
    }
}

// A type whose set-up line is missing, short or holds a bad count is left
// out with one message each; the later types load whole.
TEST_F(Loading, UnusableSetupSkipsThatTypeOnly)
{
    WriteSettingsFile("CONFTAVO.INI",
                      "[K]\nSTANDARD_TYPES=A,Name A,10,B,Name B,11,C,Name C,12,D,Name D,13,E,Name E,14\n"
                      "[INSTRUMENT_CONFIGURATION]\nA_SETUP=1,Desc A,1,0,0,0\nA_PARAMETERS=P,1\n"
                      "C_SETUP=1,Desc C,x,0,0,0\nD_SETUP=1,Desc D,1,0,\nE_SETUP=1,Desc E,1,0,0,40000\n"
                      "[Name A]\nP_MODES=M,Mode,1\n");
    auto& responder = ui::TestResponder::Instance();
    // One answer for each of the four types that will be refused, queued beforehand because the
    // boxes come up during the load.
    for (int i = 0; i < 4; ++i)
        responder.QueueMsgBoxResult(ui::vbOK);
    // A and F are sound and enclose four bad types. B has no set-up line, C has x where a count
    // belongs, D ends in a comma after two counts so that nothing repeats into the other two, and
    // E asks for 40000, which is above 32767. F comes last to prove that loading goes on after a
    // refusal.
    WriteSettingsFile("CONFTAVO.INI",
                      "[K]\nSTANDARD_TYPES=A,Name A,10,B,Name B,11,C,Name C,12,D,Name D,13,E,Name E,14,F,Name F,15\n"
                      "[INSTRUMENT_CONFIGURATION]\nA_SETUP=1,Desc A,1,0,0,0\nA_PARAMETERS=P,1\n"
                      "C_SETUP=1,Desc C,x,0,0,0\nD_SETUP=1,Desc D,1,0,\nE_SETUP=1,Desc E,1,0,0,40000\n"
                      "F_SETUP=1,Desc F,1,0,0,0\nF_PARAMETERS=Q,1\n"
                      "[Name A]\nP_MODES=M,Mode,1\n[Name F]\nQ_MODES=N,Other,2\n");
    LoadStandardTypes("K");
    ASSERT_EQ(system_->Count(), 2);
    EXPECT_EQ(system_->InstrumentItem(1)->InstrumentName(), "Name A");
    EXPECT_EQ(system_->InstrumentItem(1)->ParameterItem("P")->ModeItem(1)->ModeName(), "M");
    // F is sixth in the list but second in the model: positions number the types that loaded and
    // leave no gaps for the others.
    auto f = system_->InstrumentItem(2);
    EXPECT_EQ(f->InstrumentName(), "Name F");
    EXPECT_EQ(f->PulseDescription(), "Desc F");
    EXPECT_EQ(f->ParameterItem("Q")->ModeItem(1)->ModeIndex(), 2);
    ASSERT_EQ(Shown().size(), 4);
    const char* names[] = {"Name B", "Name C", "Name D", "Name E"};
    // The boxes follow the order of the list, so message i must name bad type i, and each is a
    // warning rather than a plain note.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Shown()[i].prompt.contains(names[i])) << Shown()[i].prompt.toStdString();
        EXPECT_EQ(Shown()[i].buttons, ui::vbExclamation);
    }
}

TEST_F(Loading, ParameterAndModeListRule)
{
    // Covers how mode indexes are read: 2.6 rounds to 3, 7x after a blank gives its leading number
    // 7, and both an empty field and abc give 0 without a message. Type B has neither a parameter
    // line nor a section of its own, and still loads.
    WriteSettingsFile("CONFTAVO.INI",
                      "[K]\nSTANDARD_TYPES=A,Name A,10,B,Name B,11,\n"
                      "[INSTRUMENT_CONFIGURATION]\nA_SETUP=1,D,1,1,1,1\nA_PARAMETERS=P,1,Q,2,R,3\n"
                      "B_SETUP=1,D,1,1,1,1\n"
                      "[Name A]\nP_MODES=NUMERIC,Numeric,1,STATE,States,2.6\nQ_MODES=M,Shown, 7x\n"
                      "R_MODES=M,Shown,,N,Other,abc,\n");
    LoadStandardTypes("K");
    auto a = system_->InstrumentItem(1);
    ASSERT_EQ(a->Count(), 3);
    auto p = a->ParameterItem("P");
    ASSERT_EQ(p->Count(), 2);
    EXPECT_EQ(p->ModeItem(2)->ModeIndex(), 3);
    EXPECT_EQ(a->ParameterItem("Q")->ModeItem(1)->ModeIndex(), 7);
    auto r = a->ParameterItem("R");
    // The trailing comma of R_MODES ends the list after two triples instead of starting a third
    // one with empty fields.
    ASSERT_EQ(r->Count(), 2);
    EXPECT_EQ(r->ModeItem(1)->ModeIndex(), 0);
    EXPECT_EQ(r->ModeItem(2)->ModeIndex(), 0);
    // No _PARAMETERS line: one parameter with an empty name and no modes.
    auto b = system_->InstrumentItem(2);
    ASSERT_EQ(b->Count(), 1);
    EXPECT_EQ(b->ParameterItem(1)->Parameter(), "");
    EXPECT_EQ(b->ParameterItem(1)->Count(), 0);
}

// A mode index the model cannot hold leaves its test type out with one
// message naming the file and the line; the other types load whole.
TEST_F(Loading, ModeIndexOutsideSixteenBitsLeavesThatTypeOut)
{
    // One value above the range, one just below its lower end, and one too large even for a
    // double, which must be refused like the others rather than end up as some wrapped number.
    for (const char* index : {"40000", "-32769", "1e999"}) {
        SCOPED_TRACE(index);
        system_->Flush();
        ui::TestResponder::Instance().Clear();
        // The bad index sits in the second mode of P, after a good first one, so the type must not
        // stay in the model with only half its modes. B carries -32768, the lowest index allowed,
        // to show that the limit itself is accepted.
        WriteSettingsFile("CONFTAVO.INI", QStringLiteral("[K]\nSTANDARD_TYPES=A,Name A,10,B,Name B,11,\n"
                                                         "[INSTRUMENT_CONFIGURATION]\nA_SETUP=1,D,1,1,1,1\n"
                                                         "A_PARAMETERS=P,1\nB_SETUP=1,D,1,1,1,1\nB_PARAMETERS=Q,1\n"
                                                         "[Name A]\nP_MODES=M,Shown,1,N,Other,%1\n"
                                                         "[Name B]\nQ_MODES=M,Shown,-32768\n")
                                              .arg(QString::fromLatin1(index)));
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        // The load has to come back with error 0: the bad index is reported through the message
        // box and must not end the load, or B would be lost as well.
        EXPECT_EQ(ErrorOf([] { LoadStandardTypes("K"); }), 0);
        ASSERT_EQ(system_->Count(), 1);
        EXPECT_EQ(system_->InstrumentItem(1)->InstrumentName(), "Name B");
        EXPECT_EQ(system_->InstrumentItem(1)->ParameterItem("Q")->ModeItem(1)->ModeIndex(), -32768);
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown()[0].prompt,
                  "The test type \"Name A\" is left out: its line P_MODES of section [Name A] in CONFTAVO.INI "
                  "holds a mode index that is not a whole number from -32768 to 32767.");
    }
}

// The general parameters a test type announces: each count of allowed values
// must be a whole number from 0 to 32767 and no more than the parameter's
// own line gives; otherwise the type is left out with one message naming the
// line, and the other types load whole.
TEST_F(Loading, GeneralParameterCountsAreCheckedAgainstTheirLines)
{
    // A_GENERAL_PARAMETERS holds pairs of name and count. The FREQUENCY line written below has
    // eight fields after its name, from 50 to LIST_COMBO, so a count of 8 loads and 9 is refused.
    // 1.6 is accepted because it rounds to 2, and a count left empty after the comma is accepted
    // too. In the last case the message names FREQUENCY although the UNOM line is gone as well:
    // UNOM announces 0 values and so needs none.
    const struct {
        const char* list;
        const char* section; // the type's own section name
        const char* message; // empty: the type loads
    } cases[] = {
        {"UNOM,0,FREQUENCY,2", "Name A", ""},
        {"UNOM,0,FREQUENCY,1.6", "Name A", ""},
        {"UNOM,0,FREQUENCY,", "Name A", ""},
        {"UNOM,0,FREQUENCY,8", "Name A", ""},
        {"UNOM,0,FREQUENCY,9", "Name A",
         "its line GENERAL_PARAMETERS_FREQUENCY of section [NAME A] in CONFTAVO.INI is missing or holds fewer than "
         "the 9 values that A_GENERAL_PARAMETERS announces"},
        {"UNOM,0,FREQUENCY,2147483647", "Name A",
         "its line A_GENERAL_PARAMETERS in CONFTAVO.INI holds a count that is not a whole number from 0 to 32767"},
        {"UNOM,0,FREQUENCY,-1", "Name A",
         "its line A_GENERAL_PARAMETERS in CONFTAVO.INI holds a count that is not a whole number from 0 to 32767"},
        {"UNOM,0,FREQUENCY,1e999", "Name A",
         "its line A_GENERAL_PARAMETERS in CONFTAVO.INI holds a count that is not a whole number from 0 to 32767"},
        // The type's section renamed: its parameters' lines are gone.
        {"UNOM,0,FREQUENCY,2", "Name Z",
         "its line GENERAL_PARAMETERS_FREQUENCY of section [NAME A] in CONFTAVO.INI is missing or holds fewer than "
         "the 2 values that A_GENERAL_PARAMETERS announces"},
    };
    for (const auto& c : cases) {
        // Both fields go into the trace because the list with count 2 occurs twice, once with the
        // section present and once with it renamed.
        SCOPED_TRACE(c.list);
        SCOPED_TRACE(c.section);
        system_->Flush();
        ui::TestResponder::Instance().Clear();
        // The first placeholder takes the announced list and the second the title of the section
        // that should belong to A. Type B is the same valid type in each case, so its presence
        // shows that a refusal of A touches nothing else.
        WriteSettingsFile("CONFTAVO.INI",
                          QStringLiteral("[K]\nSTANDARD_TYPES=A,Name A,10,B,Name B,11,\n"
                                         "[INSTRUMENT_CONFIGURATION]\nA_SETUP=1,D,1,1,1,1\nA_GENERAL_PARAMETERS=%1\n"
                                         "B_SETUP=1,D,1,1,1,1\nB_GENERAL_PARAMETERS=UNOM,0\n"
                                         "[%2]\nGENERAL_PARAMETERS_UNOM=UNOM,V,230,1,0,300,TEXT\n"
                                         "GENERAL_PARAMETERS_FREQUENCY=FREQUENCY,50,60,Hz,50,0,50,60,LIST_COMBO\n"
                                         "[Name B]\nGENERAL_PARAMETERS_UNOM=UNOM,V,230,1,0,300,TEXT\n")
                              .arg(QString::fromLatin1(c.list), QString::fromLatin1(c.section)));
        // A case with a message is a case in which A is refused; the text decides both what is
        // queued and what is expected.
        const bool refused = *c.message != 0;
        if (refused)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_EQ(ErrorOf([] { LoadStandardTypes("K"); }), 0);
        // Collecting the names lets one comparison check number, identity and order of the loaded
        // types.
        QStringList names;
        for (int i = 1; i <= system_->Count(); ++i)
            names << system_->InstrumentItem(i)->InstrumentName();
        const QStringList expected = refused ? QStringList{"Name B"} : QStringList{"Name A", "Name B"};
        EXPECT_EQ(names, expected);
        if (refused) {
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_EQ(Shown()[0].prompt,
                      QStringLiteral("The test type \"Name A\" is left out: ") + QString::fromLatin1(c.message) + ".");
        } else {
            EXPECT_TRUE(Shown().isEmpty());
        }
    }
}

// Goes through the stored configurations in sequence. The steps build on one another: files, model
// and shown messages are carried over, so their order matters. Argument 0 asks for the last set-up
// and 1 for the user-defined one; the result is -1 when types were loaded and 0 when not.
TEST_F(Loading, StoredConfigurations)
{
    // Neither section: the first-run message, nothing loaded.
    system_->AddInstrument("Old", "Old", "10");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_EQ(ReadSystemConfiguration(0), 0);
    // The instrument added above is gone: the read empties the model even if it finds nothing to
    // put in its place.
    EXPECT_EQ(system_->Count(), 0);
    // The system type is set although nothing was loaded, so the window can still say what was
    // tried.
    EXPECT_EQ(system_->SystemType(), "Non Live: Last Setup");
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt, "You are running the Pelmar software for the first time.\n"
                                 "No Instrument has been detected and \n"
                                 "no previous system information is available.");
    EXPECT_EQ(Shown()[0].buttons, ui::vbOKOnly);
    // The user-defined one alone: no message, nothing loaded from it here.
    WriteSettingsFile("VANTOR.INI", "[USER_DEFINED_CONFIGURATION]\nSystem=K\n");
    EXPECT_EQ(ReadSystemConfiguration(0), 0);
    // Still the one box from the first call, since Shown() was not cleared. Finding either section
    // is enough to make this no longer a first run.
    EXPECT_EQ(Shown().size(), 1);
    WriteSettingsFile("CONFTAVO.INI", "[K]\nSTANDARD_TYPES=A,Name A,10,\n"
                                      "[INSTRUMENT_CONFIGURATION]\nA_SETUP=1,D,1,1,1,1\n");
    // System=K names the section of CONFTAVO.INI whose STANDARD_TYPES line is then loaded, so both
    // files are needed for a result of -1.
    EXPECT_EQ(ReadSystemConfiguration(1), -1);
    EXPECT_EQ(system_->SystemType(), "Non Live: User Defined");
    EXPECT_EQ(system_->Count(), 1);
    // Now only the other section is stored, the mirror image of the step before: asking for the
    // user-defined one finds nothing but gives no message.
    WriteSettingsFile("VANTOR.INI", "[System_Configuration]\nSystem=K\n");
    EXPECT_EQ(ReadSystemConfiguration(1), 0);
    // Type A from the successful read must not survive the failed one.
    EXPECT_EQ(system_->Count(), 0);
    EXPECT_EQ(Shown().size(), 1);
}

// Every system key of the shipped definitions loads its test types whole,
// with set-ups, parameters and modes, and without a message.
TEST_F(Loading, ShippedDefinitions)
{
    // Uses the shipped definitions instead of made-up lines, so an edit that breaks a set-up,
    // parameter or mode line there fails here.
    WriteSettingsFile("CONFTAVO.INI", configtest::ShippedDefinitions());
    struct Case {
        const char* key;
        QStringList numbers;
    };
    // The numbers are listed in the order of loading. The first key gives the four types of AC
    // SWITCH 3 followed by the five of SOURCE, and DEMO gives the same nine.
    const Case cases[] = {
        {"SOURCE_AND_AC SWITCH 3", {"10", "16", "11", "17", "12", "20", "21", "14", "15"}},
        {"AC SWITCH 3", {"10", "16", "11", "17"}},
        {"SOURCE", {"12", "20", "21", "14", "15"}},
        {"DEMO", {"10", "16", "11", "17", "12", "20", "21", "14", "15"}},
    };
    for (const Case& c : cases) {
        system_->Flush();
        LoadStandardTypes(c.key);
        ASSERT_EQ(system_->Count(), c.numbers.size()) << c.key;
        for (int i = 1; i <= system_->Count(); ++i) {
            auto item = system_->InstrumentItem(i);
            EXPECT_EQ(item->IDNumber(), c.numbers[i - 1]) << c.key;
            EXPECT_FALSE(item->PulseDescription().isEmpty());
            EXPECT_GE(item->Count(), 1);
            // A type without a parameter line still gets one parameter, with an empty name and no
            // modes. The count of parameters alone would let that pass; asking for a mode in each
            // one does not.
            for (int p = 1; p <= item->Count(); ++p)
                EXPECT_GE(item->ParameterItem(p)->Count(), 1)
                    << item->InstrumentName().toStdString() << " " << p;
        }
    }
    // Nothing is cleared between the keys, so this covers all four loads at once.
    EXPECT_TRUE(Shown().isEmpty());
    const QString descriptions[] = {"AC VOLTAGE DIPS", "AC VOLTAGE DIPS (STANDARD STEP)", "AC VOLTAGE SHORT INTERRUPTIONS",
                                    "DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC VOLTAGE VARIATIONS",
                                    "DC VOLTAGE VARIATIONS"};
    system_->Flush();
    LoadStandardTypes("DEMO");
    QStringList all;
    for (int i = 1; i <= system_->Count(); ++i)
        all << system_->InstrumentItem(i)->PulseDescription();
    // Only the presence of each description matters here, not its position.
    for (const QString& d : descriptions)
        EXPECT_TRUE(all.contains(d)) << d.toStdString();
    // These two are looked up by instrument name, and only a part of the description is compared.
    EXPECT_TRUE(system_->InstrumentItem("POWER MAGNETICS CONTINOUS")->PulseDescription().contains("POWER"));
    EXPECT_TRUE(system_->InstrumentItem("POWER MAGNETICS BURST")->PulseDescription().contains("POWER"));
}

} // namespace
