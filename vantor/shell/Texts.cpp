/*
 * Looks up numbered texts shifted by LanguageOffset: number 100 reads entry 116.
 */
#include "vantor/shell/Texts.h"

#include "common/TextTable.h"
#include "vantor/shell/Globals.h"

QString LoadResString(int number)
{
    static const TextTable table(QStringLiteral(":/vantor/texts.txt"));
    return table.Text(number + LanguageOffset);
}
