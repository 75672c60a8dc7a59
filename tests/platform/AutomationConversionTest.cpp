/*
 * Checks how CallByName converts an argument to the type of the parameter or property it is meant
 * for. Each test passes tables of values to an ArgumentProbe, whose members return or store what
 * reached them, and compares that with the expected value or error number. Covered are rounding to
 * whole numbers, range checks, numbers turned into text and text turned into numbers. The class is
 * declared with Q_OBJECT in this source file, which is why its generated moc file is included at
 * the end.
 */
#include "platform/automation/Automation.h"

#include "common/VbError.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>

using automation::CallByName;
using automation::CallType;

namespace {

// A late-bound class whose members take each simple parameter type and hand
// back what arrived, so a test sees the argument as the member saw it.
class ArgumentProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint16 Address READ Address WRITE SetAddress)
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    qint16 Address() const { return address_; }
    void SetAddress(qint16 address) { address_ = address; }
    QString Text() const { return text_; }
    void SetText(const QString& text) { text_ = text; }

    Q_INVOKABLE QVariant TakeInteger(qint16 value) { return QVariant::fromValue(value); }
    Q_INVOKABLE QVariant TakeLong(qint32 value) { return QVariant::fromValue(value); }
    Q_INVOKABLE QVariant TakeDouble(double value) { return QVariant(value); }
    Q_INVOKABLE QVariant TakeSingle(float value) { return QVariant(value); }
    Q_INVOKABLE QString TakeText(const QString& value) { return value; }

private:
    qint16 address_ = 0;
    QString text_;
};

// Returns 0 when the call raises nothing, so a table can list successes beside errors. An
// exception other than VbError passes through and fails the test.
int ErrorNumberOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const VbError& error) {
        return error.Number();
    }
    return 0;
}

TEST(AutomationArguments, WholeNumberParametersRoundHalfToEven)
{
    ArgumentProbe probe;
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 2.4999 is no tie and
    // simply rounds down. Number texts follow the same rule, with surrounding blanks and exponents
    // accepted.
    const struct {
        QVariant argument;
        qint32 expected;
    } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {QStringLiteral("2.5"), 2},
        {QStringLiteral(" 12 "), 12}, {QStringLiteral("1E3"), 1000}, {7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toString().toStdString());
        EXPECT_EQ(CallByName(&probe, QStringLiteral("TakeInteger"), CallType::Method, {c.argument}).toInt(),
                  c.expected);
        EXPECT_EQ(CallByName(&probe, QStringLiteral("TakeLong"), CallType::Method, {c.argument}).toInt(),
                  c.expected);
    }
    // Assigning to a property rounds in the same way as passing a parameter: 12.5 lies between 12
    // and 13 and becomes 12.
    CallByName(&probe, QStringLiteral("Address"), CallType::Let, {12.5});
    EXPECT_EQ(probe.Address(), 12);
}

TEST(AutomationArguments, AValueOutsideTheParameterTypeIsAnOverflow)
{
    ArgumentProbe probe;
    // Error 6 is overflow, 13 is a type mismatch and 0 means the call succeeds. The range is
    // checked after rounding: 32767.5 ties to the even 32768, one more than a qint16 holds, while
    // -32768 and 32767 just fit. A comma is not taken as a decimal separator, so "1,5" is a
    // mismatch.
    const struct {
        const char* member;
        QVariant argument;
        int error;
    } cases[] = {
        {"TakeInteger", 70000.0, 6},
        {"TakeInteger", QStringLiteral("40000"), 6},
        {"TakeInteger", 32767.5, 6},  // rounds to 32768
        {"TakeInteger", -32768.0, 0},
        {"TakeInteger", 32767, 0},
        {"TakeLong", 1e300, 6},
        {"TakeLong", qint64(5000000000), 6},
        {"TakeSingle", 1e300, 6},
        {"TakeInteger", QStringLiteral("many"), 13},
        {"TakeDouble", QStringLiteral("1,5"), 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.argument.toString().toStdString());
        EXPECT_EQ(ErrorNumberOf([&] {
                      CallByName(&probe, QString::fromLatin1(c.member), CallType::Method, {c.argument});
                  }),
                  c.error);
    }
    // A known value goes in first, so that a refused assignment can be seen to leave it alone.
    probe.SetAddress(5);
    EXPECT_EQ(ErrorNumberOf([&] { CallByName(&probe, QStringLiteral("Address"), CallType::Let, {40000}); }), 6);
    EXPECT_EQ(probe.Address(), 5);  // left as it was
}

TEST(AutomationArguments, NumbersReachTextParametersAsNumberTexts)
{
    ArgumentProbe probe;
    // Doubles are written with at most 15 significant digits: 0.1 + 0.2 is stored as
    // 0.30000000000000004 yet reads "0.3". The float 0.1f needs its own shorter precision, since
    // widened to double it would show 0.100000001490116. Text passes unchanged, trailing blank
    // included.
    const struct {
        QVariant argument;
        const char* expected;
    } cases[] = {
        {0.1 + 0.2, "0.3"},  {13.0 / 3.0, "4.33333333333333"}, {0.1f, "0.1"}, {230.0, "230"},
        {-2.5, "-2.5"},      {9600, "9600"},                  {true, "True"}, {false, "False"},
        {QStringLiteral("as it is "), "as it is "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(CallByName(&probe, QStringLiteral("TakeText"), CallType::Method, {c.argument}).toString(),
                  QString::fromLatin1(c.expected));
    }
    CallByName(&probe, QStringLiteral("Text"), CallType::Let, {0.1 + 0.2});
    EXPECT_EQ(probe.Text(), QStringLiteral("0.3"));
}

TEST(AutomationArguments, FloatingParametersTakeNumberTexts)
{
    ArgumentProbe probe;
    EXPECT_DOUBLE_EQ(CallByName(&probe, QStringLiteral("TakeDouble"), CallType::Method, {QStringLiteral(" -2.5 ")})
                         .toDouble(),
                     -2.5);
    EXPECT_DOUBLE_EQ(CallByName(&probe, QStringLiteral("TakeDouble"), CallType::Method, {7}).toDouble(), 7.0);
    // 0.5 is exact in binary, so the float result carries no rounding of its own.
    EXPECT_FLOAT_EQ(CallByName(&probe, QStringLiteral("TakeSingle"), CallType::Method, {QStringLiteral("0.5")})
                        .toFloat(),
                    0.5f);
}

} // namespace

#include "AutomationConversionTest.moc"
