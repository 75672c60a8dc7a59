#include "vantor/editorbuilder/TabAssignChild.h"

#include "platform/ui/Twips.h"

#include <QTabWidget>
#include <QVariant>

namespace {

// Page widgets are kept by number so that a page that was removed comes back
// with what it held.
QWidget* PageWidget(QTabWidget* tab, int page)
{
    const QString name = tab->objectName() + QStringLiteral("_Page_") + QString::number(page);
    if (auto* existing = tab->findChild<QWidget*>(name, Qt::FindChildrenRecursively))
        return existing;
    auto* widget = new QWidget(tab);
    widget->setObjectName(name);
    widget->hide();
    return widget;
}

} // namespace

void SetTabCount(QTabWidget* tab, int count)
{
    if (!tab)
        return;
    count = qMax(count, 0);
    while (tab->count() > count)
        tab->removeTab(tab->count() - 1);
    while (tab->count() < count) {
        const int page = tab->count();
        const QString caption = tab->property(("TabCaption_" + QByteArray::number(page)).constData()).toString();
        tab->addTab(PageWidget(tab, page), caption);
    }
}

void SetTabCaption(QTabWidget* tab, int page, const QString& caption)
{
    if (!tab || page < 0)
        return;
    // Kept for a tab that is not shown now, so it has its caption when the
    // page count grows again.
    tab->setProperty(("TabCaption_" + QByteArray::number(page)).constData(), caption);
    if (page < tab->count())
        tab->setTabText(page, caption);
}

void SetTabState(QTabWidget* tab, int page, int state)
{
    if (tab && page >= 0)
        tab->setProperty(("TabState_" + QByteArray::number(page)).constData(), state);
}

int TabState(const QTabWidget* tab, int page)
{
    return tab ? tab->property(("TabState_" + QByteArray::number(page)).constData()).toInt() : 0;
}

void TabAssignChild(QTabWidget* tab, QWidget* child, int page, int left, int top)
{
    if (!tab || !child || page < 0)
        return;
    QWidget* pageWidget = PageWidget(tab, page);
    if (child->parentWidget() != pageWidget)
        child->setParent(pageWidget);
    child->move(TwipsToPixels(left), TwipsToPixels(top));
    child->show();
}
