/*
 * Takes the place of a source or switch driver without any instrument behind it. Each member
 * appends its name and arguments to a call list that tests compare as text. In the members that
 * have a hook, the hook runs after the recording, so a test can act in the middle of a driver call
 * and still find that call listed. The members are invokable and the values are properties, so
 * code that reaches its driver by name through Qt's meta-object system can use this one too.
 */
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// A stand-in for either driver object: the members the main program calls,
// each recorded as "Member(arg,arg)", and the driver events as signals.
class FakeDriver : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString VISAInstrumentName MEMBER VISAInstrumentName_)
    Q_PROPERTY(QString Baudrate MEMBER Baudrate_)
    Q_PROPERTY(QString StopBits MEMBER StopBits_)
    Q_PROPERTY(QString DataBits MEMBER DataBits_)
    Q_PROPERTY(QString Parity MEMBER Parity_)
    Q_PROPERTY(QString SourceType MEMBER SourceType_)
    Q_PROPERTY(QString Instrumentname MEMBER Instrumentname_)
    Q_PROPERTY(bool InstrumentFound MEMBER InstrumentFound_)

public:
    // The hook runs in the last moments of the driver, so whatever it refers to must outlive the
    // driver.
    ~FakeDriver() override
    {
        if (onDestroyed)
            onDestroyed();
    }

    // Holds the calls in the order they were made, until a test clears it.
    QStringList calls;
    // Runs while the driver is being destroyed, its members still alive.
    std::function<void()> onDestroyed;
    // What IsOutputOn answers. The window shows 1 as On and 0 as Off.
    int outputState = 0;
    // Runs inside SelectPhase, as the driver's nested error check would.
    std::function<void()> onSelectPhase;
    // Runs inside NAME.
    std::function<void()> onName;
    // Runs inside TestCommunications.
    std::function<void()> onTest;

    // Plain storage: no member function here changes these values, so a new value comes from the
    // program or from the test.
    QString VISAInstrumentName_;
    QString Baudrate_;
    QString StopBits_;
    QString DataBits_;
    QString Parity_;
    // Tests set SINGLE or THREE here, which decides whether the program may select a phase.
    QString SourceType_;
    QString Instrumentname_;
    // Stays false even after QuickInitialise, which only records its call.
    bool InstrumentFound_ = false;

    Q_INVOKABLE void QuickInitialise(const QString& type, const QString& address, bool autoCheck, bool logging)
    {
        Record(QStringLiteral("QuickInitialise"), {type, address, autoCheck, logging});
    }
    Q_INVOKABLE QVariant NAME(int n)
    {
        // Recorded before the hook, which may replace Communications and so drop this driver's
        // owner.
        Record(QStringLiteral("NAME"), {n});
        if (onName)
            onName();
        return QVariant();
    }
    Q_INVOKABLE void Send(const QString& text) { Record(QStringLiteral("Send"), {text}); }
    Q_INVOKABLE QVariant Mode(const QString& mode) { Record(QStringLiteral("Mode"), {mode}); return QVariant(); }
    Q_INVOKABLE QVariant SetVRange(const QString& range)
    {
        Record(QStringLiteral("SetVRange"), {range});
        return QVariant();
    }
    Q_INVOKABLE int IsOutputOn() { Record(QStringLiteral("IsOutputOn"), {}); return outputState; }
    Q_INVOKABLE QVariant CloseComms() { Record(QStringLiteral("CloseComms"), {}); return QVariant(); }
    Q_INVOKABLE void ACSetTimeout(qint32 ms) { Record(QStringLiteral("ACSetTimeout"), {ms}); }
    Q_INVOKABLE QVariant SelectPhase(int n)
    {
        // Recorded first, so the call is listed even if the hook raises a further event.
        Record(QStringLiteral("SelectPhase"), {n});
        if (onSelectPhase)
            onSelectPhase();
        return QVariant();
    }
    Q_INVOKABLE QVariant Off(int n, int phase) { Record(QStringLiteral("Off"), {n, phase}); return QVariant(); }
    Q_INVOKABLE QVariant ON_(int n, int phase) { Record(QStringLiteral("ON_"), {n, phase}); return QVariant(); }
    Q_INVOKABLE void Voltage(int n, int m, const QVariant& value)
    {
        Record(QStringLiteral("Voltage"), {n, m, value});
    }
    Q_INVOKABLE QVariant Frequency(const QVariant& value)
    {
        Record(QStringLiteral("Frequency"), {value});
        return QVariant();
    }
    // Data bits come before stop bits: serial port 4 at 9600 is recorded as
    // TestCommunications(ASRL4::INSTR,9600,8,10,0,RS232).
    Q_INVOKABLE void TestCommunications(const QString& name, const QString& baud, const QString& dataBits,
                                        const QString& stopBits, const QString& parity, const QString& type)
    {
        Record(QStringLiteral("TestCommunications"), {name, baud, dataBits, stopBits, parity, type});
        if (onTest)
            onTest();
    }

signals:
    // A link state of 1 means open and 2 means closed.
    void ReflectCommsState(int nState);
    void ReflectCommsTest(int nIndex, const QString& sString, int nColour);
    void ReflectOutputState(int nState);
    void StopTheTest(const QString& sComment);

private:
    // Turns a call into one comparable text: the arguments IEEE, 1, true and false of
    // QuickInitialise give "QuickInitialise(IEEE,1,true,false)". Without arguments the parentheses
    // stay empty, and an empty argument still keeps its comma.
    void Record(const QString& member, const QVariantList& args)
    {
        QStringList texts;
        for (const QVariant& arg : args)
            texts << (arg.typeId() == QMetaType::Bool ? (arg.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                                      : arg.toString());
        calls << member + QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
    }
};
