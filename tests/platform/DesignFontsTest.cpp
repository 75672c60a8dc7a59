#include "platform/ui/DesignFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

double AlphabetWidth(const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")) /
           52.0;
}

// Each design font becomes an installed font of its kind whose alphabet is
// as wide as the design font's at its size, to within one pixel of em
// size (the screen draws whole pixel sizes).
TEST(DesignFonts, EachFontOfItsKindAsWideAsTheDesigns)
{
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const struct {
        const char* family;
        double points;
        double emWidth; // the design font's alphabet width per pixel of em
        QFont::StyleHint kind;
    } cases[] = {{"MS Sans Serif", 8.25, 0.52, QFont::SansSerif},
                 {"Arial", 10, 0.58, QFont::SansSerif},
                 {"Times New Roman", 36, 0.56, QFont::Serif},
                 {"Courier New", 18, 0.60, QFont::Monospace}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        const QFont font = ui::DesignFont(QString::fromLatin1(c.family), c.points);
        const double design = c.emWidth * c.points * dpi / 72.0;
        const double step = AlphabetWidth(font) / QFontInfo(font).pixelSize();
        EXPECT_NEAR(AlphabetWidth(font), design, step);
        EXPECT_EQ(font.styleHint(), c.kind);
        EXPECT_FALSE(font.bold());
    }
    EXPECT_TRUE(ui::DesignFont(QStringLiteral("MS Sans Serif"), 8.25, true).bold());
    // A name the designs do not use is taken as the designs' sans serif.
    EXPECT_EQ(ui::DesignFont(QStringLiteral("Wingdings"), 8.25), ui::DesignFont(QStringLiteral("MS Sans Serif"), 8.25));
}

} // namespace
