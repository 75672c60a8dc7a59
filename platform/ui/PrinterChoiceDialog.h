#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace ui {

// The printer set-up dialog: the system's printers, a PDF file, the number
// of copies, and the box that prints a report as a text file instead.
class PrinterChoiceDialog : public QDialog {
    Q_OBJECT

public:
    // printers: the system's print queues; current: the one to start on
    // (empty: the first; PdfEntry(): the PDF file).
    PrinterChoiceDialog(const QStringList& printers, const QString& current, QWidget* parent = nullptr);

    // The entry of the printer list that prints into a PDF file.
    static QString PdfEntry();

    bool PdfChosen() const;
    // The chosen print queue; empty when the PDF file is chosen.
    QString PrinterName() const;
    int Copies() const;
    void SetCopies(int copies);
    bool PrintToTextFile() const;
    void SetPrintToTextFile(bool checked);
    // Hides the box where the printout cannot go to a text file.
    void SetPrintToTextFileOffered(bool offered);

private:
    QComboBox* cmbPrinter;
    QSpinBox* spnCopies;
    QCheckBox* chkPrintToFile;
};

} // namespace ui
