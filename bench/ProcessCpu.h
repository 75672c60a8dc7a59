#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtGlobal>

namespace benchmain {

// The processor time of a process so far, in seconds: the time its threads
// spent on a processor, to the nanosecond, from the scheduler's statistics.
// Negative when it cannot be read.
inline double ProcessCpuSeconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return -1;
    double seconds = 0;
    for (const QString& thread : threads) {
        QFile schedstat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        if (!schedstat.open(QIODevice::ReadOnly))
            return -1;
        seconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return seconds;
}

} // namespace benchmain
