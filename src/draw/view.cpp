// view: the mapping to pixels and the bone lines.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "draw/view.h"

#include <math.h>                      // fabs, hypot, isfinite
#include <stdlib.h>                    // llabs
#include <allegro/internal/aintern.h>  // _drawing_mode, which putpixel follows

#include "model/bones.h"  // first_bone, selected_bone

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double FIGURE_WIDTH_SHARE = 0.05263157894736842;  // 1/19
static const double ORIGIN_SHARE = 0.29411764705882354;        // 5/17

// Pixel coordinates within this bound are truncated as they are and the line
// walked exactly as the library walks it. A segment with an end beyond it (far
// past the int range) is first cut to this distance on either side of the
// bitmap. The cut ends lie on the segment's own line, so only their
// truncation tilts it: by under a pixel over 2^40 pixels.
static const double PIXEL_BOUND = 1099511627776.0;  // 2^40

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

BITMAP *back_buffer = 0;
float view_scale = 0;
float view_x = 0;
float view_y = 0;
int show_bones = 0;
DrawnRows *drawn_rows = 0;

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

// Smallest integer at or above n / d, for d > 0.
static __int128 ceil_div(__int128 n, __int128 d)
{
    return n >= 0 ? (n + d - 1) / d : -(-n / d);
}

// One pixel of a line: straight into rows when the bitmap takes it there
// (rows not null), else through the library's putpixel.
static inline void set_line_pixel(BITMAP *bitmap, unsigned char **rows, int x, int y, int colour)
{
    if (rows)
        rows[y][x] = (unsigned char)colour;
    else
        putpixel(bitmap, x, y, colour);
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
static void draw_clipped_line(BITMAP *bitmap, long long x1, long long y1, long long x2, long long y2, int colour)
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
    if (b > 0 && (m_lo > 0 || m_hi < b)) {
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
        return;  // a level run (b = 0) along a row or column off the rectangle
    }

    __int128 m = k_first > 0 ? (2 * b * k_first + a) / (2 * a) : 0;
    long long error = (long long)(2 * b * (k_first + 1) - a - 2 * a * m);  // the library's dd, sign-folded
    long long rise = (long long)(2 * b), fall = (long long)(2 * b - 2 * a);
    long long p = p1 + p_step * (long long)k_first, q = q1 + q_step * (long long)m;
    long long steps = (long long)(k_last - k_first);
    // A linear 8-bit memory bitmap drawn in the solid mode takes its pixels
    // straight into its rows, as the library's own putpixel would set them.
    unsigned char **rows = is_memory_bitmap(bitmap) && bitmap_color_depth(bitmap) == 8 &&
                                   _drawing_mode == DRAW_MODE_SOLID
                               ? bitmap->line
                               : 0;
    DrawnRows *noted = drawn_rows;
    int x_ofs = bitmap->x_ofs, y_ofs = bitmap->y_ofs;
    if (along_x) {
        // Each row takes a run of pixels, noted once the walk leaves it.
        long long run_start = p;
        for (; steps >= 0; steps--) {
            int x = (int)p, y = (int)q;
            set_line_pixel(bitmap, rows, x, y, colour);
            if (error >= 0) {
                if (noted)
                    i_note_drawn(noted, y + y_ofs, (int)(p_step > 0 ? run_start : p) + x_ofs,
                                 (int)(p_step > 0 ? p : run_start) + x_ofs);
                run_start = p + p_step;
                q += q_step;
                error += fall;
            } else {
                error += rise;
            }
            p += p_step;
        }
        // The last row's run, unless the last step left it.
        long long run_end = p - p_step;
        if (noted && (p_step > 0 ? run_start <= run_end : run_start >= run_end))
            i_note_drawn(noted, (int)q + y_ofs, (int)(p_step > 0 ? run_start : run_end) + x_ofs,
                         (int)(p_step > 0 ? run_end : run_start) + x_ofs);
    } else {
        // One pixel a row.
        for (; steps >= 0; steps--) {
            int x = (int)q, y = (int)p;
            set_line_pixel(bitmap, rows, x, y, colour);
            if (noted)
                i_note_drawn(noted, y + y_ofs, x + x_ofs, x + x_ofs);
            if (error >= 0) {
                q += q_step;
                error += fall;
            } else {
                error += rise;
            }
            p += p_step;
        }
    }
}

// Cuts a segment with an end beyond PIXEL_BOUND to at most PIXEL_BOUND on
// either side of the point of its line nearest to the bitmap's centre. Returns
// 0 when none of it can reach the bitmap. The line is taken as its direction
// and its distance from the pixel origin, both well defined however far out
// the ends lie, so a segment from -1e300 to 1e300 still crosses the bitmap
// where it should.
static int cut_far_segment(const BITMAP *bitmap, double end[4])
{
    double dx = end[2] - end[0], dy = end[3] - end[1];
    double length = hypot(dx, dy);
    if (!(isfinite(end[0]) && isfinite(end[1]) && isfinite(length)) || length == 0)
        return 0;  // not a number, or a single point far off
    double ux = dx / length, uy = dy / length;
    double mx = 0.5 * (bitmap->cl + bitmap->cr), my = 0.5 * (bitmap->ct + bitmap->cb);
    double reach = (double)(bitmap->cr - bitmap->cl) + (bitmap->cb - bitmap->ct);  // beyond any pixel
    // The line's offset from the bitmap's centre along its normal (-uy, ux).
    double off = (mx * uy - my * ux) - (end[0] * uy - end[1] * ux);
    if (fabs(off) > reach)
        return 0;
    double cx = mx - off * uy, cy = my + off * ux;  // nearest point of the line
    double t1 = (end[0] - cx) * ux + (end[1] - cy) * uy, t2 = t1 + length;
    if (t1 > reach || t2 < -reach)
        return 0;
    if (t1 < -PIXEL_BOUND) {
        end[0] = cx - PIXEL_BOUND * ux;
        end[1] = cy - PIXEL_BOUND * uy;
    }
    if (t2 > PIXEL_BOUND) {
        end[2] = cx + PIXEL_BOUND * ux;
        end[3] = cy + PIXEL_BOUND * uy;
    }
    return 1;
}

// Draws one model segment, safe against any view values.
void draw_model_line(double x1, double y1, double x2, double y2, int colour)
{
    double end[4] = {view_x + view_scale * x1, view_y + view_scale * y1, view_x + view_scale * x2,
                     view_y + view_scale * y2};
    if (!(fabs(end[0]) <= PIXEL_BOUND && fabs(end[1]) <= PIXEL_BOUND && fabs(end[2]) <= PIXEL_BOUND &&
          fabs(end[3]) <= PIXEL_BOUND) &&
        !cut_far_segment(back_buffer, end))
        return;
    // Truncation toward zero, as (int) would do within the int range.
    draw_clipped_line(back_buffer, (long long)end[0], (long long)end[1], (long long)end[2], (long long)end[3],
                      colour);
}

// The walk of draw_model_line, from pixel ends.
void draw_pixel_line(BITMAP *bitmap, int x1, int y1, int x2, int y2, int colour)
{
    draw_clipped_line(bitmap, x1, y1, x2, y2, colour);
}

// A box cut to the bitmap's clipping rectangle, noted in its parent's
// coordinates.
void note_drawn_box(BITMAP *bitmap, int x, int y, int w, int h)
{
    if (!drawn_rows)
        return;
    int x0 = x > bitmap->cl ? x : bitmap->cl, x1 = x + w < bitmap->cr ? x + w : bitmap->cr;
    int y0 = y > bitmap->ct ? y : bitmap->ct, y1 = y + h < bitmap->cb ? y + h : bitmap->cb;
    for (int row = y0; row < y1; row++)
        i_note_drawn(drawn_rows, row + bitmap->y_ofs, x0 + bitmap->x_ofs, x1 - 1 + bitmap->x_ofs);
}

// Draws the chain.
void draw_bones(void)
{
    for (Bone *bone = first_bone; bone; bone = bone->link[1]) {
        int colour = bone == selected_bone ? COLOUR_GREEN : COLOUR_RED;
        draw_model_line(bone->x, bone->y, (double)bone->x + bone->dx, (double)bone->y + bone->dy, colour);
    }
}
