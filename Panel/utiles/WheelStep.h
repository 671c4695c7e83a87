#pragma once
// The whole-number step that the slider and the gauge take for one wheel event of
// vertical delta deltaY (see WheelDelta): large deltas are damped (a fifth above 10,
// then halved above 5) and fine touchpad deltas of at most 0.11 are scaled up tenfold,
// so 12 gives 2, 30 gives 3, 0.1 gives 1 and 0.05 gives 0. Truncated towards zero.
int wheelStep(double deltaY);
