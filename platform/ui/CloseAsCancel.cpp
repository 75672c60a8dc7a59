/*
 * Turns a window's Escape key and close event into calls of the cancel handler, through an event
 * filter that is a child of the window and so lives as long as it does. A dynamic property marks a
 * close the program makes, which the filter lets through.
 */
#include "platform/ui/CloseAsCancel.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ui {
namespace {

const char* const kClosingByProgram = "_closingByProgram";

class CancelOnClose : public QObject {
public:
    CancelOnClose(QWidget* window, std::function<void()> cancel, EscapeKey escape)
        : QObject(window), cancel_(std::move(cancel)), escape_(escape)
    {
        setObjectName(QStringLiteral("CloseAsCancel"));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
                return false;
            // Escape is consumed even when ignored; otherwise QDialog's own key handling would
            // reject the dialog.
            if (escape_ == EscapeKey::Cancels)
                Cancel();
            return true;
        }
        case QEvent::Close:
            // A close the handler makes while it runs passes here too, instead of being ignored
            // and cancelled again.
            if (window->property(kClosingByProgram).toBool() || running_)
                return false;
            // The handler closes the window itself when it lets it go.
            event->ignore();
            Cancel();
            return true;
        default:
            return false;
        }
    }

private:
    void Cancel()
    {
        if (running_)
            return;
        // The handler may delete the window and this filter with it, so running_ is reset only if
        // the filter survived.
        QPointer<CancelOnClose> alive(this);
        running_ = true;
        cancel_();
        if (alive)
            running_ = false;
    }

    std::function<void()> cancel_;
    EscapeKey escape_;
    bool running_ = false;
};

} // namespace

void CloseAsCancel(QWidget* window, std::function<void()> cancel, EscapeKey escape)
{
    if (window && cancel)
        new CancelOnClose(window, std::move(cancel), escape);
}

void CloseByProgram(QWidget* window)
{
    if (!window)
        return;
    QPointer<QWidget> alive(window);
    window->setProperty(kClosingByProgram, true);
    window->close();
    // An invalid QVariant removes the property, so if the window stays or is shown again, its next
    // close counts as a Cancel.
    if (alive)
        window->setProperty(kClosingByProgram, QVariant());
}

} // namespace ui
