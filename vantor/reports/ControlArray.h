#pragma once

#include "common/VbError.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// A control array of a window: element 0 is the hidden template placed by
// the window; Load(i) makes element i as a copy of it (place, size, text,
// font, colours, alignment) that starts hidden; Unload(i) destroys it.
// Loading an element that exists, or unloading one that does not, raises
// error 360 / 340 as the classic arrays do.
template <typename W>
class ControlArray {
public:
    using Copier = std::function<void(const W& from, W& to)>;

    ControlArray() = default;
    ControlArray(W* templ, Copier copier) : copier_(std::move(copier)) { elements_.insert(0, templ); }

    W* operator()(int index) const
    {
        const auto it = elements_.constFind(index);
        if (it == elements_.constEnd() || it.value().isNull())
            throw VbError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        return it.value();
    }
    bool Exists(int index) const
    {
        const auto it = elements_.constFind(index);
        return it != elements_.constEnd() && !it.value().isNull();
    }

    W* Load(int index)
    {
        if (Exists(index))
            throw VbError(360, QStringLiteral("Object already loaded"));
        W* templ = (*this)(0);
        auto* element = new W(templ->parentWidget());
        element->setObjectName(BaseName() + QLatin1Char('_') + QString::number(index));
        element->setGeometry(templ->geometry());
        element->setFont(templ->font());
        element->setPalette(templ->palette());
        element->setAutoFillBackground(templ->autoFillBackground());
        element->setStyleSheet(templ->styleSheet());
        if (copier_)
            copier_(*templ, *element);
        element->hide();
        elements_.insert(index, element);
        return element;
    }

    void Unload(int index)
    {
        if (index == 0 || !Exists(index))
            throw VbError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        delete elements_.take(index).data();
    }

    // The indices of the elements loaded besides the template, in order.
    QList<int> LoadedIndices() const
    {
        QList<int> indices;
        for (auto it = elements_.constBegin(); it != elements_.constEnd(); ++it) {
            if (it.key() != 0 && !it.value().isNull())
                indices << it.key();
        }
        return indices;
    }

    // Elements loaded besides the template.
    int Loaded() const
    {
        int n = 0;
        for (auto it = elements_.constBegin(); it != elements_.constEnd(); ++it)
            n += it.key() != 0 && !it.value().isNull();
        return n;
    }

private:
    QString BaseName() const
    {
        QString name = (*this)(0)->objectName();
        return name.left(name.lastIndexOf(QLatin1Char('_')));
    }

    QMap<int, QPointer<W>> elements_;
    Copier copier_;
};
