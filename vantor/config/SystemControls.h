#pragma once

#include <QString>

class Pulse1Form;
class QAction;
class QLabel;
class QMenu;
class QWidget;

// The main window's controls of the system configuration: File/New with the
// menu array mnuNewPulse (element 1 from the design), the system-type panel
// PanSetupConfig with its title, and the system picture pnlSystemHolder
// with imgSlot_0 to _5, imgBox1 to 3, imgCDNHolder and imgCoupler. Placed
// once, at the window's construction.
void BuildSystemControls(Pulse1Form* form);

// File/New and its elements (nullptr for an element that does not exist).
QMenu* NewMenu(QWidget* form);
QAction* NewPulseElement(QWidget* form, int index);
// Creates element `index` (not 1) when it does not exist; removes one
// (element 1 stays: it is part of the design).
QAction* LoadNewPulseElement(QWidget* form, int index);
void UnloadNewPulseElement(QWidget* form, int index);
// The indexes of the existing elements, in order.
QList<int> NewPulseElements(QWidget* form);

// The system-type panel of the main-information view.
QLabel* SetupConfigPanel(QWidget* form);

// An image control of the system picture: a bordered label that stretches
// its picture (or keeps it at its size), remembers the picture's number in
// the "Picture" property and its tag in "Tag".
QLabel* MakePictureImage(QWidget* parent, const QString& name, int leftTwips, int topTwips, int widthTwips,
                         int heightTwips, bool stretched, bool bordered);
// Shows picture `number` on an image (0: an empty picture).
void SetImagePicture(QLabel* image, int number);
int ImagePicture(const QLabel* image);
// Moves an image control, in twips.
void SetLeftTwips(QWidget* widget, int twips);
void SetTopTwips(QWidget* widget, int twips);
int LeftTwips(const QWidget* widget);
int TopTwips(const QWidget* widget);
