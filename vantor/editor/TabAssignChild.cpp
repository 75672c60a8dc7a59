#include "vantor/editor/TabAssignChild.h"

#include "platform/ui/Twips.h"

#include <QChildEvent>
#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVariant>

namespace {

// A holder is at least as tall as the controls it shows, so none of them is
// cut off at its bottom edge, however many rows the test's type gives it; it
// keeps its design height when they need less.
void FitHolder(QWidget* holder)
{
    // Only a container: a control placed on a page keeps its own height.
    const QMetaObject* kind = holder->metaObject();
    if (kind != &QFrame::staticMetaObject && kind != &QWidget::staticMetaObject)
        return;
    if (!holder->property("DesignHeight").isValid())
        holder->setProperty("DesignHeight", holder->height());
    int bottom = holder->property("DesignHeight").toInt();
    for (const QObject* object : holder->children())
        if (const auto* child = qobject_cast<const QWidget*>(object); child && !child->isHidden())
            bottom = qMax(bottom, child->geometry().bottom() + 4);
    if (bottom != holder->height())
        holder->resize(holder->width(), bottom);
}

QTabWidget* TabOf(QWidget* page)
{
    for (QWidget* up = page; up; up = up->parentWidget())
        if (auto* tab = qobject_cast<QTabWidget*>(up))
            return tab;
    return nullptr;
}

// Keeps a page as large as what it holds, so its scroll area can reach the
// last control whatever the window's size, and each holder on it as tall as
// its controls need (FitHolder). The tab control is told when a page's extent changes, so the
// window can give the pages the room they need.
class PageFit : public QObject {
public:
    explicit PageFit(QWidget* page) : QObject(page), page_(page) {}

    void Fit() const
    {
        QSize extent(0, 0);
        for (QObject* object : page_->children())
            if (auto* child = qobject_cast<QWidget*>(object); child && !child->isHidden()) {
                FitHolder(child);
                extent = extent.expandedTo(QSize(child->geometry().right() + 4, child->geometry().bottom() + 4));
            }
        if (extent == page_->minimumSize())
            return;
        page_->setMinimumSize(extent);
        if (QTabWidget* tab = TabOf(page_))
            tab->updateGeometry();
    }
    // Watches a holder placed on the page and the controls it holds.
    void Watch(QWidget* holder)
    {
        holder->installEventFilter(this);
        for (QObject* object : holder->children())
            if (object->isWidgetType())
                object->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // A control moved into a holder on the page is watched too.
            if (QObject* child = static_cast<QChildEvent*>(event)->child();
                child->isWidgetType() && watched->parent() == page_)
                child->installEventFilter(this);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (watched != page_)
                Fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* page_;
};

PageFit* FitOf(const QWidget* page)
{
    for (QObject* object : page->children())
        if (auto* fit = dynamic_cast<PageFit*>(object))
            return fit;
    return nullptr;
}

// Page widgets are kept by number so that a page that was removed comes back
// with what it held. Each page scrolls inside its tab: the tab control keeps
// its design height, the page may hold more.
QWidget* PageWidget(QTabWidget* tab, int page)
{
    const QString name = tab->objectName() + QStringLiteral("_Page_") + QString::number(page);
    if (auto* existing = tab->findChild<QWidget*>(name, Qt::FindChildrenRecursively))
        return existing;
    auto* scroller = new QScrollArea(tab);
    scroller->setObjectName(name + QStringLiteral("_Scroll"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    auto* widget = new QWidget;
    widget->setObjectName(name);
    widget->setAutoFillBackground(false);
    scroller->setWidget(widget);
    scroller->viewport()->setAutoFillBackground(false);
    new PageFit(widget);
    scroller->hide();
    return widget;
}

// The scroll area a page widget lies in: what the tab control shows.
QWidget* TabPageOf(QWidget* pageWidget)
{
    for (QWidget* up = pageWidget; up; up = up->parentWidget())
        if (qobject_cast<QScrollArea*>(up))
            return up;
    return pageWidget;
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
        tab->addTab(TabPageOf(PageWidget(tab, page)), caption);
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
    if (child->parentWidget() != pageWidget) {
        child->setParent(pageWidget);
        if (PageFit* fit = FitOf(pageWidget))
            fit->Watch(child);
    }
    child->move(TwipsToPixels(left), TwipsToPixels(top));
    child->show();
    if (PageFit* fit = FitOf(pageWidget))
        fit->Fit();
}

QWidget* TabPageWidget(QTabWidget* tab, int page)
{
    return tab && page >= 0 ? PageWidget(tab, page) : nullptr;
}

void ScrollPagesToTop(QTabWidget* tab)
{
    if (!tab)
        return;
    for (int page = 0; page < tab->count(); ++page)
        if (auto* scroller = qobject_cast<QScrollArea*>(tab->widget(page))) {
            scroller->verticalScrollBar()->setValue(0);
            scroller->horizontalScrollBar()->setValue(0);
        }
}

int PagesWholeHeight(const QTabWidget* tab)
{
    if (!tab)
        return 0;
    int tallest = 0;
    for (int page = 0; page < tab->count(); ++page)
        if (const auto* scroller = qobject_cast<const QScrollArea*>(tab->widget(page)); scroller && scroller->widget())
            tallest = qMax(tallest, scroller->widget()->minimumHeight());
    // The tab row and the frame around the pages.
    const QWidget* shown = tab->currentWidget();
    const int around = shown && tab->isVisible() ? tab->height() - shown->height()
                                                  : tab->tabBar()->sizeHint().height() + 4;
    return tallest + around;
}
