#pragma once

#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;

// The classic printer object: a current position in twips (1440 to the
// inch), a font state, text printed at the position, pages and documents.
// A document begins with the first output and ends with EndDoc; printing
// below the foot of a page starts the next page. Backends supply the page,
// the text measures and the drawing.
namespace platform::printer {

struct PrintFont {
    QString name = QStringLiteral("Arial");
    double size = 10.0; // points
    bool bold = false;
    bool underline = false;
};

class Printer {
public:
    virtual ~Printer();

    double CurrentX() const { return x_; }
    void SetCurrentX(double twips) { x_ = twips; }
    double CurrentY() const { return y_; }
    void SetCurrentY(double twips) { y_ = twips; }

    QString FontName() const { return font_.name; }
    void SetFontName(const QString& name) { font_.name = name; }
    double FontSize() const { return font_.size; }
    void SetFontSize(double points);
    bool FontBold() const { return font_.bold; }
    void SetFontBold(bool bold) { font_.bold = bold; }
    bool FontUnderline() const { return font_.underline; }
    void SetFontUnderline(bool underline) { font_.underline = underline; }
    const PrintFont& Font() const { return font_; }

    // Prints the text at the current position in the current font. With
    // keepOnLine the position moves right past the text; otherwise the line
    // ends: X returns to the left edge and Y moves down one line of the
    // current font. An empty text without keepOnLine only ends the line.
    void Print(const QString& text, bool keepOnLine = false);
    void EndLine() { Print(QString()); }

    // The left edge of the first text printed on the current line, and the
    // left and right edges of the last one; negative while the line holds no
    // text.
    double LineTextStart() const { return lineTextStart_; }
    double LastTextStart() const { return lastTextStart_; }
    double LastTextEnd() const { return lastTextEnd_; }

    // A foot for the pages the printer starts by itself: a text line that
    // would come within `reserveTwips` of the foot of the page goes to the
    // next page, and `foot` is called first to print at the foot of the page
    // being left (what it prints may use the reserve). An empty foot keeps
    // no reserve.
    void SetPageFoot(double reserveTwips, std::function<void()> foot);
    // Runs `print` as the foot of the page: the reserve is lifted meanwhile,
    // and no page is started for a foot.
    void PrintAsFoot(const std::function<void()>& print);

    // Whether what `print` prints from the current position fits on the rest
    // of the page (above the foot's reserve). It is laid out in the current
    // measures without drawing anything; the position, the font and the page
    // are then as they were. A page that it would start, by itself or by
    // NewPage, means it does not fit.
    bool FitsOnPage(const std::function<void()>& print);

    // Measures in twips, in the current font.
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;
    double AverageCharWidth() const;

    // The printable area in twips.
    double ScaleWidth() const;
    double ScaleHeight() const;

    // Draws a picture stretched into a rectangle given in the device's own
    // units (printer pixels; twips on the capture printer). Begins the
    // document when none is open; the print position does not move.
    void DrawPicture(const QRect& deviceRect, const QImage& picture);

    // Ends the page and starts the next one (X and Y back to 0).
    void NewPage();
    // Begins the document now, before anything is printed: a printer that
    // cannot take a job says so here (VbError 482) rather than at each output.
    void StartDoc();
    // Ends the document: the job goes to the printer (or its file). Does
    // nothing when no document was begun.
    void EndDoc();
    // 1 on the first page of a document.
    int Page() const { return page_; }
    bool DocumentOpen() const { return documentOpen_; }

    // The font names this printer offers.
    QStringList Fonts() const { return FontList(); }
    int FontCount() const { return FontList().size(); }

protected:
    // Measures of a text in a font, in twips.
    virtual double MeasureWidth(const PrintFont& font, const QString& text) const = 0;
    virtual double LineHeight(const PrintFont& font) const = 0;
    virtual double AverageWidth(const PrintFont& font) const = 0;
    virtual double PageWidth() const = 0;
    virtual double PageHeight() const = 0;
    virtual QStringList FontList() const = 0;
    // Output. BeginDocument may raise VbError 482 when there is no printer.
    virtual void BeginDocument() = 0;
    virtual void DrawText(double x, double y, const QString& text, const PrintFont& font) = 0;
    virtual void DrawImage(const QRect& deviceRect, const QImage& picture) = 0;
    virtual void StartNextPage() = 0;
    virtual void FinishDocument() = 0;
    // Told of every line end, after the position moved.
    virtual void LineEnded() {}

private:
    void EnsureDocument();
    void AdvanceLine();
    void ForgetLineTexts();
    bool CrossesFoot(double lineHeight) const;

    PrintFont font_;
    double x_ = 0.0;
    double y_ = 0.0;
    double lineTextStart_ = -1.0;
    double lastTextStart_ = -1.0;
    double lastTextEnd_ = -1.0;
    double footReserve_ = 0.0;
    std::function<void()> foot_;
    bool printingFoot_ = false;
    // While FitsOnPage lays out: nothing is drawn and no page is started;
    // overflow_ tells that one would have been.
    bool measuring_ = false;
    bool overflow_ = false;
    int page_ = 1;
    bool documentOpen_ = false;
};

// The printer of the system, drawn with QPainter on a QPrinter: the chosen
// printer, or a PDF file when one is chosen.
class PagePrinter : public Printer {
public:
    PagePrinter();
    ~PagePrinter() override;

    // The device, for the print dialog to configure.
    QPrinter& Device();
    // Prints the following documents into this PDF file (replaced whole
    // when the document ends); an empty path goes back to the printer.
    void SetPdfFile(const QString& path);
    QString PdfFile() const;
    // The margins every page keeps, in points: the same on each side.
    QMarginsF PageMargins() const;

protected:
    double MeasureWidth(const PrintFont& font, const QString& text) const override;
    double LineHeight(const PrintFont& font) const override;
    double AverageWidth(const PrintFont& font) const override;
    double PageWidth() const override;
    double PageHeight() const override;
    QStringList FontList() const override;
    void BeginDocument() override;
    void DrawText(double x, double y, const QString& text, const PrintFont& font) override;
    void DrawImage(const QRect& deviceRect, const QImage& picture) override;
    void StartNextPage() override;
    void FinishDocument() override;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// One text as the capturing printer received it.
struct PrintedText {
    int document = 1; // counted from 1
    int page = 1;     // within its document
    int line = 0;     // line ends before it on its page
    double x = 0.0;
    double y = 0.0;
    QString text;
    PrintFont font;
};

// One picture as the capturing printer received it.
struct PrintedPicture {
    int document = 1;
    int page = 1;
    QRect rect;      // in device units
    QImage picture;  // as handed over, before stretching
};

// A printer that keeps what is printed instead of drawing it: for tests and
// previews. Its measures are fixed: a character is size x 10 twips wide
// (the average width too), a line size x 24 twips high.
class CapturePrinter : public Printer {
public:
    CapturePrinter();

    void SetPageSize(double widthTwips, double heightTwips);
    void SetFonts(const QStringList& fonts);

    const QList<PrintedText>& Texts() const { return texts_; }
    const QList<PrintedPicture>& Pictures() const { return pictures_; }
    int DocumentsEnded() const { return documentsEnded_; }
    int PagesStarted() const { return pagesStarted_; }
    void Clear();

    // The texts of one page of one document as plain lines: a line per line
    // end, each text at its character column (x divided by the width of an
    // 11-point character), never overlapping the text before it.
    QStringList RenderLines(int document = 1, int page = 1) const;

protected:
    double MeasureWidth(const PrintFont& font, const QString& text) const override;
    double LineHeight(const PrintFont& font) const override;
    double AverageWidth(const PrintFont& font) const override;
    double PageWidth() const override { return width_; }
    double PageHeight() const override { return height_; }
    QStringList FontList() const override { return fonts_; }
    void BeginDocument() override;
    void DrawText(double x, double y, const QString& text, const PrintFont& font) override;
    void DrawImage(const QRect& deviceRect, const QImage& picture) override;
    void StartNextPage() override;
    void FinishDocument() override;
    void LineEnded() override { ++line_; }

private:
    QList<PrintedText> texts_;
    QList<PrintedPicture> pictures_;
    QStringList fonts_;
    double width_ = 11550.0; // 105 columns of 11-point characters
    double height_ = 15800.0;
    int document_ = 0;
    int page_ = 1;
    int line_ = 0;
    int documentsEnded_ = 0;
    int pagesStarted_ = 0;
};

// The printer object every printout uses. Created on first use as a
// PagePrinter; tests and the print dialog may put another in its place.
Printer& SystemPrinter();
void SetSystemPrinter(std::shared_ptr<Printer> printer);

} // namespace platform::printer
