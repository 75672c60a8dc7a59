#pragma once

#include <QPointer>

class QObject;

// While one lives, a link of the bench that a failure closes is opened
// again when it ends, unless the work it guards kept what it did: a load or
// a printout that failed leaves the links as it found them, and the next
// work asks the instrument itself rather than being refused on a link the
// failure closed. Opening a link sends nothing.
class LinksAsFound {
public:
    LinksAsFound();
    ~LinksAsFound();
    LinksAsFound(const LinksAsFound&) = delete;
    LinksAsFound& operator=(const LinksAsFound&) = delete;

    // The work succeeded: the links stay as it left them.
    void Keep() { kept_ = true; }

private:
    // The drivers whose links were open when the work began.
    QPointer<QObject> source_;
    QPointer<QObject> switch_;
    bool kept_ = false;
};
