/*
 * Lets the user pick a print queue or a PDF file, a number of copies and a text file option. The
 * constructor fills the list and picks the starting entry; the getters read the widgets directly,
 * so the dialog keeps no separate copy of the choices. The PDF entry is recognised by a data role
 * of its own, not by its text.
 */
#include "platform/ui/PrinterChoiceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {

namespace {

// Kept apart from Qt::UserRole, where addItem stores the queue name.
constexpr int kPdfRole = Qt::UserRole + 1;

} // namespace

PrinterChoiceDialog::PrinterChoiceDialog(const QStringList& printers, const QString& current, QWidget* parent)
    : QDialog(parent), cmbPrinter(new QComboBox(this)), spnCopies(new QSpinBox(this)),
      chkPrintToFile(new QCheckBox(QStringLiteral("Print report to a text file (.txt) instead"), this))
{
    setObjectName(QStringLiteral("PrinterChoiceDialog"));
    cmbPrinter->setObjectName(QStringLiteral("cmbPrinter"));
    spnCopies->setObjectName(QStringLiteral("spnCopies"));
    chkPrintToFile->setObjectName(QStringLiteral("chkPrintToFile"));

    for (const QString& name : printers)
        cmbPrinter->addItem(name, name);
    cmbPrinter->addItem(PdfEntry());
    cmbPrinter->setItemData(cmbPrinter->count() - 1, true, kPdfRole);
    // The PDF entry is last, so with three printers it has index 3. An unknown or empty name gives
    // indexOf -1, raised to 0: the first printer, or the PDF entry when there are no printers.
    const int start = current == PdfEntry() ? cmbPrinter->count() - 1 : std::max<int>(0, static_cast<int>(printers.indexOf(current)));
    cmbPrinter->setCurrentIndex(start);
    spnCopies->setRange(1, 999);

    auto* fields = new QFormLayout;
    auto* printerLabel = new QLabel(QStringLiteral("&Printer:"), this);
    printerLabel->setObjectName(QStringLiteral("lblPrinter"));
    // The buddy makes the label's mnemonic, Alt+P, move the focus to the list.
    printerLabel->setBuddy(cmbPrinter);
    auto* copiesLabel = new QLabel(QStringLiteral("&Copies:"), this);
    copiesLabel->setObjectName(QStringLiteral("lblCopies"));
    copiesLabel->setBuddy(spnCopies);
    fields->addRow(printerLabel, cmbPrinter);
    fields->addRow(copiesLabel, spnCopies);
    if (printers.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No printer is set up on this system; a PDF file can be chosen."), this);
        none->setObjectName(QStringLiteral("lblNoPrinter"));
        none->setWordWrap(true);
        fields->addRow(none);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(chkPrintToFile);
    layout->addWidget(buttons);
}

QString PrinterChoiceDialog::PdfEntry()
{
    return QStringLiteral("PDF file (.pdf)");
}

bool PrinterChoiceDialog::PdfChosen() const
{
    // Queue entries carry no data under this role, and an invalid QVariant converts to false.
    return cmbPrinter->currentData(kPdfRole).toBool();
}

QString PrinterChoiceDialog::PrinterName() const
{
    return PdfChosen() ? QString() : cmbPrinter->currentData().toString();
}

int PrinterChoiceDialog::Copies() const
{
    return spnCopies->value();
}

void PrinterChoiceDialog::SetCopies(int copies)
{
    // The spin box clamps to its range: 0 becomes 1 and 1200 becomes 999.
    spnCopies->setValue(copies);
}

bool PrinterChoiceDialog::PrintToTextFile() const
{
    return chkPrintToFile->isChecked();
}

void PrinterChoiceDialog::SetPrintToTextFile(bool checked)
{
    chkPrintToFile->setChecked(checked);
}

void PrinterChoiceDialog::SetPrintToTextFileOffered(bool offered)
{
    chkPrintToFile->setVisible(offered);
}

} // namespace ui
