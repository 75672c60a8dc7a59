#pragma once

class QWidget;

// The flood bar of a sequence frame (seqPanel_n): a sunken panel filled
// from the left to its flood percentage, with the percentage written in the
// middle.

// 0 to 100; other values are brought into that range.
void SetFloodPercent(QWidget* panel, int percent);
int FloodPercent(const QWidget* panel);

// Places the bar in the right part of its frame, beside the centred caption
// and before the spin button, for the frame's width of the moment.
void PlaceFloodBar(QWidget* panel);

// Makes the panel draw its flood.
void ShowFloodOn(QWidget* panel);
