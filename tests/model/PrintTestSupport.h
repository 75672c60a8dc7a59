#pragma once

#include "platform/printer/PrintFile.h"
#include "platform/printer/Printer.h"
#include "platform/profile/Profile.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>
#include <ostream>

// Runs a printout into a text file under a fresh file number and returns
// what the file holds.
inline QString PrintToText(const std::function<void(qint16 fileNumber)>& printout)
{
    const QString path = QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral("printout.txt"));
    const int number = platform::printer::FreeFile();
    platform::printer::OpenForOutput(number, path);
    try {
        printout(static_cast<qint16>(number));
    } catch (...) {
        platform::printer::CloseFile(number);
        throw;
    }
    platform::printer::CloseFile(number);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// Ends the line in an open text file.
inline void PrintNewLineForTest(qint16 fileNumber) { platform::printer::WriteLineEnd(fileNumber); }

// Puts a capturing printer in place of the system printer for one test.
class ScopedCapturePrinter {
public:
    ScopedCapturePrinter() : printer_(std::make_shared<platform::printer::CapturePrinter>())
    {
        platform::printer::SetSystemPrinter(printer_);
    }
    ~ScopedCapturePrinter() { platform::printer::SetSystemPrinter(nullptr); }
    platform::printer::CapturePrinter* operator->() const { return printer_.get(); }
    platform::printer::CapturePrinter* get() const { return printer_.get(); }

private:
    std::shared_ptr<platform::printer::CapturePrinter> printer_;
};
