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

// Cuts p + s * d, s in [0, 1], to the part inside [-PIXEL_BOUND, PIXEL_BOUND]
// along one axis (Liang-Barsky). Returns 0 when nothing is left.
static int clip_axis(double p, double d, double *s_in, double *s_out)
{
    double limits[2] = {-PIXEL_BOUND - p, PIXEL_BOUND - p};
    if (d == 0)
        return limits[0] <= 0 && 0 <= limits[1];
    double a = limits[0] / d, b = limits[1] / d;
    if (a > b) {
        double swap = a;
        a = b;
        b = swap;
    }
    if (a > *s_in)
        *s_in = a;
    if (b < *s_out)
        *s_out = b;
    return *s_in <= *s_out;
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
        double s_in = 0, s_out = 1;
        double dx = px2 - px1, dy = py2 - py1;
        if (!(isfinite(px1) && isfinite(py1) && isfinite(dx) && isfinite(dy)))
            return;
        if (!clip_axis(px1, dx, &s_in, &s_out) || !clip_axis(py1, dy, &s_in, &s_out))
            return;
        double cx1 = px1 + s_in * dx, cy1 = py1 + s_in * dy;
        double cx2 = px1 + s_out * dx, cy2 = py1 + s_out * dy;
        px1 = fmax(-PIXEL_BOUND, fmin(PIXEL_BOUND, cx1));
        py1 = fmax(-PIXEL_BOUND, fmin(PIXEL_BOUND, cy1));
        px2 = fmax(-PIXEL_BOUND, fmin(PIXEL_BOUND, cx2));
        py2 = fmax(-PIXEL_BOUND, fmin(PIXEL_BOUND, cy2));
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
