// view: the mapping to pixels and the bone lines.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "draw/view.h"

#include <math.h>         // fabs, fmin, fmax, isfinite

#include "model/bones.h"  // first_bone, selected_bone

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double FIGURE_WIDTH_SHARE = 0.05263157894736842;  // 1/19
static const double ORIGIN_SHARE = 0.29411764705882354;        // 5/17

// Pixel coordinates within this bound go to the library as they are. It keeps
// the library's integer clipping arithmetic from overflowing; anything
// beyond it is first cut down to this square, in double precision.
static const double PIXEL_BOUND = 16384.0;

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

BITMAP *back_buffer = 0;
float view_scale = 0;
float view_x = 0;
float view_y = 0;
int show_bones = 0;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Start values of the view for the mode in force.
void init_view(void)
{
    view_scale = (float)(SCREEN_W * FIGURE_WIDTH_SHARE);
    view_x = (float)(SCREEN_W * ORIGIN_SHARE);
    view_y = (float)(SCREEN_H * ORIGIN_SHARE);
}

// One end of a segment being clipped: where it now lies along the segment and,
// once a bound has moved it, which axis (0 x, 1 y; -1 none yet) and bound.
struct ClipEnd {
    double s;
    int axis;
    double bound;
};

// Cuts p + s * d, s in [0, 1], to the part inside [-PIXEL_BOUND, PIXEL_BOUND]
// along one axis (Liang-Barsky). Returns 0 when nothing is left.
static int clip_axis(int axis, double p, double d, ClipEnd *in, ClipEnd *out)
{
    if (d == 0)
        return -PIXEL_BOUND <= p && p <= PIXEL_BOUND;
    double a = (-PIXEL_BOUND - p) / d, b = (PIXEL_BOUND - p) / d;
    double bound_a = -PIXEL_BOUND, bound_b = PIXEL_BOUND;
    if (a > b) {
        double swap = a;
        a = b;
        b = swap;
        bound_a = PIXEL_BOUND;
        bound_b = -PIXEL_BOUND;
    }
    if (a > in->s) {
        in->s = a;
        in->axis = axis;
        in->bound = bound_a;
    }
    if (b < out->s) {
        out->s = b;
        out->axis = axis;
        out->bound = bound_b;
    }
    return in->s <= out->s;
}

// The pixel of a clipped end. On the axis whose bound moved it, the end is
// that bound exactly: with ends near 1e30, p + s * d there is off by far more
// than the whole bound, and a row across the screen would shrink to a dot.
static void place_clipped_end(const ClipEnd *end, const double p[2], const double d[2], double pixel[2])
{
    for (int k = 0; k < 2; k++) {
        double v = end->axis == k ? end->bound : p[k] + end->s * d[k];
        pixel[k] = fmax(-PIXEL_BOUND, fmin(PIXEL_BOUND, v));
    }
}

// Draws one model segment, safe against any view values.
void draw_model_line(double x1, double y1, double x2, double y2, int colour)
{
    double px1 = view_x + view_scale * x1, py1 = view_y + view_scale * y1;
    double px2 = view_x + view_scale * x2, py2 = view_y + view_scale * y2;
    if (!(fabs(px1) <= PIXEL_BOUND && fabs(py1) <= PIXEL_BOUND &&
          fabs(px2) <= PIXEL_BOUND && fabs(py2) <= PIXEL_BOUND)) {
        // Far off the bitmap, or not a number at all: keep only the part of
        // the segment that lies within the bound.
        const double p[2] = {px1, py1}, d[2] = {px2 - px1, py2 - py1};
        if (!(isfinite(p[0]) && isfinite(p[1]) && isfinite(d[0]) && isfinite(d[1])))
            return;
        ClipEnd in = {0, -1, 0}, out = {1, -1, 0};
        if (!clip_axis(0, p[0], d[0], &in, &out) || !clip_axis(1, p[1], d[1], &in, &out))
            return;
        double pixel1[2], pixel2[2];
        place_clipped_end(&in, p, d, pixel1);
        place_clipped_end(&out, p, d, pixel2);
        px1 = pixel1[0];
        py1 = pixel1[1];
        px2 = pixel2[0];
        py2 = pixel2[1];
    }
    line(back_buffer, (int)px1, (int)py1, (int)px2, (int)py2, colour);
}

// Draws the chain.
void draw_bones(void)
{
    for (Bone *bone = first_bone; bone; bone = bone->link[1]) {
        int colour = bone == selected_bone ? COLOUR_GREEN : COLOUR_RED;
        draw_model_line(bone->x, bone->y, (double)bone->x + bone->dx, (double)bone->y + bone->dy, colour);
    }
}
