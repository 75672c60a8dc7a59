#include "platform/printer/Printer.h"

#include "common/RegularFile.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace platform::printer {

// ---------------------------------------------------------------- Printer

Printer::~Printer() = default;

void Printer::SetFontSize(double points)
{
    if (!(points > 0.0))
        throw VbError(380, QStringLiteral("Invalid property value"));
    font_.size = points;
}

void Printer::EnsureDocument()
{
    if (documentOpen_)
        return;
    BeginDocument();
    documentOpen_ = true;
    page_ = 1;
}

void Printer::ForgetLineTexts()
{
    lineTextStart_ = -1.0;
    lastTextStart_ = -1.0;
    lastTextEnd_ = -1.0;
}

void Printer::AdvanceLine()
{
    x_ = 0.0;
    y_ += LineHeight(font_);
    ForgetLineTexts();
    if (!measuring_)
        LineEnded();
}

void Printer::SetPageFoot(double reserveTwips, std::function<void()> foot)
{
    foot_ = std::move(foot);
    footReserve_ = foot_ ? std::max(reserveTwips, 0.0) : 0.0;
}

void Printer::PrintAsFoot(const std::function<void()>& print)
{
    const bool outer = printingFoot_;
    printingFoot_ = true;
    try {
        print();
    } catch (...) {
        printingFoot_ = outer;
        throw;
    }
    printingFoot_ = outer;
}

bool Printer::CrossesFoot(double lineHeight) const
{
    // The foot itself may print into the reserve.
    const double reserve = printingFoot_ ? 0.0 : footReserve_;
    return y_ > 0.0 && y_ + lineHeight > PageHeight() - reserve;
}

bool Printer::FitsOnPage(const std::function<void()>& print)
{
    const double x = x_;
    const double y = y_;
    const double lineTextStart = lineTextStart_;
    const double lastTextStart = lastTextStart_;
    const double lastTextEnd = lastTextEnd_;
    const PrintFont font = font_;
    const bool outerMeasuring = measuring_;
    const bool outerOverflow = overflow_;
    measuring_ = true;
    overflow_ = false;
    auto restore = [&] {
        x_ = x;
        y_ = y;
        lineTextStart_ = lineTextStart;
        lastTextStart_ = lastTextStart;
        lastTextEnd_ = lastTextEnd;
        font_ = font;
        measuring_ = outerMeasuring;
        overflow_ = outerOverflow;
    };
    try {
        print();
    } catch (...) {
        restore();
        throw;
    }
    const bool fits = !overflow_;
    restore();
    return fits;
}

void Printer::Print(const QString& text, bool keepOnLine)
{
    if (!measuring_)
        EnsureDocument();
    if (!text.isEmpty()) {
        // A line that would cross the foot of the page goes to the next one.
        if (CrossesFoot(LineHeight(font_))) {
            if (measuring_) {
                overflow_ = true;
            } else {
                const double x = x_;
                if (foot_ && !printingFoot_) {
                    const PrintFont font = font_;
                    PrintAsFoot(foot_);
                    font_ = font;
                }
                NewPage();
                x_ = x;
            }
        }
        if (!measuring_)
            DrawText(x_, y_, text, font_);
        if (lineTextStart_ < 0.0)
            lineTextStart_ = x_;
        lastTextStart_ = x_;
        x_ += MeasureWidth(font_, text);
        lastTextEnd_ = x_;
    }
    if (!keepOnLine)
        AdvanceLine();
}

double Printer::TextWidth(const QString& text) const { return MeasureWidth(font_, text); }

double Printer::TextHeight(const QString& text) const
{
    // Every line of the text counts, as the classic measure does.
    const int lines = std::max<qsizetype>(1, text.count(QLatin1Char('\n')) + 1);
    return LineHeight(font_) * lines;
}

double Printer::AverageCharWidth() const { return AverageWidth(font_); }
double Printer::ScaleWidth() const { return PageWidth(); }
double Printer::ScaleHeight() const { return PageHeight(); }

void Printer::DrawPicture(const QRect& deviceRect, const QImage& picture)
{
    if (measuring_)
        return;
    EnsureDocument();
    DrawImage(deviceRect, picture);
}

void Printer::NewPage()
{
    if (measuring_) {
        overflow_ = true;
        x_ = 0.0;
        y_ = 0.0;
        ForgetLineTexts();
        return;
    }
    EnsureDocument();
    StartNextPage();
    ++page_;
    x_ = 0.0;
    y_ = 0.0;
    ForgetLineTexts();
}

void Printer::StartDoc()
{
    if (!measuring_)
        EnsureDocument();
}

void Printer::EndDoc()
{
    x_ = 0.0;
    y_ = 0.0;
    ForgetLineTexts();
    if (!documentOpen_ || measuring_)
        return;
    documentOpen_ = false;
    page_ = 1;
    FinishDocument();
}

// ------------------------------------------------------------ PagePrinter

namespace {

// The font as the painter draws it, for the measures too. The painter fills
// what a font leaves open from the application's font; the application's
// kind of font (a sans serif for the windows) is not taken, so the family
// the printout names is substituted as fontconfig has it ("Arial" by a font
// of Arial's widths where there is one).
QFont ToQFont(const PrintFont& font)
{
    QFont qfont(font.name);
    qfont.setStyleHint(QFont::AnyStyle);
    qfont.setPointSizeF(font.size);
    qfont.setBold(font.bold);
    qfont.setUnderline(font.underline);
    return qfont.resolve(QFont());
}

} // namespace

// The margin a printed page keeps on each of its four sides, in points: a
// quarter of an inch, the edge that office printers leave unprinted, where
// the printouts' layout begins its columns and lines; more where the printer
// cannot print so near the edge.
constexpr double kPageMarginPoints = 18.0;
// The largest PDF a printout is put in place from: far beyond any report's.
constexpr qint64 kMaxPdfBytes = qint64(1) << 30;

struct PagePrinter::Data {
    std::unique_ptr<QPrinter> printer = NewDevice();
    QPainter painter;
    QString pdfFile;
    // The drawing of the PDF under way: a file of its own that no other
    // file can stand in for, put in place whole when the document ends.
    std::unique_ptr<QTemporaryFile> drawing;

    static std::unique_ptr<QPrinter> NewDevice()
    {
        auto made = std::make_unique<QPrinter>(QPrinter::HighResolution);
        made->setFullPage(true);
        return made;
    }

    // A job that the device could not begin (no printer to take it) leaves
    // Qt's device active for good: none of its settings could be changed
    // again, and every later printout, to a PDF file too, would fail. A
    // fresh device with the settings the job found takes its place.
    void RenewDevice(QPrinter::OutputFormat format, const QString& outputFile)
    {
        std::unique_ptr<QPrinter> fresh = NewDevice();
        fresh->setPageLayout(printer->pageLayout());
        fresh->setCopyCount(printer->copyCount());
        if (!printer->printerName().isEmpty())
            fresh->setPrinterName(printer->printerName());
        fresh->setOutputFormat(format);
        fresh->setOutputFileName(outputFile);
        printer = std::move(fresh);
    }

    double DevicePerTwip() const { return printer->resolution() / 1440.0; }

    // The same margin on every side: the page's body lies in the middle of
    // the sheet, whatever the printer's own margins are.
    double MarginTwips() const
    {
        QPageLayout layout = printer->pageLayout();
        layout.setUnits(QPageLayout::Point);
        const QMarginsF least = layout.minimumMargins();
        return 20.0 * std::max({kPageMarginPoints, least.left(), least.top(), least.right(), least.bottom()});
    }
    QSizeF PaperTwips() const { return printer->paperRect(QPrinter::Point).size() * 20.0; }
};

PagePrinter::PagePrinter() : d(std::make_unique<Data>()) {}

PagePrinter::~PagePrinter()
{
    // A job still open when the printer goes is ended, not lost.
    if (d->painter.isActive())
        d->painter.end();
}

QPrinter& PagePrinter::Device() { return *d->printer; }

void PagePrinter::SetPdfFile(const QString& path)
{
    d->pdfFile = path;
    if (path.isEmpty()) {
        d->printer->setOutputFormat(QPrinter::NativeFormat);
        d->printer->setOutputFileName(QString());
    } else {
        d->printer->setOutputFormat(QPrinter::PdfFormat);
    }
}

QString PagePrinter::PdfFile() const { return d->pdfFile; }

QMarginsF PagePrinter::PageMargins() const
{
    const double margin = d->MarginTwips() / 20.0;
    return QMarginsF(margin, margin, margin, margin);
}

double PagePrinter::MeasureWidth(const PrintFont& font, const QString& text) const
{
    QFontMetricsF metrics(ToQFont(font), d->printer.get());
    return metrics.horizontalAdvance(text) / d->DevicePerTwip();
}

double PagePrinter::LineHeight(const PrintFont& font) const
{
    QFontMetricsF metrics(ToQFont(font), d->printer.get());
    return metrics.height() / d->DevicePerTwip();
}

double PagePrinter::AverageWidth(const PrintFont& font) const
{
    QFontMetricsF metrics(ToQFont(font), d->printer.get());
    return metrics.averageCharWidth() / d->DevicePerTwip();
}

double PagePrinter::PageWidth() const { return d->PaperTwips().width() - 2 * d->MarginTwips(); }
double PagePrinter::PageHeight() const { return d->PaperTwips().height() - 2 * d->MarginTwips(); }

QStringList PagePrinter::FontList() const { return QFontDatabase::families(); }

void PagePrinter::BeginDocument()
{
    // What the device is set to before this job, for one that fails.
    const QPrinter::OutputFormat format = d->printer->outputFormat();
    const QString outputFile = d->printer->outputFileName();
    if (!d->pdfFile.isEmpty()) {
        // The PDF is drawn into a new file of its own and written in place of
        // the chosen one when the document ends, so a failed job leaves the
        // old file as it was. The chosen name may not stand for a FIFO,
        // device or folder, which the save would block on, pour into or
        // replace.
        QString notAFile;
        if (!regularfile::MayWriteFile(d->pdfFile, &notAFile))
            throw VbError(75, QStringLiteral("The file %1 cannot be written: %2.").arg(d->pdfFile, notAFile));
        auto drawing = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("vantor-XXXXXX.pdf")));
        if (!drawing->open())
            throw VbError(75, QStringLiteral("The file %1 cannot be written: no file for its drawing can be made in %2: %3")
                                  .arg(d->pdfFile, QDir::tempPath(), drawing->errorString()));
        drawing->close();
        d->printer->setOutputFormat(QPrinter::PdfFormat);
        d->printer->setOutputFileName(drawing->fileName());
        d->drawing = std::move(drawing);
    }
    // The painter's origin is the sheet's corner; the margin is kept here.
    d->printer->setFullPage(true);
    if (!d->painter.begin(d->printer.get())) {
        d->drawing.reset();
        d->RenewDevice(format, outputFile);
        throw VbError(482, QStringLiteral("Printer error"));
    }
}

void PagePrinter::DrawText(double x, double y, const QString& text, const PrintFont& font)
{
    const QFont qfont = ToQFont(font);
    d->painter.setFont(qfont);
    QFontMetricsF metrics(qfont, d->printer.get());
    const double scale = d->DevicePerTwip();
    const double margin = d->MarginTwips();
    d->painter.drawText(QPointF((x + margin) * scale, (y + margin) * scale + metrics.ascent()), text);
}

void PagePrinter::DrawImage(const QRect& deviceRect, const QImage& picture)
{
    const int margin = static_cast<int>(std::lround(d->MarginTwips() * d->DevicePerTwip()));
    d->painter.drawImage(deviceRect.translated(margin, margin), picture);
}

void PagePrinter::StartNextPage() { d->printer->newPage(); }

void PagePrinter::FinishDocument()
{
    const bool ended = !d->painter.isActive() || d->painter.end();
    if (!d->drawing)
        return;
    const std::unique_ptr<QTemporaryFile> drawing = std::move(d->drawing);
    const QString failed = QStringLiteral("The file %1 was not written, and a file there before is kept: ").arg(d->pdfFile);
    // The PDF engine does not report a write that failed (a full disk): a
    // drawing is whole only when it ends with the end-of-file mark.
    QByteArray bytes;
    QString reason;
    regularfile::ReadFile(drawing->fileName(), kMaxPdfBytes, bytes, &reason);
    if (!ended || !bytes.trimmed().endsWith("%%EOF")) {
        const QStorageInfo storage(QDir::tempPath());
        if (reason.isEmpty())
            reason = storage.bytesAvailable() <= 0
                         ? QStringLiteral("no space is left on the device holding %1").arg(QDir::tempPath())
                         : QStringLiteral("its drawing in %1 ended after %2 bytes").arg(drawing->fileName()).arg(bytes.size());
        throw VbError(75, failed + reason + QLatin1Char('.'));
    }
    if (!profile::ReplaceFileAtomically(d->pdfFile, bytes, &reason))
        throw VbError(75, failed + reason);
}

// --------------------------------------------------------- CapturePrinter

CapturePrinter::CapturePrinter() : fonts_{QStringLiteral("Arial"), QStringLiteral("Times New Roman")} {}

void CapturePrinter::SetPageSize(double widthTwips, double heightTwips)
{
    width_ = widthTwips;
    height_ = heightTwips;
}

void CapturePrinter::SetFonts(const QStringList& fonts) { fonts_ = fonts; }

void CapturePrinter::Clear()
{
    texts_.clear();
    pictures_.clear();
    document_ = 0;
    page_ = 1;
    line_ = 0;
    documentsEnded_ = 0;
    pagesStarted_ = 0;
}

double CapturePrinter::MeasureWidth(const PrintFont& font, const QString& text) const
{
    return AverageWidth(font) * text.size();
}

double CapturePrinter::LineHeight(const PrintFont& font) const { return font.size * 24.0; }
double CapturePrinter::AverageWidth(const PrintFont& font) const { return font.size * 10.0; }

void CapturePrinter::BeginDocument()
{
    ++document_;
    page_ = 1;
    line_ = 0;
}

void CapturePrinter::DrawText(double x, double y, const QString& text, const PrintFont& font)
{
    texts_.append(PrintedText{document_, page_, line_, x, y, text, font});
}

void CapturePrinter::DrawImage(const QRect& deviceRect, const QImage& picture)
{
    pictures_.append(PrintedPicture{document_, page_, deviceRect, picture});
}

void CapturePrinter::StartNextPage()
{
    ++page_;
    ++pagesStarted_;
    line_ = 0;
}

void CapturePrinter::FinishDocument() { ++documentsEnded_; }

QStringList CapturePrinter::RenderLines(int document, int page) const
{
    QStringList lines;
    const double column = 110.0; // an 11-point character
    for (const PrintedText& item : texts_) {
        if (item.document != document || item.page != page)
            continue;
        while (lines.size() <= item.line)
            lines.append(QString());
        QString& line = lines[item.line];
        const int at = std::max<int>(0, static_cast<int>(std::lround(item.x / column)));
        if (line.size() < at)
            line += QString(at - line.size(), QLatin1Char(' '));
        line += item.text;
    }
    return lines;
}

// ---------------------------------------------------------- system printer

namespace {

std::shared_ptr<Printer>& SystemPrinterSlot()
{
    static std::shared_ptr<Printer> printer;
    return printer;
}

} // namespace

Printer& SystemPrinter()
{
    auto& slot = SystemPrinterSlot();
    if (!slot)
        slot = std::make_shared<PagePrinter>();
    return *slot;
}

void SetSystemPrinter(std::shared_ptr<Printer> printer) { SystemPrinterSlot() = std::move(printer); }

} // namespace platform::printer
