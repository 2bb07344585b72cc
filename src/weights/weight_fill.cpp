// weight_fill: the weight ramp's colours and the triangles drawn by the
// library's Gouraud filler.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "weights/weight_fill.h"

#include <math.h>   // floor
#include <stdio.h>  // snprintf

#include "mesh/mesh_fill.h"  // fill_pixel, draw_fill_triangles

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

// The ramp's three stops, 6-bit levels: deep blue, green, yellow.
static const RGB WEIGHT_STOPS[3] = {{4, 4, 36, 0}, {8, 40, 24, 0}, {63, 58, 4, 0}};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

int weights_shown = 0;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Each half of the ramp runs evenly between two stops.
void add_weight_colours(RGB *palette)
{
    for (int k = 0; k < COLOUR_WEIGHT_COUNT; k++) {
        int half = COLOUR_WEIGHT_COUNT / 2;
        const RGB &from = WEIGHT_STOPS[k < half ? 0 : 1], &to = WEIGHT_STOPS[k < half ? 1 : 2];
        int step = k < half ? k : k - half, steps = k < half ? half : COLOUR_WEIGHT_COUNT - 1 - half;
        auto mix = [&](unsigned char a, unsigned char b) { return (unsigned char)(a + (b - a) * step / steps); };
        palette[COLOUR_WEIGHT_FIRST + k] = {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), 0};
    }
}

// Rounded to the nearest of the ramp's entries.
int weight_colour(double weight)
{
    if (!(weight > 0))
        weight = 0;
    if (weight > 1)
        weight = 1;
    return COLOUR_WEIGHT_FIRST + (int)floor(weight * (COLOUR_WEIGHT_COUNT - 1) + 0.5);
}

void weight_scale_text(int bone, char text[WEIGHT_SCALE_SIZE])
{
    snprintf(text, WEIGHT_SCALE_SIZE, "bone %d weight: blue 0 to yellow 1", bone + 1);
}

// Each triangle by the library's polygon filler, its corners' colours from
// their weights.
void draw_weight_fill(BITMAP *area, const Mesh &mesh, const std::vector<PlanePoint> &placed,
                      const WeightTable &weights, int bone, const FigureView &view)
{
    // Each vertex's corner once, for the six or so triangles around it.
    std::vector<V3D_f> vertex_corners(mesh.vertices.size());
    std::vector<char> drawable(mesh.vertices.size());
    for (size_t v = 0; v < mesh.vertices.size(); v++) {
        vertex_corners[v] = {0, 0, 0, 0, 0, weight_colour(weights((Eigen::Index)v, bone))};
        drawable[v] = fill_pixel(placed[v], view, area, &vertex_corners[v].x, &vertex_corners[v].y);
    }
    draw_fill_triangles(area, mesh, vertex_corners, drawable, POLYTYPE_GCOL, nullptr, nullptr, false, false);
}
