/*
 * Builds the frameless start-up window in code: product name and version in the middle, a notice
 * at the bottom, over a painted background. The constructor makes the labels as children of the
 * window, so Qt deletes them with it. paintEvent draws only the background, since Qt paints child
 * widgets on top of their parent.
 */
#include "vantor/shell/frmSplash.h"
#include "platform/ui/DesignFonts.h"

#include "vantor/base/Globals.h"

#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel* MakeLabel(const QString& name, const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

frmSplash::frmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    const QFont nameFont = ui::DesignFont(QStringLiteral("Times New Roman"), 36, true);
    lblAppName = MakeLabel(QStringLiteral("lblAppName"), ProductName, nameFont, this);
    lblAppName->setStyleSheet(QStringLiteral("color: darkred;"));
    const QFont versionFont = ui::DesignFont(QStringLiteral("MS Sans Serif"), 12, true);
    // Section -1 is the part after the last space: "Vantor Ver 6.00" gives "6.00".
    const QString versionNumber = VersionText.section(QLatin1Char(' '), -1);
    lblVersion = MakeLabel(QStringLiteral("lblVersion"), QStringLiteral("   Version ") + versionNumber, versionFont, this);
    const QFont noticeFont = ui::DesignFont(QStringLiteral("MS Sans Serif"), 8, true);
    lblNotice = MakeLabel(QStringLiteral("lblNotice"),
                          QStringLiteral("Conducted immunity test software 1996-2024. All rights reserved."), noticeFont,
                          this);

    auto* layout = new QVBoxLayout(this);
    // This stretch and the one below the version share the spare height equally, which centres the
    // two labels above the notice.
    layout->addStretch();
    layout->addWidget(lblAppName);
    layout->addWidget(lblVersion);
    layout->addStretch();
    layout->addWidget(lblNotice);
    resize(480, 300);
}

void frmSplash::paintEvent(QPaintEvent*)
{
    // The background picture: a plain gradient with a logo ring.
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor(235, 235, 245));
    gradient.setColorAt(1, QColor(180, 190, 215));
    painter.fillRect(rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 20, 20), 4));
    // Measured from the right edge: at 480 wide the centre is (420, 60), with a radius of 30.
    painter.drawEllipse(QPoint(width() - 60, 60), 30, 30);
}
