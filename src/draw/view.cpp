// view: the mapping to pixels and the bone lines.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "draw/view.h"

#include <math.h>         // fabs, fmin, fmax, isfinite
#include <stdlib.h>       // llabs

#include "model/bones.h"  // first_bone, selected_bone

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double FIGURE_WIDTH_SHARE = 0.05263157894736842;  // 1/19
static const double ORIGIN_SHARE = 0.29411764705882354;        // 5/17

// Pixel coordinates within this bound are truncated as they are and the line
// walked exactly as the library walks it. Only a segment reaching beyond it,
// far past the int range, is first cut down to this square, in double
// precision; the cut end's truncation then shifts the line by under a pixel
// per 2^40 of its length.
static const double PIXEL_BOUND = 1099511627776.0;  // 2^40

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

// Smallest integer at or above n / d, for d > 0.
static __int128 ceil_div(__int128 n, __int128 d)
{
    return n >= 0 ? (n + d - 1) / d : -(-n / d);
}

// Draws the pixels of the library's line() from (x1, y1) to (x2, y2) that lie
// in the bitmap's clipping rectangle, walking only that part of the line.
//
// The library steps one pixel at a time along the axis of the larger extent
// (x when the two are equal), from end 1 to end 2; the other axis moves one
// pixel when its error term is non-negative. In closed form, step k of a run of
// length a with rise b has moved the other axis by floor((2bk + a) / (2a)),
// which also tells where the walk first and last meets the rectangle. With
// ends within 2^40 every product here fits in 128 bits.
static void draw_clipped_line(BITMAP *bitmap, long long x1, long long y1, long long x2, long long y2,
                              int colour)
{
    long long dx = x2 - x1, dy = y2 - y1;
    int along_x = llabs(dx) >= llabs(dy);
    // p: the axis stepped every pixel; q: the other one.
    long long p1 = along_x ? x1 : y1, q1 = along_x ? y1 : x1;
    long long dp = along_x ? dx : dy, dq = along_x ? dy : dx;
    long long p_lo = along_x ? bitmap->cl : bitmap->ct, p_hi = (along_x ? bitmap->cr : bitmap->cb) - 1;
    long long q_lo = along_x ? bitmap->ct : bitmap->cl, q_hi = (along_x ? bitmap->cb : bitmap->cr) - 1;
    int p_step = dp < 0 ? -1 : 1, q_step = dq < 0 ? -1 : 1;
    __int128 a = llabs(dp), b = llabs(dq);

    // Steps k (0..a) whose p lies in the rectangle.
    __int128 k_first = p_step > 0 ? p_lo - p1 : p1 - p_hi;
    __int128 k_last = p_step > 0 ? p_hi - p1 : p1 - p_lo;
    if (k_first < 0)
        k_first = 0;
    if (k_last > a)
        k_last = a;
    // Moves m of the other axis whose q lies in the rectangle; m runs 0..b.
    __int128 m_lo = q_step > 0 ? q_lo - q1 : q1 - q_hi;
    __int128 m_hi = q_step > 0 ? q_hi - q1 : q1 - q_lo;
    if (m_lo < 0)
        m_lo = 0;
    if (k_first > k_last || m_lo > m_hi)
        return;
    if (b > 0) {
        // m(k) >= m_lo from k >= (2a m_lo - a) / 2b; m(k) <= m_hi while k < (2a m_hi + a) / 2b.
        __int128 k_enter = ceil_div(2 * a * m_lo - a, 2 * b);
        __int128 k_leave = ceil_div(2 * a * m_hi + a, 2 * b) - 1;
        if (k_enter > k_first)
            k_first = k_enter;
        if (k_leave < k_last)
            k_last = k_leave;
        if (k_first > k_last)
            return;
    } else if (m_lo > 0) {
        return;
    }

    __int128 m = a > 0 ? (2 * b * k_first + a) / (2 * a) : 0;
    long long error = (long long)(2 * b * (k_first + 1) - a - 2 * a * m);  // the library's dd, sign-folded
    long long rise = (long long)(2 * b), fall = (long long)(2 * b - 2 * a);
    long long p = p1 + p_step * (long long)k_first, q = q1 + q_step * (long long)m;
    for (long long steps = (long long)(k_last - k_first); steps >= 0; steps--) {
        if (along_x)
            putpixel(bitmap, (int)p, (int)q, colour);
        else
            putpixel(bitmap, (int)q, (int)p, colour);
        if (error >= 0) {
            q += q_step;
            error += fall;
        } else {
            error += rise;
        }
        p += p_step;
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
    // Truncation toward zero, as (int) would do within the int range.
    draw_clipped_line(back_buffer, (long long)px1, (long long)py1, (long long)px2, (long long)py2, colour);
}

// Draws the chain.
void draw_bones(void)
{
    for (Bone *bone = first_bone; bone; bone = bone->link[1]) {
        int colour = bone == selected_bone ? COLOUR_GREEN : COLOUR_RED;
        draw_model_line(bone->x, bone->y, (double)bone->x + bone->dx, (double)bone->y + bone->dy, colour);
    }
}
