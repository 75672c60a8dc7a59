#pragma once

#include "common/VbError.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/preview/DrawPulseGraph.h"
#include "vantor/preview/PicPulseGraph.h"
#include "vantor/preview/PreviewHooks.h"
#include "vantor/base/Globals.h"

#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>
#include <cmath>
#include <optional>

namespace previewtest {

// The picture every test draws into: 337 x 122 pixels outside, so its inner
// area is 4995 x 1770 twips.
constexpr int PictureWidthTwips = 5055;
constexpr int PictureHeightTwips = 1830;

inline int Px(double twips)
{
    return static_cast<int>(std::floor(twips / 15.0 + 0.5));
}

inline QRgb At(const QImage& image, double xTwips, double yTwips)
{
    return image.pixel(Px(xTwips), Px(yTwips)) & 0xffffffu;
}

constexpr QRgb Black = 0x000000;
constexpr QRgb Silver = 0xc0c0c0;
constexpr QRgb White = 0xffffff;
constexpr QRgb Yellow = 0xffff00;
constexpr QRgb Green = 0x00ff00;

// Counts the pixels of one colour in a column range (all rows).
inline int CountColour(const QImage& image, QRgb colour, int fromX = 0, int toX = -1)
{
    if (toX < 0)
        toX = image.width() - 1;
    int count = 0;
    for (int x = fromX; x <= toX; ++x)
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) & 0xffffffu) == colour)
                ++count;
    return count;
}

// The rows in column x that hold the colour.
inline QList<int> RowsOf(const QImage& image, QRgb colour, int x)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if ((image.pixel(x, y) & 0xffffffu) == colour)
            rows << y;
    return rows;
}

// Where the level-axis layout puts things in the test picture (twips).
struct Layout {
    double plotLeft, plotRight, plotTop, plotBottom, mid, ys;
    // The x reached after n segments of 18 twips from the plot's left edge.
    double After(int segments) const { return plotLeft + 18.0 * segments; }
    double Level(double percent) const { return mid - ys * percent; }
};

inline Layout ExpectedLayout(const PicPulseGraph& picture)
{
    const double column = std::nearbyint((picture.ScaleWidth() - 200) / 11);
    const double row = std::nearbyint((picture.ScaleHeight() - 160) / 7);
    const double plotHeight = row * 6;
    return {column + 100, column * 11 + 100, row, row * 7, plotHeight / 2 + row,
            std::nearbyint(plotHeight / 2 / 120)};
}

// The columns (pixels) that hold yellow.
inline QList<int> YellowColumns(const QImage& image)
{
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (!RowsOf(image, Yellow, x).isEmpty())
            columns << x;
    return columns;
}

// A test in CurrentTest and TestTiming, a stand-alone graph picture of a
// fixed size, the redraw flag set, and hooks that tests fill as the main
// window would.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CurrentTest = std::make_shared<CTestInfo>();
        TestTiming = std::make_shared<CTime>();
        PreviewRedrawEnabled = true;
        PreviewHooks() = PreviewWindowHooks();
        delete PulseGraphPicture();
        picture = PulseGraphPicture();
        picture->SetSizeTwips(PictureWidthTwips, PictureHeightTwips);
        picture->Cls();
    }
    void TearDown() override
    {
        delete PulseGraphPicture();
        PreviewHooks() = PreviewWindowHooks();
        PreviewRedrawEnabled = false;
        CurrentTest.reset();
        TestTiming.reset();
        MainsFrequency = 0;
    }

    void Type(const QString& text) { CurrentTest->SetPulseType(text); }

    std::shared_ptr<CMultiVariations> AddNumeric(const QString& id, const QString& value, const QString& maximum,
                                                 const QString& units, const QString& final_ = QString(),
                                                 int mode = 0)
    {
        auto parameter = CurrentTest->AddMultiParam(id, "NUMERIC", id, mode, "0", maximum, value,
                                                    final_.isEmpty() ? value : final_, "1", "", value, units);
        parameter->Item(1)->SetRunValue(value);
        return parameter;
    }
    std::shared_ptr<CMultiVariations> AddStates(const QString& id, const QStringList& names, int current)
    {
        auto parameter = CurrentTest->AddMultiParam(id, "STATE", names.first(), 0, "", "", "", "", "", "", "", "");
        for (int i = 1; i < names.size(); ++i)
            parameter->Add(names[i], 0, "", "", "", "", "", "", "", "", false);
        parameter->SetCurrentStateIndex(current);
        return parameter;
    }
    // A dips test: VOLTAGE in %, ANGLE, TEVENT and TINTERVAL in periods.
    void DipsTest(const QString& voltage = "40", const QString& angle = "90", const QString& event = "1",
                  const QString& interval = "1")
    {
        Type("AC VOLTAGE DIPS");
        AddNumeric("VOLTAGE", voltage, "100", "%");
        AddNumeric("ANGLE", angle, "359", "Degrees");
        AddNumeric("TEVENT", event, "1000", "Periods");
        AddNumeric("TINTERVAL", interval, "1000", "Periods");
    }
    // Sequence panels as the main window would show them.
    void Panels(const QMap<int, QString>& tags)
    {
        PreviewHooks().IdentifierTag = [tags](int n) {
            if (!tags.contains(n))
                throw VbError(340);
            return tags.value(n);
        };
    }
    void RampSelector(int listIndex)
    {
        PreviewHooks().VoltAngleListIndex = [listIndex](int) { return listIndex; };
    }
    void MaxVoltage(const QString& text)
    {
        PreviewHooks().SelectedTypeMaxVoltage = [text]() -> std::optional<QString> { return text; };
    }

    QImage Draw(bool useRunValues = false, qint32 position = 0)
    {
        DrawPulseGraph(true, useRunValues, position, false);
        return picture->Image().copy();
    }
    QStringList Printed() const
    {
        QStringList texts;
        for (const auto& printed : picture->PrintedTexts())
            texts << printed.text;
        return texts;
    }
    // Writes the picture beside the test output, for a look.
    void SavePng(const QString& name) const;

    PicPulseGraph* picture = nullptr;
};

} // namespace previewtest
