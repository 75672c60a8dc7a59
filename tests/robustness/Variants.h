#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Malformed copies of a good file, for the readers' robustness tests: the
// same seed gives the same variants on every machine.
namespace robustness {

struct Variant {
    enum class Kind { Bytes, Directory, Unreadable };
    QString name;
    Kind kind = Kind::Bytes;
    QByteArray bytes;
};

// Cut at every few bytes, bytes flipped, lines duplicated and dropped,
// binary garbage, a number made huge, the empty file, a directory in the
// file's place and the file without read permission: about `count` in all.
QList<Variant> VariantsOf(const QByteArray& good, quint32 seed, int count = 240);

// Every count of an INI file ("...Count=", "...Number Of States=") made
// negative, one more than it was, beyond what a 16-bit field holds and the
// largest 32-bit number.
QList<Variant> CountVariantsOf(const QByteArray& good);

// Puts the variant at `path`, replacing whatever (file or folder) is there.
void Put(const Variant& variant, const QString& path);

// What a reader left at `path` is what Put placed there.
bool Unchanged(const Variant& variant, const QString& path);

// The bytes of a file, empty when it cannot be read.
QByteArray BytesOf(const QString& path);

} // namespace robustness
