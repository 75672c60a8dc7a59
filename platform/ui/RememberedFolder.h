#pragma once

#include <QString>
#include <functional>

namespace ui {

// The folder a kind of file dialog opens in: a first folder until the
// operator chooses a file, then the folder of the last file chosen. Each
// kind keeps its own (test files, reports, printouts), so one kind's choice
// never moves another's dialog.
class RememberedFolder {
public:
    explicit RememberedFolder(std::function<QString()> firstFolder);

    // The folder the dialog opens in; the first folder again when the one
    // remembered is gone.
    QString Folder() const;
    // The name a dialog opens with: a file name or pattern in that folder.
    QString StartName(const QString& nameOrPattern) const;
    // A chosen path (empty: Cancel, nothing changes).
    void Remember(const QString& chosen);
    void Forget();

private:
    std::function<QString()> firstFolder_;
    QString remembered_;
};

// The folder of the printouts' files (PDF and text printouts), first the
// user's home folder.
RememberedFolder& PrintoutFolder();

} // namespace ui
