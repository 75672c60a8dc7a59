/*
 * Looks up the library's numbered texts in one table, built on first use.
 */
#include "driverlib/transport/LibTexts.h"

#include "common/TextTable.h"

QString LoadLibString(int id)
{
    static const TextTable table(QStringLiteral(":/trelix32/trelix32_texts.txt"));
    return table.Text(id);
}
