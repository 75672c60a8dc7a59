// Reading an INI file key by key must cost the same per key whatever the
// size of the file: compare the time per key at 1,000 and 5,000 keys, and
// against one whole parse of the file.
#include "bench/BenchMain.h"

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

} // namespace

int main(int argc, char** argv)
{
    return benchmain::Run(argc, argv, {.widgets = false, .privateHome = false});
}
