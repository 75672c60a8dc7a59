/*
 * Remembers the folder of the last chosen file and checks on each request that it still exists,
 * falling back to a supplied first folder.
 */
#include "platform/ui/RememberedFolder.h"

#include <QDir>
#include <QFileInfo>

namespace ui {

RememberedFolder::RememberedFolder(std::function<QString()> firstFolder)
    : firstFolder_(std::move(firstFolder))
{
}

QString RememberedFolder::Folder() const
{
    if (!remembered_.isEmpty() && QFileInfo(remembered_).isDir())
        return remembered_;
    return firstFolder_ ? firstFolder_() : QDir::homePath();
}

QString RememberedFolder::StartName(const QString& nameOrPattern) const
{
    return QDir(Folder()).filePath(nameOrPattern);
}

void RememberedFolder::Remember(const QString& chosen)
{
    if (!chosen.isEmpty())
        remembered_ = QFileInfo(chosen).absolutePath();
}

void RememberedFolder::Forget()
{
    remembered_.clear();
}

RememberedFolder& PrintoutFolder()
{
    // Created at the first call and shared by all callers.
    static RememberedFolder folder([] { return QDir::homePath(); });
    return folder;
}

} // namespace ui
