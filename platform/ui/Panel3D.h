#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QWidget;

// A 3D panel: a centred plain-text label in a raised or sunken panel frame.
QLabel* MakePanel3D(QWidget* parent, const QString& name, const QString& caption, QFrame::Shadow shadow);
