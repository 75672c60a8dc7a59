/*
 * Checks a collection that keeps its items in order and finds them by position, by key or by a
 * QVariant holding either. The tests fill an Items collection of shared strings, change it, and
 * compare the whole content through Contents or single items through Item and KeyAt. Failures are
 * compared by error number, which ErrorOf takes from the call it is given.
 */
#include "common/KeyedCollection.h"
#include "common/VbError.h"
#include "tests/support/ErrorOf.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Items = KeyedCollection<std::shared_ptr<QString>>;

using testsupport::ErrorOf;

std::shared_ptr<QString> Text(const char* text)
{
    return std::make_shared<QString>(QString::fromLatin1(text));
}

// Follows the collection's own iteration, so comparing the result checks order and content at
// once.
QStringList Contents(const Items& items)
{
    QStringList out;
    for (const auto& item : items)
        out << *item;
    return out;
}

TEST(KeyedCollection, KeepsTheOrderOfAddingFromPositionOne)
{
    Items items;
    EXPECT_EQ(items.Count(), 0);
    items.Add(Text("a"), QStringLiteral("KA"));
    items.Add(Text("b"));
    items.Add(Text("c"), QStringLiteral("KC"));
    EXPECT_EQ(items.Count(), 3);
    EXPECT_EQ(*items.Item(1), QStringLiteral("a"));
    EXPECT_EQ(*items.Item(2), QStringLiteral("b"));
    EXPECT_EQ(*items.Item(3), QStringLiteral("c"));
    EXPECT_EQ(items.KeyAt(1), QStringLiteral("KA"));
    // An item may be added without a key; its key then reads as an empty text and it is reached by
    // position.
    EXPECT_EQ(items.KeyAt(2), QString());
    EXPECT_EQ(Contents(items), (QStringList{"a", "b", "c"}));
}

TEST(KeyedCollection, KeysIgnoreLetterCase)
{
    Items items;
    items.Add(Text("mode"), QStringLiteral("AC_Switch_Mode"));
    EXPECT_EQ(*items.Item(QStringLiteral("ac_switch_mode")), QStringLiteral("mode"));
    EXPECT_EQ(*items.Item(QStringLiteral("AC_SWITCH_MODE")), QStringLiteral("mode"));
    EXPECT_TRUE(items.Contains(QStringLiteral("ac_SWITCH_mode")));
    // An empty key is never found, not even as a match for items without a key.
    EXPECT_FALSE(items.Contains(QString()));
    // The key keeps the letter case it was added with.
    EXPECT_EQ(items.KeyAt(1), QStringLiteral("AC_Switch_Mode"));
}

TEST(KeyedCollection, FailsWithTheClassicErrorNumbers)
{
    Items items;
    EXPECT_EQ(ErrorOf([&] { items.Item(1); }), 9);
    items.Add(Text("a"), QStringLiteral("A"));
    items.Add(Text("b"), QStringLiteral("B"));

    // Positions outside 1 to Count raise 9, an absent or empty key raises 5, and a key already in
    // use, in any letter case, raises 457. The third argument of Add is the position to insert
    // before and the fourth the one to insert after; 0 in the third leaves it unused. The last row
    // shows that ErrorOf gives 0 when nothing is raised.
    const struct {
        const char* what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"position 0", [&] { items.Item(0); }, 9},
        {"position Count+1", [&] { items.Item(3); }, 9},
        {"negative position", [&] { items.Item(-1); }, 9},
        {"absent key", [&] { items.Item(QStringLiteral("Z")); }, 5},
        {"empty key", [&] { items.Item(QString()); }, 5},
        {"duplicate key in other case", [&] { items.Add(Text("x"), QStringLiteral("a")); }, 457},
        {"before out of range", [&] { items.Add(Text("x"), QStringLiteral("X"), 3); }, 9},
        {"after out of range", [&] { items.Add(Text("x"), QStringLiteral("X"), 0, 3); }, 9},
        {"remove position 0", [&] { items.Remove(0); }, 9},
        {"remove absent key", [&] { items.Remove(QStringLiteral("Z")); }, 5},
        {"variant position out of range", [&] { items.Item(QVariant(5)); }, 9},
        {"variant absent key", [&] { items.Item(QVariant(QStringLiteral("Z"))); }, 5},
        {"valid position", [&] { items.Item(2); }, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.call), c.error) << c.what;
    // A failed add or remove leaves the collection as it was.
    EXPECT_EQ(Contents(items), (QStringList{"a", "b"}));
    // The two adds with a bad position used this key, so it must not have been recorded before
    // they failed.
    EXPECT_FALSE(items.Contains(QStringLiteral("X")));
}

TEST(KeyedCollection, InsertsBeforeOrAfterAPosition)
{
    Items items;
    items.Add(Text("a"), QStringLiteral("A"));
    items.Add(Text("c"), QStringLiteral("C"));
    // Positions are those at the time of the call: "b" goes before position 2, where "c" stands,
    // and moves "c" to 3, which the next line then names.
    items.Add(Text("b"), QStringLiteral("B"), 2);    // before c
    items.Add(Text("d"), QStringLiteral("D"), 0, 3); // after c, at the end
    items.Add(Text("0"), QStringLiteral("Z"), 1);    // before the first
    EXPECT_EQ(Contents(items), (QStringList{"0", "a", "b", "c", "d"}));
    // Inserting in front moves the items but not their keys: "b" now stands at position 3 and is
    // still found under its own key.
    EXPECT_EQ(*items.Item(QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(items.KeyAt(3), QStringLiteral("B"));
}

TEST(KeyedCollection, RemovesByPositionKeyOrVariant)
{
    Items items;
    for (const char* k : {"A", "B", "C", "D"})
        items.Add(Text(k), QString::fromLatin1(k));
    // The items behind a removed one move up, so "D" goes from position 4 to 3 and is still
    // removed by its key.
    items.Remove(2);
    EXPECT_EQ(Contents(items), (QStringList{"A", "C", "D"}));
    items.Remove(QStringLiteral("d"));
    EXPECT_EQ(Contents(items), (QStringList{"A", "C"}));
    items.Remove(QVariant(1));
    EXPECT_EQ(Contents(items), (QStringList{"C"}));
    // A removed key is free again and no longer found.
    EXPECT_EQ(ErrorOf([&] { items.Item(QStringLiteral("B")); }), 5);
    // Were the old key still held, this add would raise 457, as "b" and "B" are the same key.
    items.Add(Text("B2"), QStringLiteral("b"));
    EXPECT_EQ(*items.Item(QStringLiteral("B")), QStringLiteral("B2"));
    items.Remove(QVariant(QStringLiteral("C")));
    EXPECT_EQ(Contents(items), (QStringList{"B2"}));
    items.Clear();
    EXPECT_EQ(items.Count(), 0);
    EXPECT_EQ(ErrorOf([&] { items.Item(QStringLiteral("b")); }), 5);
}

TEST(KeyedCollection, VariantSelectsByNumberOrByText)
{
    Items items;
    // The keys are the reverse of the positions, so taking a number for a key, or a key for a
    // number, gives the other text and fails the test.
    items.Add(Text("first"), QStringLiteral("2"));
    items.Add(Text("second"), QStringLiteral("1"));
    EXPECT_EQ(*items.Item(QVariant(1)), QStringLiteral("first"));
    EXPECT_EQ(*items.Item(QVariant(2.0)), QStringLiteral("second"));
    EXPECT_EQ(*items.Item(QVariant(qint64(2))), QStringLiteral("second"));
    // A text that looks like a number is still a key.
    EXPECT_EQ(*items.Item(QVariant(QStringLiteral("1"))), QStringLiteral("second"));
    EXPECT_EQ(*items.Item(QVariant(QStringLiteral("2"))), QStringLiteral("first"));
}

// Item gives access to the stored pointer's object, not a copy of the string, so a change made
// through the collection shows in every other holder of the pointer.
TEST(KeyedCollection, HandsOutTheHeldObjectItself)
{
    Items items;
    auto held = Text("value");
    items.Add(held, QStringLiteral("K"));
    *items.Item(QStringLiteral("k")) = QStringLiteral("changed");
    EXPECT_EQ(*held, QStringLiteral("changed"));
    EXPECT_EQ(items.Item(1).get(), held.get());
}

} // namespace
