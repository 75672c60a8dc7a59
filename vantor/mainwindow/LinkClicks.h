#pragma once

#include <QString>

class Pulse1Form;

// The instrument-link and EUT-power controls of the main window.

// Connects the link menu entries, the link panels of the status bar and the
// EUT pictures; called once by the window's constructor.
void BuildLinkControls(Pulse1Form* form);

void ShowEUTPowerStatus();

// The handlers, as the menu, the status bar and the pictures raise them.
// Item 1 is the AC source link, 2 the AC switch link.
void mnuCCommopenclose_Click(int index);
// The panel with that key was clicked.
void sbStatusBar_PanelClick(const QString& key);
// Picture 0 (supply off) switches the supply on, picture 1 off.
void imgEutStatus_Click(int index);
