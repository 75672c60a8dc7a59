/*
 * Builds the exception that carries a classic error number, and supplies the standard text when
 * the caller gives none.
 */
#include "common/VbError.h"

QString VbErrorText(int number)
{
    switch (number) {
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 57: return QStringLiteral("Device I/O error");
    case 61: return QStringLiteral("Disk full");
    case 70: return QStringLiteral("Permission denied");
    case 75: return QStringLiteral("Path/File access error");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    case 429: return QStringLiteral("ActiveX component can't create object");
    case 438: return QStringLiteral("Object doesn't support this property or method");
    case 457: return QStringLiteral("This key is already associated with an element of this collection");
    // A number outside the table still gets a usable text, so an error can be raised with any
    // number.
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

// VbError(9) gives what() as "Run-time error '9': Subscript out of range", while Description()
// holds only the text after the colon. The base class is built before the members, so the choice
// of text is made again there and cannot be read from description_.
VbError::VbError(int number, const QString& description)
    : std::runtime_error(QStringLiteral("Run-time error '%1': %2")
                             .arg(number)
                             .arg(description.isEmpty() ? VbErrorText(number) : description)
                             .toStdString()),
      number_(number),
      description_(description.isEmpty() ? VbErrorText(number) : description)
{
}
