/*
 * Checks the readers that turn comma-separated definition lists into variations, time modes and
 * general parameters, and the rule that makes a variation's key. The variation tests write a
 * one-entry CONFTAVO.INI, parse it and look at what was added to the global CurrentTest. Parsing
 * adds to what that test already holds, so loops over several lists put a new CTestInfo there for
 * each one. Time modes are read straight from a string, and the key rule works on an instrument
 * built by hand.
 */
#include "EditorBuilderFixture.h"
#include "SourceStandIn.h"
#include "vantor/editor/GeneralParameters.h"
#include "vantor/editor/InstrumentVariations.h"
#include "vantor/editor/TimeModeLists.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTimeModes.h"
#include "vantor/model/CVariation.h"

#include <QObject>

namespace {

using editortest::EditorTest;
using editortest::WriteSettingsFile;

class EditorKeys : public EditorTest {
protected:
    // Reads one variation list stored as [T] K.
    void Parse(const QString& list, const QString& key = QStringLiteral("K"))
    {
        // Replaces the whole file, so an earlier call's entry is gone from it while the variations
        // it added stay in CurrentTest. Items count from 1, so the position handed on is one past
        // the last variation.
        WriteSettingsFile(QStringLiteral("CONFTAVO.INI"), QStringLiteral("[T]\n") + key + "=" + list + "\n");
        ParseVariationDefinitions(1, QStringLiteral("P"), CurrentTest->Count() + 1, key, QStringLiteral("T"));
    }
    // "name:type:state names|..." of every variation, in order.
    QString Variations() const
    {
        QStringList parts;
        for (int i = 1; i <= CurrentTest->Count(); ++i) {
            const auto v = CurrentTest->Item(i);
            QStringList names;
            for (int k = 1; k <= v->Count(); ++k)
                names << v->Item(k)->Name();
            parts << v->VariationID() + ":" + v->VariationType() + ":" + names.join("/");
        }
        return parts.join("|");
    }
};

TEST_F(EditorKeys, VariationListsAddWhatTheWalkerReads)
{
    // A type with no states still adds a variation, while a missing or unknown type adds none. A
    // NUMERIC entry takes twelve fields and the next name follows at once, which is how one list
    // adds both A and B. The type is matched without regard to case but kept as written, as
    // Numeric shows.
    const struct {
        const char* list;
        const char* expected;
    } cases[] = {
        {"V,STATE,S1,S2,S3", "V:STATE:S1"},
        {"V,STATE", "V:STATE:"},
        {"V", ""},
        {"", ""},
        {"N,NUMERIC,1,0,100,10,90,5,1,10,%,0", "N:NUMERIC:N"},
        {"A,NUMERIC,0,0,10,1,1,1,1,1,V,0,B,NUMERIC,0,0,10,2,2,1,1,2,V,1", "A:NUMERIC:A|B:NUMERIC:B"},
        {"A,NUMERIC,0,0,10,1,1,1,1,1,V,0,S,STATE,X,Y", "A:NUMERIC:A|S:STATE:X"},
        {"A,Numeric,0,0,10,1,1,1,1,1,V,0", "A:Numeric:A"},
        {"A,OTHER,1,2", ""},
        // A mode that is not a number: the entry is left out, the next is read.
        {"A,NUMERIC,x,0,10,1,1,1,1,1,V,0,B,NUMERIC,0,0,10,2,2,1,1,2,V,1", "B:NUMERIC:B"},
    };
    for (const auto& c : cases) {
        CurrentTest = std::make_shared<CTestInfo>();
        Parse(QString::fromLatin1(c.list));
        EXPECT_EQ(Variations(), QString::fromLatin1(c.expected)) << c.list;
    }
}

TEST_F(EditorKeys, NumericEntryFieldsAreKeptAsText)
{
    Parse(QStringLiteral("N,NUMERIC,1,0,100,10,90,5,1,10,%,0"));
    ASSERT_EQ(CurrentTest->Count(), 1);
    const auto n = CurrentTest->Item(1);
    EXPECT_EQ(n->INIIdentifier(), "K");
    const auto v = n->Item(1);
    EXPECT_EQ(v->Mode(), 1);
    EXPECT_EQ(v->MinValue(), "0");
    EXPECT_EQ(v->MaxValue(), "100");
    EXPECT_EQ(v->InitialValueText(), "10");
    EXPECT_EQ(v->FinalValue(), "90");
    EXPECT_EQ(v->StepValue(), "5");
    EXPECT_EQ(v->MinStepValue(), "1");
    EXPECT_EQ(v->CurrValue(), "10");
    EXPECT_EQ(v->Units(), "%");
    EXPECT_FALSE(v->Float());

    // Past the end of a list its last field is read again. With 7 as the last field, the current
    // value, the units and the float flag are all taken from it, and a number other than zero sets
    // the flag.
    const struct {
        const char* list;
        bool isFloat;
        const char* units;
        const char* current;
    } floats[] = {
        {"N,NUMERIC,0,0,100,10,90,5,1,10,%", false, "%", "10"}, // ends at its units: float from "%"
        {"N,NUMERIC,0,0,100,10,90,5,1,10,s,2", true, "s", "10"},
        {"N,NUMERIC,0,0,100,7", true, "7", "7"},                // the last field repeats
        {"N,NUMERIC,2.5,0,100,10,90,5,1,10,%,0", false, "%", "10"}, // 2.5 rounds to 2
    };
    for (const auto& c : floats) {
        CurrentTest = std::make_shared<CTestInfo>();
        Parse(QString::fromLatin1(c.list));
        ASSERT_EQ(CurrentTest->Count(), 1) << c.list;
        const auto value = CurrentTest->Item(1)->Item(1);
        EXPECT_EQ(value->Float(), c.isFloat) << c.list;
        EXPECT_EQ(value->Units(), QString::fromLatin1(c.units)) << c.list;
        EXPECT_EQ(value->CurrValue(), QString::fromLatin1(c.current)) << c.list;
    }
    // Looks at the value the last row left in CurrentTest, so the 2.5 row has to stay last.
    // Rounding halves up would give 3 here.
    EXPECT_EQ(CurrentTest->Item(1)->Item(1)->Mode(), 2);
}

TEST_F(EditorKeys, StateEntryHoldsItsFirstStateWithFixedValues)
{
    Parse(QStringLiteral("PHASES,STATE,L1,L2"));
    const auto v = CurrentTest->Item(1)->Item(1);
    EXPECT_EQ(v->Name(), "L1");
    EXPECT_EQ(v->Mode(), 0);
    EXPECT_EQ(v->MinValue(), "0");
    EXPECT_EQ(v->MaxValue(), "1");
    EXPECT_EQ(v->FinalValue(), "1");
    EXPECT_EQ(v->StepValue(), "1");
    EXPECT_EQ(v->CurrValue(), "0");
    EXPECT_EQ(v->Units(), " ");
    EXPECT_EQ(CurrentTest->Item(1)->CurrentStateIndex(), 1);
}

TEST_F(EditorKeys, IdentifierGoesToTheVariationsTheListAdded)
{
    Parse(QStringLiteral("FIRST,STATE,A"), QStringLiteral("FIRST_KEY"));
    // A list adding two variations: both carry its key, the first keeps its own.
    Parse(QStringLiteral("A,NUMERIC,0,0,10,1,1,1,1,1,V,0,B,NUMERIC,0,0,10,2,2,1,1,2,V,1"), QStringLiteral("TWO"));
    // A list adding none changes nothing.
    Parse(QStringLiteral("X,OTHER"), QStringLiteral("NONE"));
    ASSERT_EQ(CurrentTest->Count(), 3);
    EXPECT_EQ(CurrentTest->Item(1)->INIIdentifier(), "FIRST_KEY");
    EXPECT_EQ(CurrentTest->Item(2)->INIIdentifier(), "TWO");
    EXPECT_EQ(CurrentTest->Item(3)->INIIdentifier(), "TWO");
}

TEST_F(EditorKeys, ValueBeyond499CharactersIsCut)
{
    const QString head = QStringLiteral("N,NUMERIC,0,0,100,10,90,5,1,10,");
    Parse(head + QString(600, QLatin1Char('u')) + QStringLiteral(",1"));
    ASSERT_EQ(CurrentTest->Count(), 1);
    const auto v = CurrentTest->Item(1)->Item(1);
    // The limit counts the whole list, not the single field: the head takes 31 characters, so 468
    // of the 600 are left as units. The flag is then read from the units again, which is not a
    // number.
    EXPECT_EQ(v->Units().size(), 499 - head.size());
    EXPECT_FALSE(v->Float()); // the float flag lay beyond the cut
}

TEST_F(EditorKeys, DefaultVariationReplacesTheOldOne)
{
    Parse(QStringLiteral("Variation,STATE,10,20,30"));
    // The parse left a variation of the same name holding the state 10, so a count of 1 afterwards
    // shows that it was replaced and not joined by a second one.
    AddDefaultVariation(3);
    ASSERT_EQ(CurrentTest->Count(), 1);
    const auto list = CurrentTest->Item(QStringLiteral("Variation"));
    EXPECT_EQ(list->VariationType(), "STATE");
    ASSERT_EQ(list->Count(), 1);
    const auto v = list->Item(1);
    EXPECT_EQ(v->Name(), "0");
    EXPECT_EQ(v->Units(), "%");
    EXPECT_EQ(v->MaxValue(), "1");
    EXPECT_EQ(v->MinStepValue(), "1");
}

TEST_F(EditorKeys, TimeModeDefinitions)
{
    CTimeModes set;
    // A header of four fields, the name, the default mode and two numbers, comes before records of
    // eight fields. The third record repeats the mode s with 9 in its value fields; it is missing
    // from the result of 2, and the first record keeps its own values.
    EXPECT_EQ(ParseTimeModes(set, QStringLiteral("Test Duration,min,1,1,s,0,0,1,60,1,10,s,min,1,1,1,60,1,2,min,"
                                                 "s,5,5,9,9,9,9,x")),
              2);
    EXPECT_EQ(set.ModeName().toString(), "Test Duration");
    EXPECT_EQ(set.DefaultMode().toString(), "min");
    EXPECT_EQ(set.DefaultOrder().toInt(), 1);
    EXPECT_EQ(set.Item(1)->Mode().toString(), "s");
    EXPECT_EQ(set.Item(1)->DefaultValue().toString(), "10");
    EXPECT_EQ(set.Item(2)->ModeID().toInt(), 1);
    EXPECT_EQ(set.Item(2)->Units().toString(), "min");
    EXPECT_EQ(set.Item(1)->MinValue().toString(), "1"); // a second "s" record is left out

    CTimeModes empty;
    EXPECT_EQ(ParseTimeModes(empty, QString()), 1); // one record, from empty fields

    // Header numbers that are not numbers keep their defaults; the build goes on.
    CTimeModes bad;
    EXPECT_EQ(ParseTimeModes(bad, QStringLiteral("T,s,x,y,s,0,0,1,2,1,1,s")), 1);
    EXPECT_EQ(bad.DefaultOrder().toInt(), 0);
    EXPECT_EQ(bad.DefaultModeID().toInt(), 0);
}

TEST_F(EditorKeys, GeneralParameters)
{
    LoadSystem(editortest::TestDefinitions());
    const int variations = 4; // position of AC VOLTAGE VARIATIONS in the system
    LoadGeneralParameters(variations);
    // The number after a name in the type's list tells how many allowed values to read:
    // FREQUENCY,2 takes 50 and 60 before the units Hz. UNOM,0 has no such values and carries the
    // limits 0 and 300 instead.
    ASSERT_EQ(CurrentTest->CountGeneralParameters(), 3);
    const auto unom = CurrentTest->GenParamItem(QStringLiteral("UNOM"));
    EXPECT_EQ(unom->Units(), "V");
    EXPECT_EQ(unom->Value(), "230");
    EXPECT_EQ(unom->IsFloat(), "1");
    EXPECT_EQ(unom->MinValue(), "0");
    EXPECT_EQ(unom->MaxValue(), "300");
    EXPECT_EQ(unom->InputType(), "TEXT_DISP");
    const auto frequency = CurrentTest->GenParamItem(QStringLiteral("FREQUENCY"));
    ASSERT_EQ(frequency->Count(), 2);
    EXPECT_EQ(frequency->Item(2)->Value(), "60");
    EXPECT_EQ(frequency->InputType(), "LIST_COMBO");
    EXPECT_EQ(CurrentTest->GenParamItem(3)->Name(), "WAVEFORM");

    // Named twice in the list, with an allowed value given twice, and a list
    // ending with a comma: the duplicates are left out, the empty pass adds a
    // parameter without a name.
    WriteSettingsFile(QStringLiteral("CONFTAVO.INI"),
                      editortest::TestDefinitions()
                          .replace("SRCV1_GENERAL_PARAMETERS=FREQUENCY,2,UNOM,0,WAVEFORM,2",
                                   "SRCV1_GENERAL_PARAMETERS=UNOM,0,UNOM,0,FREQUENCY,3,")
                          .replace("GENERAL_PARAMETERS_FREQUENCY=FREQUENCY,50,60,Hz",
                                   "GENERAL_PARAMETERS_FREQUENCY=FREQUENCY,50,60,50,Hz"));
    // The system is not loaded again: the changed lists are picked up from the file by the call
    // below, while the position still refers to the types loaded before.
    CurrentTest = std::make_shared<CTestInfo>();
    LoadGeneralParameters(variations);
    ASSERT_EQ(CurrentTest->CountGeneralParameters(), 3);
    EXPECT_EQ(CurrentTest->GenParamItem(1)->Value(), "230");
    // Three values are read, 50, 60 and 50, and two are kept. Hz as the units shows that the
    // dropped duplicate still uses up its field.
    EXPECT_EQ(CurrentTest->GenParamItem(2)->Count(), 2);
    EXPECT_EQ(CurrentTest->GenParamItem(2)->Units(), "Hz");
    EXPECT_EQ(CurrentTest->GenParamItem(3)->Name(), "");
}

TEST_F(EditorKeys, VariationKeyRules)
{
    // No definitions are loaded in this test, so this instrument is number 1, and its parameters
    // are numbered 1 to 4 in the order they are added.
    auto instrument = system_->AddInstrument(QStringLiteral("KEYS"), QStringLiteral("K1"), QStringLiteral("30"));
    instrument->AddParameter(QStringLiteral("A"), QStringLiteral("xA1"), QStringLiteral("d"), 1);
    instrument->AddParameter(QStringLiteral("B"), QStringLiteral("INSTR_DEFINED"), QStringLiteral("d"), 1);
    instrument->AddParameter(QStringLiteral("C"), QStringLiteral("Level"), QStringLiteral("d"), 1);
    instrument->AddParameter(QStringLiteral("d"), QStringLiteral("xd1"), QStringLiteral("d"), 1);
    auto links = std::make_shared<CCommunications>();
    auto source = std::make_shared<editortest::SourceStandIn>();
    links->setmACSource(source);
    Communications = links;

    // The name A occurs in xA1, so it is the key by itself. C does not occur in Level, so the two
    // are joined by an underscore.
    EXPECT_EQ(VariationKey(1, 1), "A");
    EXPECT_EQ(VariationKey(1, 3), "C_Level");
    EXPECT_EQ(VariationKey(1, 4), "d_xd1"); // only a name in upper case can match
    source->sourceType = QStringLiteral("SINGLE");
    EXPECT_EQ(VariationKey(1, 2), "B_SINGLE");
    source->sourceType.clear();
    // An empty source type counts as THREE and is written back to the source, so asking for a key
    // can change the source's state.
    EXPECT_EQ(VariationKey(1, 2), "B_THREE");
    EXPECT_EQ(source->sourceType, "THREE");
    // The links are global and the fixture's TearDown does not touch them, so the source made here
    // is dropped by hand.
    Communications.reset();
}

} // namespace

