#include "vantor/base/Texts.h"

#include "common/TextTable.h"
#include "vantor/base/Globals.h"

QString LoadResString(int number)
{
    // Every subsystem adds a file of its own texts to the resource folder
    // ":/vantor/texts" (a .qrc of its own with that prefix).
    static const TextTable table(QStringLiteral(":/vantor/texts"));
    return table.Text(number + LanguageOffset);
}
