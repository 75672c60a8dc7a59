/*
 * Shows plain captions and emits Change once a differing text is in place.
 */
#include "vantor/reports/ChangeLabel.h"

ChangeLabel::ChangeLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void ChangeLabel::SetCaption(const QString& caption)
{
    if (caption == text())
        return;
    setText(caption);
    emit Change();
}
