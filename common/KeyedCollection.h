#pragma once

#include "common/NumberText.h"
#include "common/VbError.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

// The ordered keyed collection every model class keeps its parts in:
// positions count from 1, each entry may carry a text key, keys compare
// without regard to letter case.
//   - a position outside 1..Count fails with error 9;
//   - a key that is not held fails with error 5;
//   - adding under a key already held fails with error 457.
// T is normally a std::shared_ptr to the held object.
template <typename T>
class KeyedCollection {
public:
    int Count() const { return static_cast<int>(entries_.size()); }

    // Adds at the end, or before/after the given position (1-based) when one
    // of them is not 0. An empty key adds the item without a key.
    void Add(const T& item, const QString& key = QString(), int before = 0, int after = 0)
    {
        const QString folded = Fold(key);
        if (!key.isEmpty() && index_.contains(folded))
            throw VbError(457);
        int at = Count();
        if (before != 0) {
            CheckPosition(before);
            at = before - 1;
        } else if (after != 0) {
            CheckPosition(after);
            at = after;
        }
        entries_.insert(entries_.begin() + at, Entry{key, item});
        if (!key.isEmpty())
            index_.insert(folded, item);
    }

    const T& Item(int position) const
    {
        CheckPosition(position);
        return entries_[position - 1].item;
    }

    const T& Item(const QString& key) const
    {
        auto it = index_.constFind(Fold(key));
        if (key.isEmpty() || it == index_.constEnd())
            throw VbError(5);
        return it.value();
    }

    // A number selects by position, anything else by its text as key.
    const T& Item(const QVariant& indexOrKey) const
    {
        if (IsPosition(indexOrKey))
            return Item(indexOrKey.toInt());
        return Item(indexOrKey.toString());
    }

    bool Contains(const QString& key) const { return !key.isEmpty() && index_.contains(Fold(key)); }

    QString KeyAt(int position) const
    {
        CheckPosition(position);
        return entries_[position - 1].key;
    }

    void Remove(int position)
    {
        CheckPosition(position);
        const QString key = entries_[position - 1].key;
        if (!key.isEmpty())
            index_.remove(Fold(key));
        entries_.erase(entries_.begin() + (position - 1));
    }

    void Remove(const QString& key)
    {
        if (!Contains(key))
            throw VbError(5);
        const QString folded = Fold(key);
        for (int i = 0; i < Count(); ++i) {
            if (Fold(entries_[i].key) == folded) {
                Remove(i + 1);
                return;
            }
        }
    }

    void Remove(const QVariant& indexOrKey)
    {
        if (IsPosition(indexOrKey))
            Remove(indexOrKey.toInt());
        else
            Remove(indexOrKey.toString());
    }

    void Clear()
    {
        entries_.clear();
        index_.clear();
    }

    // Range-for over the items in order.
    class const_iterator {
    public:
        using Inner = typename std::vector<typename KeyedCollection::Entry>::const_iterator;
        explicit const_iterator(Inner it) : it_(it) {}
        const T& operator*() const { return it_->item; }
        const_iterator& operator++()
        {
            ++it_;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return it_ != other.it_; }

    private:
        Inner it_;
    };
    const_iterator begin() const { return const_iterator(entries_.begin()); }
    const_iterator end() const { return const_iterator(entries_.end()); }

private:
    struct Entry {
        QString key;
        T item;
    };

    static QString Fold(const QString& key) { return key.toCaseFolded(); }

    static bool IsPosition(const QVariant& v) { return numtext::IsNumberValue(v); }

    void CheckPosition(int position) const
    {
        if (position < 1 || position > Count())
            throw VbError(9);
    }

    std::vector<Entry> entries_;
    QHash<QString, T> index_;
};
