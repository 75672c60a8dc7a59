/*
 * Drives a control known only by name at run time. Commands go out through CallByName, and the
 * control's signals come back as this class's own signals through Qt's meta-object system. The
 * constructor creates the control and links the events, so the other methods can count on the
 * object being there.
 */
#include "vantor/automation/frmSequencerControl.h"

#include "platform/automation/Automation.h"
#include "platform/ui/Twips.h"

#include <QMetaMethod>
#include <QWidget>
#include <algorithm>

using automation::CallByName;
using automation::CallType;

SequencerControl::SequencerControl(QWidget* host)
    : control_(automation::CreateObject(QStringLiteral("Sequencer.TestSequencer")))
{
    control_->setObjectName(QStringLiteral("TestSequencer1"));
    if (auto* widget = qobject_cast<QWidget*>(control_.get())) {
        // setParent hides a widget, so show() has to follow it.
        widget->setParent(host);
        widget->show();
    }
    ConnectEvent("EditTestFile", SIGNAL(EditTestFile(QString)));
    ConnectEvent("RunTestFile", SIGNAL(RunTestFile(QString)));
    ConnectEvent("StopTestRequest", SIGNAL(StopTestRequest()));
}

// The control goes with the last reference, before its host deletes its
// remaining children.
SequencerControl::~SequencerControl() = default;

// The control's event (the file name first; further arguments are not
// used) raises ours.
void SequencerControl::ConnectEvent(const char* event, const char* handler)
{
    // SIGNAL() puts a code digit before the signature, which handler + 1 skips:
    // "2RunTestFile(QString)" becomes "RunTestFile(QString)", the form indexOfSignal looks up.
    const QMetaObject* meta = control_->metaObject();
    const QMetaMethod relay =
        metaObject()->method(metaObject()->indexOfSignal(QMetaObject::normalizedSignature(handler + 1).constData()));
    // The first signal of that name whose arguments fit is linked. RunTestFile(QString,int) fits
    // too, since a receiver may take fewer arguments; when connect refuses one overload, the
    // search goes on to the next.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == event
            && QObject::connect(control_.get(), method, this, relay))
            return;
    }
}

void SequencerControl::NewSequence()
{
    CallByName(control_.get(), QStringLiteral("NewSequence"), CallType::Method);
}

void SequencerControl::OpenSequence(const QString& fileName)
{
    CallByName(control_.get(), QStringLiteral("OpenSequence"), CallType::Method, {fileName});
}

void SequencerControl::OpenSequence(const QString& fileName, bool add)
{
    // The flag travels as a second argument; the shorter overload leaves it out instead of sending
    // false.
    CallByName(control_.get(), QStringLiteral("OpenSequence"), CallType::Method, {fileName, add});
}

void SequencerControl::SaveSequence(const QString& fileName)
{
    CallByName(control_.get(), QStringLiteral("SaveSequence"), CallType::Method, {fileName});
}

void SequencerControl::ArrangeSequencer()
{
    CallByName(control_.get(), QStringLiteral("ArrangeSequencer"), CallType::Method);
}

bool SequencerControl::SequencerReportFlag()
{
    return CallByName(control_.get(), QStringLiteral("SequencerReportFlag"), CallType::Get).toBool();
}

void SequencerControl::Place(int leftTwips, int topTwips, int widthTwips, int heightTwips)
{
    // A small window gives negative sizes: 60 pixels high makes 60 * 15 - 1000 = -100 twips in the
    // window's ResizeHandler, taken as 0 here.
    widthTwips = std::max(0, widthTwips);
    heightTwips = std::max(0, heightTwips);
    if (auto* widget = qobject_cast<QWidget*>(control_.get())) {
        widget->setGeometry(TwipsRect(leftTwips, topTwips, widthTwips, heightTwips));
        return;
    }
    // A control that is no widget keeps its size as properties.
    if (automation::HasMember(control_.get(), QStringLiteral("Width")))
        CallByName(control_.get(), QStringLiteral("Width"), CallType::Let, {static_cast<float>(widthTwips)});
    // Asked for separately from Width, so a control with just one of the two still gets that one.
    if (automation::HasMember(control_.get(), QStringLiteral("Height")))
        CallByName(control_.get(), QStringLiteral("Height"), CallType::Let, {static_cast<float>(heightTwips)});
}
