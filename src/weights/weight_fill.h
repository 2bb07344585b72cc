// weight_fill: one bone's weights drawn on the placed mesh, as a colour ramp
// from deep blue (0) through green to yellow (1), under the demo's bones,
// ribs and outline.
//
// Each vertex takes the ramp's entry for its weight and the library's
// Gouraud filler (polygon3d_f, POLYTYPE_GCOL) runs the palette index evenly
// across each triangle; the ramp's entries lie side by side in the palette,
// so the colour runs evenly too. They are entries the demo never draws with
// and the mesh's fills do not use.
#ifndef WEIGHT_FILL_H
#define WEIGHT_FILL_H

#include <allegro.h>  // BITMAP, RGB
#include <vector>     // std::vector

#include "geometry/measures.h"     // PlanePoint
#include "geometry/figure_view.h"  // FigureView
#include "mesh/mesh.h"             // Mesh
#include "weights/heat.h"          // WeightTable

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    COLOUR_WEIGHT_FIRST = 64,  // deep blue: weight 0
    COLOUR_WEIGHT_COUNT = 64,  // to COLOUR_WEIGHT_FIRST + 63, yellow: weight 1
    WEIGHT_SCALE_SIZE =
        96,  // weight_scale_text fills a label line: CELL_LABEL_SIZE, held equal where labels are made
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// While set, every placement's figure is drawn over its method's weights of
// the selected bone instead of the mesh's fill, and its label's last line
// is the ramp's key (weight_scale_text); 0 at start. The viewer's H.
extern int weights_shown;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void add_weight_colours(RGB *palette);
// Sets the ramp's entries of a 256-entry palette (6-bit levels); leaves
// every other entry as it is.

int weight_colour(double weight);
// The ramp's entry for a weight: 0 and below the first, 1 and above the
// last, rounded between.

void weight_scale_text(int bone, char text[WEIGHT_SCALE_SIZE]);
// The ramp's key for a label, naming the bone as the keys number it (from
// 1): "bone 2 weight: blue 0 to yellow 1".

void draw_weight_fill(BITMAP *area, const Mesh &mesh, const std::vector<PlanePoint> &placed,
                      const WeightTable &weights, int bone, const FigureView &view);
// Draws every triangle of the mesh, its vertices at placed, into area (an
// 8-bit bitmap) through the view, shaded by the weights' column for bone. A
// triangle with a corner too far out (fill_pixel) is left out; each is
// drawn by draw_fill_triangles.

#endif
