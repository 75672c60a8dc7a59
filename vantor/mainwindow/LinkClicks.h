#pragma once

class Pulse1Form;

// The instrument-link and EUT-power controls of the main window.

// Connects the link menu entries, the link panels of the status bar and the
// EUT pictures; called once by the window's constructor.
void BuildLinkControls(Pulse1Form* form);

void ShowEUTPowerStatus();
