// Test support: a small figure of format 2, with a mesh, weights and places
// on a sprite of its own, for the tests of what a rig's limb brings.
#pragma once

#include "figure/figure.h"

// A strip of two bones along x, 0 to 4, 2 units wide: six outline points,
// the two at x = 2 bound to the first bone, and one vertex inside by the
// joint, at (2.25, 0.25); every vertex weighted to the second bone alone,
// and placed on the sprite by its x and y ((x / 4, (y + 1) / 2)), whose PNG
// is texture, when given.
FigureData own_strip_data(const char *texture = nullptr);
