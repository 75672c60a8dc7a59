/*
 * Checks the exception that carries a numbered run-time error and the wrapper that turns such an
 * error into a false return. The first test ties the number, the description, the free text lookup
 * and what() together, so that a changed text shows in each of them.
 */
#include "common/VbError.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(VbError, CarriesNumberAndStandardText)
{
    const struct {
        int number;
        const char* text;
    } cases[] = {
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {9, "Subscript out of range"},
        {13, "Type mismatch"},
        {91, "Object variable or With block variable not set"},
        {457, "This key is already associated with an element of this collection"},
    };
    for (const auto& c : cases) {
        const VbError error(c.number);
        EXPECT_EQ(error.Number(), c.number);
        EXPECT_EQ(error.Description(), QString::fromLatin1(c.text));
        EXPECT_EQ(VbErrorText(c.number), QString::fromLatin1(c.text));
        // what() puts the number in quotes before the text: 6 gives "Run-time error '6':
        // Overflow".
        EXPECT_EQ(QString::fromStdString(error.what()),
                  QStringLiteral("Run-time error '%1': %2").arg(c.number).arg(QString::fromLatin1(c.text)));
    }
}

TEST(VbError, KeepsAGivenDescription)
{
    const VbError error(32755, QStringLiteral("Cancel was selected."));
    EXPECT_EQ(error.Number(), 32755);
    EXPECT_EQ(error.Description(), QStringLiteral("Cancel was selected."));
}

TEST(SkipOnError, SwallowsARunTimeErrorAndReportsIt)
{
    int reached = 0;
    EXPECT_FALSE(SkipOnError([&] {
        ++reached;
        throw VbError(9);
        ++reached; // never runs: the rest of the statement is skipped
    }));
    // One increment shows that the callable ran as far as the throw and was not run a second time.
    EXPECT_EQ(reached, 1);
    EXPECT_TRUE(SkipOnError([&] { ++reached; }));
    EXPECT_EQ(reached, 2);
}

TEST(SkipOnError, LetsOtherExceptionsThrough)
{
    EXPECT_THROW(SkipOnError([] { throw std::logic_error("bug"); }), std::logic_error);
    // A wrapper that caught std::exception would fail here.
    EXPECT_THROW(SkipOnError([] { throw std::runtime_error("bug"); }), std::runtime_error);
}

} // namespace
