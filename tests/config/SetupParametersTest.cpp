/*
 * Exercises a keyed collection of setup parameters, the item type it holds, and a small holder for
 * one text. The collection tests fill a fresh CSetupParameters through Add, then read it back
 * through Item by name or by position and compare the handles themselves, so identity is tested as
 * well as content. Refused calls are compared as numbers: ErrorOf runs a call and gives its error
 * number, with 0 when nothing is raised. The item tests feed values of many types to the setters
 * and compare the text that is kept.
 */
#include "common/VbError.h"
#include "tests/support/ErrorOf.h"
#include "vantor/model/CAValue.h"
#include "vantor/base/CSetupParameter.h"
#include "vantor/base/CSetupParameters.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using testsupport::ErrorOf;

TEST(SetupParameters, AddReturnsTheNewItemWithItsFields)
{
    CSetupParameters parameters;
    EXPECT_EQ(parameters.Count(), 0);
    const auto item = parameters.Add(QStringLiteral("AC_SWITCH_MODE"), QStringLiteral("LIVE"), QStringLiteral("OPTIONS"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), QStringLiteral("AC_SWITCH_MODE"));
    EXPECT_EQ(item->Value(), QStringLiteral("LIVE"));
    EXPECT_EQ(item->Section(), QStringLiteral("OPTIONS"));
    EXPECT_EQ(parameters.Count(), 1);
    EXPECT_EQ(parameters.Item("AC_SWITCH_MODE"), item);
}

TEST(SetupParameters, AddOfAKeyAlreadyHeldChangesNothing)
{
    CSetupParameters parameters;
    const auto first = parameters.Add("AC_SWITCH_MODE", QStringLiteral("LIVE"), QStringLiteral("OPTIONS"));
    ASSERT_NE(first, nullptr);
    // The key differs from the held one only in case, so it counts as the same key. Null here
    // means "already held", and neither the new value nor the new section reaches the first item.
    EXPECT_EQ(parameters.Add("ac_switch_mode", QStringLiteral("NON-LIVE"), QStringLiteral("GENERAL")), nullptr);
    EXPECT_EQ(parameters.Count(), 1);
    const auto held = parameters.Item("AC_SWITCH_MODE");
    EXPECT_EQ(held, first);
    EXPECT_EQ(held->Value(), QStringLiteral("LIVE"));
    EXPECT_EQ(held->Section(), QStringLiteral("OPTIONS"));
}

TEST(SetupParameters, AddTakesTheTextOfAnyKey)
{
    CSetupParameters parameters;
    // The key is turned into text before it is stored: the number 42 becomes "42", which makes the
    // later Add with the text "42" a duplicate. Looking up "42" as text is a search by name,
    // although there is just one position.
    const auto item = parameters.Add(QVariant(42), QStringLiteral("x"), QStringLiteral("S"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), QStringLiteral("42"));
    EXPECT_EQ(parameters.Item("42"), item);
    EXPECT_EQ(parameters.Add(QStringLiteral("42"), QStringLiteral("y"), QStringLiteral("S")), nullptr);
}

TEST(SetupParameters, ItemFindsByNameInAnyCaseOrByPosition)
{
    CSetupParameters parameters;
    const auto a = parameters.Add("FIRST", QStringLiteral("1"), QStringLiteral("OPTIONS"));
    const auto b = parameters.Add("Second", QStringLiteral("2"), QStringLiteral("OPTIONS"));
    const auto c = parameters.Add("THIRD", QStringLiteral("3"), QStringLiteral("GENERAL"));

    // Positions start at 1 and follow the order of adding, so Count() is itself the last valid
    // position.
    EXPECT_EQ(parameters.Item(1), a);
    EXPECT_EQ(parameters.Item(parameters.Count()), c);
    // What a variant holds decides the kind of lookup: a number is a position, a text is a name.
    EXPECT_EQ(parameters.Item(QVariant(2)), b);
    EXPECT_EQ(parameters.Item("second"), b);
    EXPECT_EQ(parameters.Item(QStringLiteral("SECOND")), b);
    EXPECT_EQ(parameters.Item(QVariant(QStringLiteral("third"))), c);
}

TEST(SetupParameters, ItemOfAnEmptyOrUnknownKeyOrABadPosition)
{
    CSetupParameters parameters;
    parameters.Add("AC_SWITCH_MODE", QStringLiteral("LIVE"), QStringLiteral("OPTIONS"));
    parameters.Add("AC_SOURCE_MODE", QStringLiteral("LIVE"), QStringLiteral("OPTIONS"));

    // An empty key finds nothing, without an error.
    EXPECT_EQ(parameters.Item(""), nullptr);
    EXPECT_EQ(parameters.Item(QString()), nullptr);
    EXPECT_EQ(parameters.Item(QVariant(QString())), nullptr);
    // A variant with no value is treated like empty text and not like the number 0, which would
    // raise 9.
    EXPECT_EQ(parameters.Item(QVariant()), nullptr);

    // Two items are held, so the valid positions are 1 and 2. An unknown name raises 5 and a
    // position outside that range raises 9, as 0 and 3 do; the last row checks that the upper
    // bound itself is accepted.
    const struct {
        const char* what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"name never added", [&] { parameters.Item("FONT_SIZE"); }, 5},
        {"name as variant", [&] { parameters.Item(QVariant(QStringLiteral("FONT_SIZE"))); }, 5},
        {"position Count+1", [&] { parameters.Item(parameters.Count() + 1); }, 9},
        {"position 0", [&] { parameters.Item(0); }, 9},
        {"position as variant", [&] { parameters.Item(QVariant(3)); }, 9},
        {"position Count", [&] { parameters.Item(2); }, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
}

TEST(SetupParameters, FlushRemovesEveryItem)
{
    CSetupParameters parameters;
    const auto kept = parameters.Add("BAUD", QStringLiteral("9600"), QStringLiteral("ACSWITCH_COMMUNICATIONS"));
    parameters.Add("PARITY", QStringLiteral("N"), QStringLiteral("ACSWITCH_COMMUNICATIONS"));
    parameters.Add("DATA_BITS", QStringLiteral("8"), QStringLiteral("ACSWITCH_COMMUNICATIONS"));
    parameters.Flush();
    EXPECT_EQ(parameters.Count(), 0);
    // "ANYTHING" was never added, so a flushed name must fail in just the same way as an unknown
    // one.
    for (const char* name : {"BAUD", "PARITY", "ANYTHING"})
        EXPECT_EQ(ErrorOf([&] { parameters.Item(QString::fromLatin1(name)); }), 5) << name;
    EXPECT_EQ(ErrorOf([&] { parameters.Item(1); }), 9);
    // A caller that kept an item still has it.
    EXPECT_EQ(kept->Value(), QStringLiteral("9600"));
    // The keys are free again.
    EXPECT_NE(parameters.Add("baud", QStringLiteral("19200"), QStringLiteral("ACSWITCH_COMMUNICATIONS")), nullptr);
    // The lookup must reach the new item with 19200; the flushed one with 9600 lives on only
    // through the handle kept above.
    EXPECT_EQ(parameters.Item("BAUD")->Value(), QStringLiteral("19200"));
}

TEST(SetupParameters, ValueSetThroughAnItemIsSeenByEveryReader)
{
    CSetupParameters parameters;
    parameters.Add("COMMUNICATIONS_OPTION_NON_LIVE", QStringLiteral("LAST LIVE"), QStringLiteral("OPTIONS"));
    // Item hands out the held object and not a copy, so a change made through it shows in the next
    // lookup, here with the name in another case.
    parameters.Item("COMMUNICATIONS_OPTION_NON_LIVE")->SetValue("USER DEFINED");
    EXPECT_EQ(parameters.Item("communications_option_non_live")->Value(), QStringLiteral("USER DEFINED"));
}

TEST(SetupParameter, SettersStoreTheTextOfAnySimpleValue)
{
    // The texts pin the conversion rules. A double is cut to 15 significant digits, so 13/3 ends
    // after fourteen decimals; a float is written at its own precision, since 0.1f widened to
    // double would show extra digits. Booleans become words, outer spaces stay, and a variant with
    // no value becomes empty text.
    const struct {
        QVariant value;
        const char* text;
    } cases[] = {
        {QVariant(9600), "9600"},
        {QVariant(0), "0"},
        {QVariant(-3), "-3"},
        {QVariant(qint64(5000000000)), "5000000000"},
        {QVariant(2.5), "2.5"},
        {QVariant(0.5), "0.5"},
        {QVariant(13.0 / 3.0), "4.33333333333333"},
        {QVariant(0.1f), "0.1"},
        {QVariant(true), "True"},
        {QVariant(false), "False"},
        {QVariant(QStringLiteral(" YES ")), " YES "},
        {QVariant(), ""},
    };
    // One item takes each value through its three setters in turn, so value, name and section must
    // convert alike.
    for (const auto& c : cases) {
        CSetupParameter p;
        p.SetValue(c.value);
        EXPECT_EQ(p.Value(), QString::fromLatin1(c.text)) << c.text;
        p.SetName(c.value);
        EXPECT_EQ(p.Name(), QString::fromLatin1(c.text)) << c.text;
        p.SetSection(c.value);
        EXPECT_EQ(p.Section(), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(SetupParameter, NumbersAndTextsPassedDirectly)
{
    CSetupParameter p;
    EXPECT_EQ(p.Value(), QString());
    EXPECT_EQ(p.Name(), QString());
    EXPECT_EQ(p.Section(), QString());
    p.SetValue(9600);
    EXPECT_EQ(p.Value(), QStringLiteral("9600"));
    // A literal 0 can also convert to a null pointer in C++, so this pins that it is taken as a
    // number and stored as "0".
    p.SetValue(0);
    EXPECT_EQ(p.Value(), QStringLiteral("0"));
    p.SetValue(1.25);
    EXPECT_EQ(p.Value(), QStringLiteral("1.25"));
    p.SetValue("NO");
    EXPECT_EQ(p.Value(), QStringLiteral("NO"));
    p.SetValue(QStringLiteral(""));
    EXPECT_EQ(p.Value(), QString());
}

TEST(CAValue, HoldsOneTextUnchanged)
{
    CAValue value;
    EXPECT_EQ(value.Value(), QString());
    value.SetValue(QStringLiteral(" 230 V "));
    EXPECT_EQ(value.Value(), QStringLiteral(" 230 V "));
    // The copy has its own text: setting it to "50" must leave the source at " 230 V ", spaces
    // included.
    CAValue copy = value;
    copy.SetValue(QStringLiteral("50"));
    EXPECT_EQ(value.Value(), QStringLiteral(" 230 V "));
}

} // namespace
