/*
 * Builds a framed label whose format is fixed to plain text, so markup in a caption shows as typed
 * characters.
 */
#include "platform/ui/Panel3D.h"

#include <QLabel>

QLabel* MakePanel3D(QWidget* parent, const QString& name, const QString& caption, QFrame::Shadow shadow)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(shadow);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
