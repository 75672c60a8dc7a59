#pragma once

#include <QLabel>
#include <functional>

class QMimeData;

// One sequence frame of the main window (SeqFrame_n): a 3D panel that shows
// a variation's current value. A frame in automatic drag mode ("DragMode" 1)
// starts a drag when the mouse moves with the button held; a frame dropped
// on raises the drop handler with its own index and the dragged frame.
class SequenceFrame : public QLabel {
    Q_OBJECT

public:
    explicit SequenceFrame(QWidget* parent = nullptr);

    int Index() const;
    int DragMode() const { return property("DragMode").toInt(); }
    void SetDragMode(int mode) { setProperty("DragMode", mode); }

    // Places the flood bar and the spin button inside the frame: the spin
    // button at the right edge, the bar between the end of the caption and
    // the spin button, so neither covers the caption. Runs on every resize;
    // whoever changes the caption calls it too.
    void ArrangeParts();

    // The drop handler of every frame (the main window's DragDrop handler).
    static std::function<void(int target, QWidget* source)>& DropHandler();
    // The data a drag of this frame carries.
    QMimeData* DragData() const;
    static constexpr const char* kMimeType = "application/x-vantor-seqframe";

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPoint pressPosition_;
    bool pressed_ = false;
};
