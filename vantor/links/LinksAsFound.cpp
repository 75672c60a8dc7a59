/*
 * Remembers on construction which of the AC source's and AC switch's links are open, and on
 * destruction opens again those that have closed since, unless kept_ is set.
 */
#include "vantor/links/LinksAsFound.h"

#include "vantor/base/Globals.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/LinksLostInRun.h"

#include <QtGlobal>

namespace {

// The driver when its link is open; nullptr otherwise.
QObject* IfOpen(const std::shared_ptr<QObject>& driver)
{
    return driver && lostlinks::LinkOpen(driver.get()) ? driver.get() : nullptr;
}

} // namespace

LinksAsFound::LinksAsFound()
{
    // The local copy keeps the holder alive through both checks, even if Communications is
    // replaced meanwhile.
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder)
        return;
    source_ = IfOpen(holder->mACSource());
    switch_ = IfOpen(holder->mAcSwitch());
}

LinksAsFound::~LinksAsFound()
{
    if (kept_)
        return;
    // A bench set up anew meanwhile has drivers of its own.
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder)
        return;
    // A link already closed at construction was remembered as null, which no existing driver
    // equals, so it stays closed.
    for (const auto& [driver, was] : {std::pair{holder->mACSource(), source_}, std::pair{holder->mAcSwitch(), switch_}})
        if (driver && driver.get() == was.data() && !lostlinks::LinkOpen(driver.get())) {
            // The result is only logged: a link that does not open is not tried again here.
            const bool open = lostlinks::ReopenLink(driver.get());
            qWarning("The %s's link, closed by the failure, opened again: %s",
                     driver == holder->mAcSwitch() ? "AC switch" : "AC source", open ? "open" : "it did not open");
        }
}
