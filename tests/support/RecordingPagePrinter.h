#pragma once

#include "platform/printer/Printer.h"

#include <QStringList>

namespace testsupport {

// The page printer as the program has it, keeping besides every text it
// draws: the words a PDF reader finds on the page are checked against them.
class RecordingPagePrinter : public platform::printer::PagePrinter {
public:
    const QStringList& Drawn() const { return drawn_; }
    // The font of each text of Drawn, in the same order.
    const QList<platform::printer::PrintFont>& DrawnFonts() const { return fonts_; }
    void ClearDrawn()
    {
        drawn_.clear();
        fonts_.clear();
    }

protected:
    void DrawText(double x, double y, const QString& text, const platform::printer::PrintFont& font) override
    {
        drawn_ << text;
        fonts_ << font;
        PagePrinter::DrawText(x, y, text, font);
    }

private:
    QStringList drawn_;
    QList<platform::printer::PrintFont> fonts_;
};

} // namespace testsupport
