#pragma once

#include <QString>

class QTabWidget;
class QWidget;

// The editor's tab control as the builder drives it: a page count, a caption
// and a state per tab, and children placed on pages. Pages are numbered from
// 0. A page that is removed keeps its widget (and the holders on it) inside
// the tab control, hidden, and it comes back when the count grows again.

// Sets the number of pages, making or restoring page widgets as needed.
void SetTabCount(QTabWidget* tab, int count);

// The caption and the state of tab `page` (the state is kept as the tab's
// "TabState"; tabs are usable in either state).
void SetTabCaption(QTabWidget* tab, int page, const QString& caption);
void SetTabState(QTabWidget* tab, int page, int state);
int TabState(const QTabWidget* tab, int page);

// Makes `child` a child of page `page`, at (left, top) in twips, shown with
// its page. Repeating the call changes nothing. A page scrolls inside
// the tab control when what it holds is larger than the control.
void TabAssignChild(QTabWidget* tab, QWidget* child, int page, int left, int top);

// The widget of page `page` that its children lie on (inside the scroll
// area that the tab control shows as the page).
QWidget* TabPageWidget(QTabWidget* tab, int page);

// Every page shown from its top left corner, as a newly built editor opens.
void ScrollPagesToTop(QTabWidget* tab);

// The height, in pixels, the tab control needs to show its tallest page whole
// with its tab row.
int PagesWholeHeight(const QTabWidget* tab);
