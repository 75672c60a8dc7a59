/*
 * Decides whether a reply line can be the answer to a given query. Of cuts the query down to its
 * header and looks up the form due to it, and Fits strips the reply and tests it against that
 * form's pattern. Overlap runs sample replies through Fits to find forms that cannot be told
 * apart. The only data kept between calls are constant tables and patterns.
 */
#include "driverlib/transport/ReplyForm.h"

#include <QHash>
#include <QRegularExpression>

namespace replyform {
namespace {

const QHash<QString, Form>& Headers()
{
    // Keys must be spelled exactly as Header returns them: upper case, no leading colon, question
    // mark kept. Short and long spellings need an entry each, as MEAS:FREQ? and MEASURE:FREQUENCY?
    // have.
    static const QHash<QString, Form> headers{
        {QStringLiteral("SYST:ERR?"), Form::ErrorPair},
        {QStringLiteral("SYSTEM:ERROR?"), Form::ErrorPair},
        {QStringLiteral("*IDN?"), Form::Identity},
        {QStringLiteral("VOLT:RANG?"), Form::Number},
        {QStringLiteral("MEAS:VOLT?"), Form::Number},
        {QStringLiteral("MEAS:CURR?"), Form::Number},
        {QStringLiteral("MEAS:CURR:DC?"), Form::Number},
        {QStringLiteral("MEAS:FREQ?"), Form::Number},
        {QStringLiteral("MEASURE:FREQUENCY?"), Form::Number},
        {QStringLiteral("CURR:PROT:DELAY?"), Form::Number},
        {QStringLiteral("INST:SEL?"), Form::Number},
        {QStringLiteral("OUTP?"), Form::Flag},
        {QStringLiteral("CURR:PROT:STAT?"), Form::Flag},
        {QStringLiteral("MODE?"), Form::Word},
        {QStringLiteral("INST:COUP?"), Form::Word},
        {QStringLiteral("TRIG:STAT?"), Form::Word},
        {QStringLiteral("*OPC?"), Form::OperationComplete},
    };
    return headers;
}

// The line without its line end and the flow characters (XON, XOFF) a
// switch puts in its replies.
QString Bare(const QString& line)
{
    QString bare;
    for (const QChar c : line)
        if (c.unicode() >= 0x20)
            bare += c;
    return bare.trimmed();
}

bool IsNumber(const QString& bare)
{
    // Takes "5.", ".5" and "+2.305E+02", but not a lone "." or a list such as "1,2".
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(bare).hasMatch();
}

bool IsErrorPair(const QString& bare)
{
    // Only the start is tested, a whole number and a comma; "230.5,1" fails because of its decimal
    // point.
    static const QRegularExpression pair(QStringLiteral("^[+-]?\\d+\\s*,"));
    return pair.match(bare).hasMatch();
}

bool IsWord(const QString& bare)
{
    // Blanks are allowed so that "NOT FINISHED" passes; commas are not, which keeps a
    // comma-separated identity out.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z][A-Za-z0-9 _.+-]*$"));
    return word.match(bare).hasMatch();
}

} // namespace

QString Header(const QString& line)
{
    QString header = line.trimmed();
    // Without a separator indexOf gives -1, and left(-1) returns the whole string, so a plain
    // query passes through unchanged.
    header = header.left(header.indexOf(QLatin1Char(';')));
    header = header.left(header.indexOf(QLatin1Char(' ')));
    while (header.startsWith(QLatin1Char(':')))
        header.remove(0, 1);
    return header.trimmed().toUpper();
}

Form Of(const QString& query)
{
    return Headers().value(Header(query), Form::Any);
}

bool Fits(Form form, const QString& line)
{
    const QString bare = Bare(line);
    switch (form) {
    case Form::Any:
        return true;
    case Form::ErrorPair:
        return IsErrorPair(bare);
    case Form::Identity:
        // Makers write their identities as they like: whatever is neither
        // an error pair nor a bare number.
        return !bare.isEmpty() && !IsErrorPair(bare) && !IsNumber(bare);
    case Form::Number:
        return IsNumber(bare);
    // Every number counts as a flag, not just 0 and 1, so Overlap finds Number and Flag alike.
    case Form::Flag:
        return IsNumber(bare) || bare.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0
            || bare.compare(QLatin1String("OFF"), Qt::CaseInsensitive) == 0;
    case Form::Word:
        return IsWord(bare);
    case Form::OperationComplete:
        return IsWord(bare) || IsNumber(bare);
    }
    return true;
}

bool Overlap(Form earlier, Form later)
{
    // One reply of each kind the instruments give: two forms overlap when
    // one of them fits both.
    static const QString samples[] = {QStringLiteral("0"),        QStringLiteral("230.5"),
                                      QStringLiteral("ON"),       QStringLiteral("FINISHED"),
                                      QStringLiteral("NOT FINISHED"), QStringLiteral("Maker,Model,SN1,FW1"),
                                      QStringLiteral("0,\"No error\"")};
    // Word and Flag overlap through "ON", while ErrorPair and Number share no sample and give
    // false. A new form needs a sample here that fits it, or it will never overlap.
    for (const QString& sample : samples)
        if (Fits(earlier, sample) && Fits(later, sample))
            return true;
    return false;
}

} // namespace replyform
