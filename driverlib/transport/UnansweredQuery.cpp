/*
 * Note keeps the first query line until Take hands it over and empties the record.
 */
#include "driverlib/transport/UnansweredQuery.h"

#include <utility>

void UnansweredQuery::Note(const QString& line)
{
    if (query_.isEmpty())
        query_ = line.trimmed();
}

QString UnansweredQuery::Take()
{
    return std::exchange(query_, QString());
}
