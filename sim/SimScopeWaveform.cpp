/*
 * Writes one sample as plain number text in Latin-1 bytes.
 */
#include "sim/SimScopeWaveform.h"

#include "common/NumberText.h"

namespace sim {

QByteArray SimScopeWaveform::SampleText(double value)
{
    return numtext::PlainText(value).toLatin1();
}

} // namespace sim
