// Reading an INI file key by key must cost the same per key whatever the
// size of the file: compare the time per key at 1,000 and 5,000 keys, and
// against one whole parse of the file.
// Loading a whole document costs time and memory in proportion to the file:
// files of sections of one key (the most sections a size can hold), from
// 10,000 to 1,000,000 sections, and of fifty keys, up to the size limit.
// Counters: the file's bytes and sections, the most memory held during the
// load (counted allocations) per byte of the file, what is still held once
// the document is gone, and the load's time per byte. The times include
// fresh memory from the kernel: the C library maps the large files' blocks
// anew at each load while the small ones reuse the heap, so the large files
// also pay their page faults; bench/README.md shows how to run without.
#include "bench/BenchMain.h"
#include "tests/support/counted/CountedAllocations.h"

#include "platform/profile/IniRoutines.h"
#include "platform/profile/Profile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString SectionOf(int i) { return QStringLiteral("Section %1").arg(i / 50); }
QString KeyOf(int i) { return QStringLiteral("KEY_%1").arg(i); }

// A file of `keys` keys, 50 to a section, in a private settings directory.
QString MakeFile(QTemporaryDir& dir, int keys)
{
    qputenv("VANTOR_HOME", dir.path().toUtf8());
    QByteArray bytes;
    for (int i = 0; i < keys; ++i) {
        if (i % 50 == 0)
            bytes += "[" + SectionOf(i).toUtf8() + "]\r\n";
        bytes += KeyOf(i).toUtf8() + "=value number " + QByteArray::number(i) + "\r\n";
    }
    const QString name = QStringLiteral("BENCH.INI");
    QFile file(dir.path() + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return name;
}

void ReadEveryKey(benchmark::State& state)
{
    const int keys = int(state.range(0));
    QTemporaryDir dir;
    const QString file = MakeFile(dir, keys);
    QStringList sections;
    QStringList names;
    for (int i = 0; i < keys; ++i) {
        sections << SectionOf(i);
        names << KeyOf(i);
    }
    for (auto _ : state) {
        for (int i = 0; i < keys; ++i)
            benchmark::DoNotOptimize(ReadIniString(file, sections[i], names[i]));
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(ReadEveryKey)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void LoadWholeFile(benchmark::State& state)
{
    const int keys = int(state.range(0));
    QTemporaryDir dir;
    const QString file = MakeFile(dir, keys);
    for (auto _ : state) {
        platform::profile::ProfileDocument document;
        benchmark::DoNotOptimize(document.Load(file));
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(LoadWholeFile)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// `sections` sections of `keys` keys each, with names and values as short
// as they come, so that the most sections fit under the size limit.
QByteArray DocumentBytes(int sections, int keys)
{
    QByteArray bytes;
    for (int s = 0; s < sections; ++s) {
        bytes += "[S" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < keys; ++k)
            bytes += (k == 0 ? QByteArray("K") : "K" + QByteArray::number(k)) + "=1\r\n";
    }
    return bytes;
}

void LoadDocument(benchmark::State& state, int sections, int keys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.PLS"));
    const QByteArray bytes = DocumentBytes(sections, keys);
    if (bytes.size() > platform::profile::ProfileDocument::kMaxFileBytes) {
        state.SkipWithError("the file is over the size limit");
        return;
    }
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    // One load counted, then the timed ones.
    const long long before = countedalloc::HeldBytes();
    countedalloc::ResetPeak();
    {
        platform::profile::ProfileDocument document;
        if (!document.Load(path) || document.SectionCount() != sections) {
            state.SkipWithError("the file did not load whole");
            return;
        }
    }
    const double peak = static_cast<double>(countedalloc::PeakBytes() - before);
    const double kept = static_cast<double>(countedalloc::HeldBytes() - before);
    for (auto _ : state) {
        platform::profile::ProfileDocument document;
        benchmark::DoNotOptimize(document.Load(path));
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.SetComplexityN(bytes.size());
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["sections"] = sections;
    if (countedalloc::Available()) {
        state.counters["peak_MB"] = peak / 1e6;
        state.counters["peak_per_byte"] = peak / static_cast<double>(bytes.size());
        state.counters["kept_after_kB"] = kept / 1e3;
    }
    state.counters["ns_per_byte"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(bytes.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Sections of one key: a million of them is 15.9 MB, just under the limit.
void LoadSectionsOfOneKey(benchmark::State& state)
{
    LoadDocument(state, static_cast<int>(state.range(0)), 1);
}
BENCHMARK(LoadSectionsOfOneKey)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Sections of fifty keys, by the file's size.
void LoadSectionsOfFiftyKeys(benchmark::State& state)
{
    LoadDocument(state, static_cast<int>(state.range(0)), 50);
}
BENCHMARK(LoadSectionsOfFiftyKeys)->Arg(400)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv, {.widgets = false, .privateHome = false});
}
