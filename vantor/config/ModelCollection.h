#pragma once

#include "common/KeyedCollection.h"
#include "common/NumberText.h"
#include "common/VbError.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

// The collection the configuration models keep their parts in: positions
// from 1 in the order of adding, keys without regard to letter case.
//   - Item with an empty text gives nullptr at once; an unknown key raises 5,
//     a position out of range 9;
//   - Add of a key already held returns nullptr and changes nothing;
//   - Flush removes the first item Count times.
template <typename T>
class ModelCollection {
public:
    using Pointer = std::shared_ptr<T>;

    int Count() const { return items_.Count(); }

    Pointer Item(const QVariant& key) const
    {
        if (!numtext::IsNumberValue(key) && key.toString().isEmpty())
            return nullptr;
        return items_.Item(key);
    }
    Pointer Item(int position) const { return items_.Item(position); }

    // An empty key is a key too: at most one item is held under it, found
    // by position only (Item with an empty text gives nullptr).
    bool Contains(const QString& key) const { return Find(key) != nullptr; }

    Pointer Find(const QString& key) const
    {
        if (!key.isEmpty())
            return items_.Contains(key) ? items_.Item(key) : nullptr;
        for (int i = 1; i <= items_.Count(); ++i)
            if (items_.KeyAt(i).isEmpty())
                return items_.Item(i);
        return nullptr;
    }

    // Adds `item` under `key` unless the key is held; an empty key is
    // accepted (such an item is found by position only).
    Pointer Add(const Pointer& item, const QString& key)
    {
        if (items_.Contains(key))
            return nullptr;
        items_.Add(item, key);
        return item;
    }

    void Remove(const QVariant& key) { items_.Remove(key); }

    void Flush()
    {
        const int count = items_.Count();
        for (int i = 0; i < count; ++i)
            items_.Remove(1);
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    KeyedCollection<Pointer> items_;
};

// Whole 16-bit number from any simple value, as the counts of the models
// take it: a text must be a number (13), a fraction rounds half to even,
// outside -32768..32767 raises 6.
qint16 ModelWholeNumber(const QVariant& value);
