#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace sim {

// The waveform a simulated oscilloscope holds, as a test sets it: the
// sample values, the vertical scale in the maker's own text, the sampling
// interval, the vertical offset and the encoding. The oscilloscopes turn it
// into their own reply formats.
struct SimScopeWaveform {
    QList<double> samples;
    QString scaleText = QStringLiteral("100.0mV/div");
    double xIncrement = 2.0e-7;
    double yOffset = 0.0;
    QString encoding = QStringLiteral("ASCII");
    // The point count the instrument states; -1: the number of samples.
    // A different count gives a reply with more or fewer values than stated.
    int statedCount = -1;

    int StatedCount() const { return statedCount < 0 ? static_cast<int>(samples.size()) : statedCount; }
    // A sample as the instrument writes it ("12", "-0.5", "1E-08").
    static QByteArray SampleText(double value);
};

} // namespace sim
