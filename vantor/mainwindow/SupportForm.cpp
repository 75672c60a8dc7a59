/*
 * A dialog that shows service offices on a world map and the contact details of the one selected.
 * Pointing at a marker, choosing from the list and the constructor's first selection all meet in
 * the list's current entry; its change looks the office up in a fixed table and fills the detail
 * labels. List entries, markers and map regions share the table's row numbers, so the table's
 * order ties them together. A timer copies prepared pictures into a small label to turn a globe,
 * from construction until the dialog is done or destroyed.
 */
#include "vantor/mainwindow/SupportForm.h"

#include "platform/ui/SelectionClick.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <cmath>

namespace {

constexpr int kGlobeFrames = 13; // frames 0..12 are shown; frame 13 never is
constexpr int kGlobeSize = 28;
const QString kWebAddress = QStringLiteral("www.example.com/support");

// One row per list entry, in the list's order. Rows 1 to 9 also number the markers and regions, so
// a row put in the middle shifts all of them together, but a row past 9 gets no marker until the
// constructor's loop is widened. Row 0 has no marker and leaves its point at 0, 0.
struct Office {
    const char* entry;
    const char* company;
    const char* phone;
    const char* mailOrFax;
    QPoint marker; // on the map, in pixels
};

// Contact data: every name, number and address is made up (example.com
// addresses, numbers in ranges kept for fiction or with no subscriber).
const Office kOffices[] = {
    {"Harlund HeadQuarters", "Harlund Test Systems (Head Office)", "Tel: +44 20 7946 0100",
     "Fax: +44 20 7946 0101", {}},
    {"China", "Harlund Test Systems (China) Co.", "Tel: +86 10 0000 0102", "service.china@example.com", {513, 122}},
    {"France", "Harlund Test Systems France SARL", "Tel: +33 1 99 00 01 03", "service.france@example.com",
     {321, 104}},
    {"Germany", "Harlund Test Systems GmbH", "Tel: +49 30 23125 104", "service.germany@example.com", {343, 88}},
    {"Italy", "Harlund Test Systems Italia S.r.l.", "Tel: +39 02 0000 0105", "service.italy@example.com",
     {350, 114}},
    {"Japan", "Harlund Test Systems K.K.", "Tel: +81 3 0000 0106", "service.japan@example.com", {576, 112}},
    {"Singapore", "Harlund Test Systems Asia Pte.", "Tel: +65 0000 0107", "service.asia@example.com", {520, 150}},
    {"Switzerland", "Harlund Test Systems AG", "Tel: +41 44 000 01 08", "service.swiss@example.com", {335, 100}},
    {"United Kingdom", "Harlund Test Systems UK Ltd", "Tel: +44 20 7946 0109", "service.uk@example.com",
     {322, 84}},
    {"United States", "Harlund Test Systems Inc.", "Tel: +1 202 555 0110", "service.us@example.com", {159, 110}},
};
const QString kTollFree = QStringLiteral("Toll free: +1 800 555 0199");

constexpr int kMapTop = 34;
constexpr int kMapHeight = 230;
constexpr int kWidth = 680;

// The parent passed in owns the panel, and `place` is relative to it: captions put on the header
// strip use the strip's coordinates, not the dialog's.
QLabel* Panel3D(QWidget* parent, const QString& name, const QString& caption, const QRect& place)
{
    auto* panel = new QLabel(caption, parent);
    panel->setObjectName(name);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    panel->setGeometry(place);
    return panel;
}

// Frame n of the turning globe: meridians that move one step a frame.
QPixmap GlobeFrame(int frame)
{
    QPixmap picture(kGlobeSize, kGlobeSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ball(1.5, 1.5, kGlobeSize - 3, kGlobeSize - 3);
    painter.setPen(QPen(QColor(20, 60, 120), 1));
    painter.setBrush(QColor(70, 130, 200));
    painter.drawEllipse(ball);
    // A land mass that drifts across the face as the globe turns.
    const double phase = 2 * M_PI * frame / kGlobeFrames;
    // The ball is 25 wide with its centre at 14, so the land swings at most 25 / 3, about 8.3
    // pixels, to either side. Frame 0 has it at 14, frame 3 at about 22.3.
    const double x = ball.center().x() + std::sin(phase) * ball.width() / 3;
    // A negative cosine means the land is on the far side; the limit of -0.3 lets it go a little
    // past the edge first. With 13 frames it is drawn in frames 0 to 3 and 10 to 12, and left out
    // in 4 to 9.
    if (std::cos(phase) > -0.3) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(60, 150, 70));
        painter.drawEllipse(QPointF(x, ball.center().y() - 3), 5, 7);
    }
    painter.setPen(QPen(QColor(230, 240, 255, 160), 1));
    painter.setBrush(Qt::NoBrush);
    for (int m = 0; m < 3; ++m) {
        const double angle = phase + m * M_PI / 3;
        // A meridian seen from the side is an ellipse as high as the ball, its width shrinking
        // with the cosine. In frame 0 the three half widths are 12.5, 6.25 and 6.25. The absolute
        // value keeps the half width from going negative.
        const double half = std::abs(std::cos(angle)) * ball.width() / 2;
        painter.drawEllipse(QPointF(ball.center()), half, ball.height() / 2);
    }
    painter.drawLine(QPointF(ball.left(), ball.center().y()), QPointF(ball.right(), ball.center().y()));
    return picture;
}

QPixmap MarkerPicture()
{
    QPixmap picture(10, 10);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(200, 20, 20));
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    return picture;
}

// Our own rough world map: the continents as simple shapes on the sea.
void DrawWorldMap(QPainter& painter, const QRect& area)
{
    painter.fillRect(area, QColor(170, 205, 235));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(110, 140, 90), 1));
    painter.setBrush(QColor(200, 215, 160));
    // Turns fractions of the map into pixels, so the outlines follow the area's size: with the
    // dialog's area, at(.45, .20) is x 306 and y 34 + 46 = 80. The office markers are fixed pixels
    // instead and would not follow a change of map size.
    const auto at = [&area](double x, double y) {
        return QPointF(area.left() + x * area.width(), area.top() + y * area.height());
    };
    const QList<QList<QPointF>> continents = {
        // North America
        {at(.05, .15), at(.30, .10), at(.35, .25), at(.27, .45), at(.20, .55), at(.15, .45), at(.07, .35)},
        // South America
        {at(.25, .58), at(.33, .60), at(.36, .72), at(.30, .95), at(.27, .80)},
        // Europe
        {at(.45, .20), at(.56, .15), at(.58, .30), at(.52, .42), at(.46, .38)},
        // Africa
        {at(.46, .45), at(.58, .44), at(.64, .60), at(.57, .88), at(.52, .78), at(.45, .58)},
        // Asia
        {at(.57, .15), at(.90, .12), at(.92, .35), at(.80, .52), at(.72, .55), at(.62, .45), at(.58, .30)},
        // Australia
        {at(.80, .70), at(.92, .68), at(.94, .82), at(.82, .85)},
    };
    for (const auto& outline : continents) {
        QPainterPath path;
        // Needs at least one point in each outline, as first() may not be called on an empty list.
        path.moveTo(outline.first());
        for (int i = 1; i < outline.size(); ++i)
            path.lineTo(outline[i]);
        path.closeSubpath();
        painter.drawPath(path);
    }
}

} // namespace

SupportForm::SupportForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("SupportForm"));
    setModal(true);
    setFixedSize(kWidth, 470);

    PanTitle.insert(0, Panel3D(this, QStringLiteral("PanTitle_0"), QStringLiteral("Customer Support Offices"),
                               QRect(0, 0, kWidth, kMapTop)));
    PanTitle[0]->setAlignment(Qt::AlignCenter);
    QFont titleFont = PanTitle[0]->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 2);
    PanTitle[0]->setFont(titleFont);

    const QPixmap marker = MarkerPicture();
    for (int i = 1; i <= 9; ++i) {
        // Marker points count from the map's top left corner, and the map starts below the title.
        // The point 513, 122 of row 1 becomes 513, 156 in the dialog; the 10-pixel marker is then
        // centred on it by starting 5 pixels to the left and above.
        const QPoint place = kOffices[i].marker + QPoint(0, kMapTop);
        auto* location = new QLabel(this);
        location->setObjectName(QStringLiteral("PicLocation_%1").arg(i));
        location->setPixmap(marker);
        location->setGeometry(place.x() - 5, place.y() - 5, 10, 10);
        PicLocation.insert(i, location);
        // The invisible region over the marker that selects the office.
        auto* region = new QLabel(this);
        region->setObjectName(QStringLiteral("Image1_%1").arg(i));
        region->setGeometry(place.x() - 6, place.y() - 6, 12, 12);
        // Without tracking, a move would reach the region only while a mouse button is held.
        region->setMouseTracking(true);
        region->installEventFilter(this);
        // The event filter reads this number back to learn which office the region stands for.
        region->setProperty("Index", i);
        Image1.insert(i, region);
    }

    const int stripTop = kMapTop + kMapHeight;
    // The strip comes before its captions and the globe label, which are its children.
    PanTitle.insert(1, Panel3D(this, QStringLiteral("PanTitle_1"), QString(), QRect(0, stripTop, kWidth, 34)));
    PanTitle.insert(5, Panel3D(PanTitle[1], QStringLiteral("PanTitle_5"), QStringLiteral("Service Offices"),
                               QRect(8, 5, 180, 24)));
    PanTitle.insert(2, Panel3D(PanTitle[1], QStringLiteral("PanTitle_2"), QStringLiteral("Office Address"),
                               QRect(196, 5, 270, 24)));
    PanTitle.insert(6, Panel3D(PanTitle[1], QStringLiteral("PanTitle_6"), QStringLiteral("Phone / Fax"),
                               QRect(474, 5, 150, 24)));
    for (int i : {2, 5, 6})
        PanTitle[i]->setAlignment(Qt::AlignCenter);
    ImgAniWorld = new QLabel(PanTitle[1]);
    ImgAniWorld->setObjectName(QStringLiteral("ImgAniWorld"));
    ImgAniWorld->setGeometry(kWidth - kGlobeSize - 14, 3, kGlobeSize, kGlobeSize);

    // The strip ends at 264 + 34 = 298, so the lower part begins at 306, 8 pixels beneath it.
    const int lowerTop = stripTop + 42;
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false);
    Combo1->setGeometry(8, lowerTop, 180, 24);

    // Details: 0 company, 1-2 address lines, 6 mail or fax, 7 web in the
    // address column; 3 phone, 4 toll-free line, 5 spare in the phone column.
    const QRect places[] = {{196, lowerTop, 270, 24},       {196, lowerTop + 28, 270, 24},
                            {196, lowerTop + 56, 270, 24},  {474, lowerTop, 198, 24},
                            {474, lowerTop + 28, 198, 24},  {474, lowerTop + 56, 198, 24},
                            {196, lowerTop + 84, 270, 24},  {196, lowerTop + 112, 270, 24}};
    for (int i = 0; i <= 7; ++i) {
        auto* detail = Panel3D(this, QStringLiteral("Support_%1").arg(i), QString(), places[i]);
        detail->setFrameShadow(QFrame::Sunken);
        detail->setIndent(4);
        Support.insert(i, detail);
    }

    CmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    CmdOk->setObjectName(QStringLiteral("CmdOk"));
    CmdOk->setGeometry(8, lowerTop + 112, 100, 26);
    connect(CmdOk, &QPushButton::clicked, this, &QDialog::accept);

    // The frames of the globe lie outside the visible area.
    for (int i = 0; i <= kGlobeFrames; ++i) {
        // These labels serve as a store of pictures: each tick copies one into the visible globe
        // label. Frame 13 is a full turn on from frame 0.
        auto* frame = new QLabel(this);
        frame->setObjectName(QStringLiteral("Imgworld_%1").arg(i));
        frame->setPixmap(GlobeFrame(i));
        frame->setGeometry(kWidth + 10, i * kGlobeSize, kGlobeSize, kGlobeSize);
        Imgworld.insert(i, frame);
    }

    TimWorldTimer = new QTimer(this);
    TimWorldTimer->setObjectName(QStringLiteral("TimWorldTimer"));
    connect(TimWorldTimer, &QTimer::timeout, this, &SupportForm::TimWorldTimer_Timer);
    
    // Loading.
    for (const Office& office : kOffices)
        Combo1->addItem(QString::fromLatin1(office.entry));
    // Row 4 comes back for the one office with a toll-free line; rows 1, 2 and 5 stay hidden,
    // though their texts are still cleared.
    for (int i : {1, 2, 4, 5})
        Support[i]->hide();
    // Selecting an entry raises the list's Click, which shows the office.
    ui::OnSelectionClick(Combo1, [this] { Combo1_Click(); });
    // Adding the first entry to an empty list already made entry 0 current, so going to 1 is a
    // real change. It comes after the detail labels are made and the click is connected, because
    // the click writes into those labels.
    Combo1->setCurrentIndex(1);
    // Thirteen frames at 250 ms make one turn in 3.25 seconds.
    TimWorldTimer->setInterval(250);
    TimWorldTimer->start();
}

SupportForm::~SupportForm()
{
    Unload();
}

void SupportForm::Combo1_Click()
{
    ShowSupportOffice();
}

void SupportForm::ShowSupportOffice()
{
    Support[7]->setText(kWebAddress);
    // Hidden before the search, so that the toll-free line does not stay on view when another
    // office follows the one that has it.
    Support[4]->hide();
    // Both sides are put in upper case, so the case of an entry does not matter. Text that matches
    // no row leaves the company, phone and mail labels as they were.
    const QString chosen = Combo1->currentText().toUpper();
    for (const Office& office : kOffices) {
        const QString entry = QString::fromLatin1(office.entry).toUpper();
        if (chosen != entry)
            continue;
        Support[0]->setText(QString::fromLatin1(office.company));
        Support[1]->clear();
        Support[2]->clear();
        Support[3]->setText(QString::fromLatin1(office.phone));
        Support[4]->clear();
        Support[5]->clear();
        Support[6]->setText(QString::fromLatin1(office.mailOrFax));
        if (entry == QLatin1String("UNITED STATES")) {
            Support[4]->show();
            Support[4]->setText(kTollFree);
        }
        return;
    }
}

void SupportForm::Image1_MouseMove(int index)
{
    // The region's number is also the list position. An index outside the list is ignored, since
    // setCurrentIndex would otherwise clear the selection.
    if (index < 0 || index >= Combo1->count())
        return;
    Combo1->setCurrentIndex(index);
}

void SupportForm::TimWorldTimer_Timer()
{
    // The wrap comes before the picture is used: after frame 12 the counter stands at 13, and the
    // next tick starts again from 0.
    if (frameCounter_ == kGlobeFrames)
        frameCounter_ = 0;
    ImgAniWorld->setPixmap(Imgworld[frameCounter_]->pixmap());
    // Kept apart from the counter, which is already one ahead once the tick is over.
    shownFrame_ = frameCounter_;
    ++frameCounter_;
}

void SupportForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    DrawWorldMap(painter, QRect(0, kMapTop, kWidth, kMapHeight));
}

bool SupportForm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter counts as well as a move, so the office is chosen as soon as the pointer arrives on
    // its region.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        const QVariant index = watched->property("Index");
        if (index.isValid())
            Image1_MouseMove(index.toInt());
    }
    return QDialog::eventFilter(watched, event);
}

void SupportForm::done(int result)
{
    // Both accepting and rejecting a QDialog pass through done(), so the globe stops whichever way
    // it is closed.
    Unload();
    QDialog::done(result);
}

// Runs from done() and again from the destructor; stopping a stopped timer changes nothing. The
// timer is a child of the dialog and still exists while the destructor's body runs.
void SupportForm::Unload()
{
    if (!TimWorldTimer)
        return;
    // An interval of 0 alone would make a running timer fire as often as the event loop allows, so
    // stop() has to follow.
    TimWorldTimer->setInterval(0);
    TimWorldTimer->stop();
}
