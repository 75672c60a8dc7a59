#pragma once

class QWidget;

// The sequence frames: one frame SeqFrame_i (with its value bar seqPanel_i
// and spin button SeqSpin_i) per variation of CurrentTest, in the picture
// box Lines, whose scale is 1000 by 1000. A frame's place in that scale is
// its "Top" property.

// The number of frames the last LoadSequenceFrames loaded; 0 at start.
extern int LoadedSequenceFrames;

// One frame per variation; frames are unloaded and made again only when
// their number changes. Then ArrangeSequenceFrames.
void LoadSequenceFrames();

// Equal gaps from the top: the last variation's frame first, variation 1's
// at the bottom; each frame styled steppable or fixed.
void ArrangeSequenceFrames();

// Steppable: black with green text, value bar and spin button shown, can be
// dragged. Fixed: grey, no bar, no spin button, cannot be dragged. Nothing
// changes while a test runs.
void SetSequenceFrameStyle(int index, bool steppable);

// A drop of frame `source` on frame `target`: the two variations exchange
// places in the test when both are steppable and target accepts drags.
void SwapSequenceSteps(int target, QWidget* source);
