/*
 * Damages good firmware files in many ways and checks that whatever a reader still accepts holds
 * together. Each variant is written to the same path, read and, if the reader returned a result,
 * checked against its own rules. Refusal is a valid outcome, so the tests do not say which
 * variants must be accepted. Either way the file has to be unchanged afterwards.
 */
#include "Variants.h"

#include "driverlib/generators/FirmwareRecords.h"
#include "tests/generators/GeneratorTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using namespace robustness;

namespace {

// The carrier file of a download: a version record, data records (a long
// one, one holding the flow-control bytes) and the closing type-255 record.
QByteArray GoodBin()
{
    using gentest::Record;
    return Record(1, QByteArray("\x01\x07\x02\x05\xFF", 5)) + Record(2, QByteArray(200, 'x'))
        + Record(3, QByteArray("\x11\x13\x0D\x0A", 4)) + Record(2, QByteArray(1, char(0)))
        + Record(255, QByteArray(1, char(0)));
}

// What a record file read gives holds together: whole records, in file
// order, at the positions given, within the file's size.
void ExpectWholeRecords(const firmware::RecordFile& read, const QByteArray& bytes)
{
    EXPECT_EQ(read.size, bytes.size());
    ASSERT_FALSE(read.records.isEmpty());
    // The loop indexes both lists with one counter, so they must be equally long.
    ASSERT_EQ(read.endPositions.size(), read.records.size());
    qint64 start = 0;
    for (int i = 0; i < read.records.size(); ++i) {
        const QByteArray& record = read.records.at(i);
        ASSERT_GE(record.size(), 3);
        // Byte 1 holds the length of the content, with three more bytes around it. Without the
        // cast a length of 200 would read as -56 where char is signed, giving -53 instead of 203.
        EXPECT_EQ(record.size(), 3 + static_cast<unsigned char>(record.at(1)));
        EXPECT_EQ(read.endPositions.at(i), start + record.size());
        EXPECT_EQ(record, bytes.mid(start, record.size()));
        start = read.endPositions.at(i);
    }
    // Bytes may remain after the last whole record, so the end can fall short of the size.
    EXPECT_LE(start, read.size);
}

TEST(FirmwareRobustness, DamagedBinFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CARRIER.BIN"));
    int variants = 0;
    for (const Variant& variant : VariantsOf(GoodBin(), 2705, 300)) {
        SCOPED_TRACE(variant.name.toStdString());
        ++variants;
        Put(variant, path);
        if (const auto read = firmware::ReadRecordFile(path))
            ExpectWholeRecords(*read, variant.bytes);
        EXPECT_TRUE(Unchanged(variant, path));
    }
    std::cout << ".BIN files: " << variants << " variants\n";
}

TEST(FirmwareRobustness, DamagedHexFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CARD.H86"));
    constexpr int kMinimumLines = 4;
    int variants = 0;
    for (const Variant& variant : VariantsOf(gentest::Join(gentest::HexLines(40)), 2706, 300)) {
        SCOPED_TRACE(variant.name.toStdString());
        ++variants;
        Put(variant, path);
        if (const auto lines = firmware::ReadHexFile(path, kMinimumLines)) {
            // A file cut below the minimum has to be refused as a whole, not returned with fewer
            // lines.
            EXPECT_GE(lines->size(), kMinimumLines);
            for (const QString& line : *lines)
                EXPECT_TRUE(firmware::IsIntelHexRecord(line)) << line.toStdString();
        }
        EXPECT_TRUE(Unchanged(variant, path));
    }
    std::cout << ".H86 files: " << variants << " variants\n";
}

} // namespace
