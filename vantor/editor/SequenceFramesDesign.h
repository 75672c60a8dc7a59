#pragma once

class Pulse1Form;
class QWidget;

// The sequence-frame area of the test editor: the frame VariationHolder
// with the drawing area Lines and the hidden templates SeqFrame_0,
// seqPanel_0 and SeqSpin_0. Made once, looked up by objectName first.
void AddSequenceFramesDesign(Pulse1Form* form);

// Lines is scaled 1000 by 1000: a frame's Left, Top, Width and Height
// properties are in that scale and its geometry follows them.
void PlaceInLinesScale(QWidget* frame);
