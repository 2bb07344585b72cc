// triangle_fill: the library's polygon rule for one triangle, in 16.16 fixed
// point, straight into an 8-bit bitmap's rows.
//
// Every step is the library's own arithmetic (its float-to-fixed rounding,
// its fixed multiply and divide with their limits, its wrap-around sums), so
// the pixels and their colours come out the same; the saving is in what it
// leaves out: the choice of a scanline filler, the scratch memory and the
// calls through pointers for every polygon and row. Sums that may run past
// the int range wrap, as the library's do, in unsigned arithmetic.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "mesh/triangle_fill.h"

#include <limits.h>                    // INT_MAX, INT_MIN: a box that has taken in nothing
#include <stdint.h>                    // int32_t, int64_t, uint32_t
#include <math.h>                      // copysign
#include <string.h>                    // memset
#include <algorithm>                   // std::min, std::max
#include <allegro/internal/aintern.h>  // _drawing_mode, which the library's flat rows follow

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

namespace {

typedef int32_t Fixed;  // 16.16, as the library's fixed
static_assert(sizeof(Fixed) == sizeof(FillEdge::x), "an edge keeps its values in the library's fixed point");

// An edge as a triangle's rows walk it: its set-up, read where it lies (a
// mesh's edges are set up for two triangles), the values it steps row by
// row, and the ring of the triangle's edges, in its corners' order.
struct Edge {
    const FillEdge *set;
    Fixed x, c, u, v;
    Edge *prev, *next;
};

// The texture as the library's affine filler reads it.
struct Texels {
    const unsigned char *first;  // row 0; row k lies k << shift further
    uint32_t umask, vmask;       // vmask already moved up by shift
    int vshift;                  // 16 - shift: from v's fixed point to the row's offset
    bool masked;                 // POLYTYPE_ATEX_MASK: texels of MASK_COLOR_8 are not drawn
};

}  // namespace

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The affine-textured types, plain and masked, which carry u and v.
static inline bool is_textured(int type)
{
    return type == POLYTYPE_ATEX || type == POLYTYPE_ATEX_MASK;
}

// Sum, difference and product with wrap-around, as the library's int sums
// behave.
static inline Fixed wrap_add(Fixed a, Fixed b)
{
    return (Fixed)((uint32_t)a + (uint32_t)b);
}

static inline Fixed wrap_sub(Fixed a, Fixed b)
{
    return (Fixed)((uint32_t)a - (uint32_t)b);
}

static inline Fixed wrap_mul(int a, Fixed b)
{
    return (Fixed)((uint32_t)a * (uint32_t)b);
}

// An int to fixed point.
static inline Fixed int_fixed(int x)
{
    return (Fixed)((uint32_t)x << 16);
}

// A double to fixed point: held to +-32767, rounded half away from zero.
static inline Fixed to_fixed(double x)
{
    if (x > 32767.0)
        return 0x7FFFFFFF;
    if (x < -32767.0)
        return -0x7FFFFFFF;
    return (Fixed)(x * 65536.0 + copysign(0.5, x));
}

// The largest int at or below a fixed-point number.
static inline int fixed_floor(Fixed x)
{
    return x >= 0 ? x >> 16 : ~((~x) >> 16);
}

// The smallest int at or above it, held to 32767.
static inline int fixed_ceil(Fixed x)
{
    if (x > 0x7FFF0000)
        return 0x7FFF;
    return fixed_floor(x + 0xFFFF);
}

// The product of two fixed-point numbers, held to the range.
static inline Fixed fixed_mul(Fixed x, Fixed y)
{
    int64_t product = (int64_t)x * y;
    if (product > 0x7FFFFFFF0000LL)
        return 0x7FFFFFFF;
    if (product < -0x7FFFFFFF0000LL)
        return (Fixed)0x80000000u;
    return (Fixed)(product >> 16);
}

// The quotient, through doubles; by 0 the range's end of x's sign.
static inline Fixed fixed_div(Fixed x, Fixed y)
{
    if (y == 0)
        return x < 0 ? -0x7FFFFFFF : 0x7FFFFFFF;
    // (x / 2^16) / (y / 2^16), the library's, is x / y: the scaling is exact.
    return to_fixed((double)x / (double)y);
}

// Sets up the edge between corners p and q (with their y in fixed point
// and their first rows at or below) and cuts it to the clipping rectangle's
// rows; false when it covers no row there.
static bool set_edge(FillEdge *edge, const V3D_f *p, const V3D_f *q, Fixed p_y, Fixed q_y, int p_row, int q_row,
                     int type, const BITMAP *bitmap)
{
    // Top first, picked rather than branched on: either way is as likely.
    bool turned = q->y < p->y;
    const V3D_f *v1 = turned ? q : p, *v2 = turned ? p : q;
    Fixed y1 = turned ? q_y : p_y;
    *edge = FillEdge{};  // the values the type does not carry stay 0
    edge->top = turned ? q_row : p_row;
    edge->bottom = (turned ? p_row : q_row) - 1;
    if (edge->bottom < edge->top)
        return false;

    float h1 = (float)(1.0 / (v2->y - v1->y));  // float, as the library keeps it
    Fixed step = wrap_sub(int_fixed(edge->top), y1);
    edge->dx = to_fixed((v2->x - v1->x) * h1);
    edge->x = wrap_add(to_fixed(v1->x), fixed_mul(step, edge->dx));
    if (type == POLYTYPE_GCOL) {
        edge->dc = fixed_div(int_fixed(v2->c - v1->c), to_fixed(v2->y - v1->y));
        edge->c = wrap_add(int_fixed(v1->c), fixed_mul(step, edge->dc));
    } else if (is_textured(type)) {
        edge->du = to_fixed((v2->u - v1->u) * h1);
        edge->dv = to_fixed((v2->v - v1->v) * h1);
        edge->u = wrap_add(to_fixed(v1->u), fixed_mul(step, edge->du));
        edge->v = wrap_add(to_fixed(v1->v), fixed_mul(step, edge->dv));
    }

    if (edge->top < bitmap->ct) {
        int gap = bitmap->ct - edge->top;
        edge->top = bitmap->ct;
        edge->x = wrap_add(edge->x, wrap_mul(gap, edge->dx));
        if (type == POLYTYPE_GCOL) {
            edge->c = wrap_add(edge->c, wrap_mul(gap, edge->dc));
        } else if (is_textured(type)) {
            edge->u = wrap_add(edge->u, wrap_mul(gap, edge->du));
            edge->v = wrap_add(edge->v, wrap_mul(gap, edge->dv));
        }
    }
    if (edge->bottom >= bitmap->cb)
        edge->bottom = bitmap->cb - 1;
    return edge->bottom >= edge->top;
}

// The pixels of one row from its first, w of them.
static inline void fill_gouraud_row(unsigned char *pixel, int w, Fixed c, Fixed dc)
{
    for (; w > 0; w--) {
        *pixel++ = (unsigned char)((uint32_t)c >> 16);
        c = wrap_add(c, dc);
    }
}

static inline void fill_texture_row(unsigned char *pixel, int w, Fixed u, Fixed du, Fixed v, Fixed dv,
                                    const Texels &texels)
{
    if (texels.masked) {
        for (; w > 0; w--, pixel++) {
            uint32_t offset = (((uint32_t)v >> texels.vshift) & texels.vmask) +
                              (((uint32_t)u >> 16) & texels.umask);
            if (texels.first[offset] != MASK_COLOR_8)
                *pixel = texels.first[offset];
            u = wrap_add(u, du);
            v = wrap_add(v, dv);
        }
        return;
    }
    for (; w > 0; w--) {
        uint32_t offset = (((uint32_t)v >> texels.vshift) & texels.vmask) + (((uint32_t)u >> 16) & texels.umask);
        *pixel++ = texels.first[offset];
        u = wrap_add(u, du);
        v = wrap_add(v, dv);
    }
}

// Grows the box (from x0 and y0 at INT_MAX, x1 and y1 at INT_MIN) to take
// in pixels x0..x1 - 1 of row y.
static inline void take_in_row(FillBox *box, int y, int x0, int x1)
{
    box->x0 = std::min(box->x0, x0);
    box->x1 = std::max(box->x1, x1);
    box->y0 = std::min(box->y0, y);
    box->y1 = y + 1;  // the rows come from the top
}

// Rows top..bottom between two edges, stepping both (the library's
// draw_polygon_segment): the left one is the one further left at the first
// row, or, level there, the one heading left faster.
static void fill_rows(BITMAP *bitmap, int type, const Texels &texels, int colour, int top, int bottom, Edge *e1,
                      Edge *e2, FillBox *drawn)
{
    bool turned = e2->x < e1->x || (e1->x == e2->x && e2->set->dx < e1->set->dx);
    Edge *left = turned ? e2 : e1, *right = turned ? e1 : e2;
    e1 = left;
    e2 = right;
    for (int y = top; y <= bottom; y++) {
        int x = fixed_ceil(e1->x);
        int w = fixed_ceil(e2->x) - x;
        if (type == POLYTYPE_FLAT) {
            // The library's run of a row, cut to the clipping rectangle.
            int x1 = x, x2 = x + w - 1;
            if (w > 0 && y >= bitmap->ct && y < bitmap->cb) {
                if (x1 < bitmap->cl)
                    x1 = bitmap->cl;
                if (x2 >= bitmap->cr)
                    x2 = bitmap->cr - 1;
                if (x1 <= x2) {
                    memset(bitmap->line[y] + x1, colour, (size_t)(x2 - x1) + 1);
                    take_in_row(drawn, y, x1, x2 + 1);
                }
            }
        } else {
            // The run cut to the clipping rectangle; its first value and step
            // worked out only where it has a pixel (about half the rows of a
            // fine mesh's triangles have none).
            int x0 = std::max(x, bitmap->cl), x1 = std::min(x + w, bitmap->cr);
            if (x0 < x1) {
                Fixed step = wrap_sub(int_fixed(x), e1->x);
                Fixed width = wrap_sub(e2->x, e1->x);
                if (width == 0)
                    width = -65536;  // as the library does: no division by 0, and w is 0 there
                int gap = x0 - x;    // columns left of the clipping rectangle
                take_in_row(drawn, y, x0, x1);
                if (type == POLYTYPE_GCOL) {
                    Fixed dc = fixed_div(wrap_sub(e2->c, e1->c), width);
                    Fixed c = wrap_add(wrap_add(e1->c, fixed_mul(step, dc)), wrap_mul(gap, dc));
                    fill_gouraud_row(bitmap->line[y] + x0, x1 - x0, c, dc);
                } else {
                    Fixed du = fixed_div(wrap_sub(e2->u, e1->u), width);
                    Fixed dv = fixed_div(wrap_sub(e2->v, e1->v), width);
                    Fixed u = wrap_add(wrap_add(e1->u, fixed_mul(step, du)), wrap_mul(gap, du));
                    Fixed v = wrap_add(wrap_add(e1->v, fixed_mul(step, dv)), wrap_mul(gap, dv));
                    fill_texture_row(bitmap->line[y] + x0, x1 - x0, u, du, v, dv, texels);
                }
            }
            if (type == POLYTYPE_GCOL) {
                e1->c = wrap_add(e1->c, e1->set->dc);
                e2->c = wrap_add(e2->c, e2->set->dc);
            } else {
                e1->u = wrap_add(e1->u, e1->set->du);
                e2->u = wrap_add(e2->u, e2->set->du);
                e1->v = wrap_add(e1->v, e1->set->dv);
                e2->v = wrap_add(e2->v, e2->set->dv);
            }
        }
        e1->x = wrap_add(e1->x, e1->set->dx);
        e2->x = wrap_add(e2->x, e2->set->dx);
    }
}

// An 8-bit memory bitmap with clipping, and a type and texture the rows
// above draw.
bool triangle_fill_takes(const BITMAP *bitmap, int type, const BITMAP *texture)
{
    if (!bitmap || !is_memory_bitmap(const_cast<BITMAP *>(bitmap)) ||
        bitmap_color_depth(const_cast<BITMAP *>(bitmap)) != 8 || !bitmap->clip)
        return false;
    if (type == POLYTYPE_FLAT)
        return _drawing_mode == DRAW_MODE_SOLID;
    if (type == POLYTYPE_GCOL)
        return true;
    if (!is_textured(type) || !texture || bitmap_color_depth(const_cast<BITMAP *>(texture)) != 8)
        return false;
    int w = texture->w, h = texture->h;
    return w > 0 && h > 0 && (w & (w - 1)) == 0 && (h & (h - 1)) == 0 &&
           texture->line[h - 1] - texture->line[0] == (ptrdiff_t)(h - 1) * w;
}

// An edge's walk from its first row.
static inline void start_walk(Edge *walk, const FillEdge *set)
{
    walk->set = set;
    walk->x = set->x;
    walk->c = set->c;
    walk->u = set->u;
    walk->v = set->v;
}

// The edges that hold rows (of the three in the library's order, the
// closing one first), edges[0 .. count - 1], ringed; then the rows from the
// top, each between the ring's two edges that hold it (the library's
// do_polygon3d).
static FillBox fill_edges(BITMAP *bitmap, int type, const BITMAP *texture, int colour, Edge edges[3], int count)
{
    FillBox drawn = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    Edge *start = nullptr, *last = nullptr;
    int top = 0, bottom = 0;
    for (int k = 0; k < count; k++) {
        Edge *edge = &edges[k];
        if (!start || edge->set->top < top) {
            top = edge->set->top;
            start = edge;
        }
        if (!last || edge->set->bottom > bottom)
            bottom = edge->set->bottom;
        edge->prev = last;
        if (last)
            last->next = edge;
        last = edge;
    }
    if (count <= 0)
        return FillBox{0, 0, 0, 0};
    edges[0].prev = last;
    last->next = &edges[0];

    Texels texels = {nullptr, 0, 0, 0, false};
    if (is_textured(type)) {
        int shift = __builtin_ctz((unsigned)texture->w);  // w is a power of two
        texels = {texture->line[0], (uint32_t)(texture->w - 1), (uint32_t)(texture->h - 1) << shift, 16 - shift,
                  type == POLYTYPE_ATEX_MASK};
    }

    Edge *left = start;
    if (left->prev != left->next && left->prev->set->top == top)
        left = left->prev;
    Edge *right = left->next;
    for (int row = top;;) {
        int last_row = right->set->bottom <= left->set->bottom ? right->set->bottom : left->set->bottom;
        fill_rows(bitmap, type, texels, colour, row, last_row, left, right, &drawn);
        if (last_row >= bottom)
            break;
        if (last_row >= left->set->bottom)
            left = left->prev;
        if (last_row >= right->set->bottom)
            right = right->next;
        row = last_row + 1;
    }
    return drawn.x0 < drawn.x1 ? drawn : FillBox{0, 0, 0, 0};
}

// Each corner's first row, then the three edges, each from the corner
// before.
FillBox fill_triangle(BITMAP *bitmap, int type, const BITMAP *texture, const V3D_f &a, const V3D_f &b,
                      const V3D_f &c)
{
    const V3D_f *corners[3] = {&a, &b, &c};
    Fixed fixed_y[3];
    int rows[3];
    for (int k = 0; k < 3; k++) {
        fixed_y[k] = to_fixed(corners[k]->y);
        rows[k] = fixed_ceil(fixed_y[k]);
    }
    // No row between the corners' first rows, or none in the clipping
    // rectangle: every edge would be left out.
    int first = std::min({rows[0], rows[1], rows[2]}), end = std::max({rows[0], rows[1], rows[2]});
    if (first == end || end <= bitmap->ct || first >= bitmap->cb)
        return FillBox{0, 0, 0, 0};
    FillEdge set[3];
    Edge edges[3];
    int count = 0;
    for (int k = 0; k < 3; k++) {
        int i = (k + 2) % 3;
        bool holds_rows = set_edge(&set[count], corners[i], corners[k], fixed_y[i], fixed_y[k], rows[i], rows[k],
                                   type, bitmap);
        start_walk(&edges[count], &set[count]);
        count += holds_rows;
    }
    return fill_edges(bitmap, type, texture, a.c, edges, count);
}

// Each drawable corner's y in fixed point and first row, then each edge
// between two of them.
void set_up_mesh_edges(MeshFillEdges *scratch, const BITMAP *bitmap, int type, const Mesh &mesh,
                       const std::vector<V3D_f> &corners, const std::vector<char> &drawable)
{
    size_t vertices = corners.size(), edges = mesh.edges.size();
    scratch->fixed_y.resize(vertices);
    scratch->rows.resize(vertices);
    for (size_t v = 0; v < vertices; v++)
        if (drawable[v]) {
            scratch->fixed_y[v] = to_fixed(corners[v].y);
            scratch->rows[v] = fixed_ceil(scratch->fixed_y[v]);
        }
    scratch->edges.resize(edges);
    scratch->holds_rows.resize(edges);
    for (size_t e = 0; e < edges; e++) {
        int p = mesh.edges[e][0], q = mesh.edges[e][1];
        scratch->holds_rows[e] = drawable[p] && drawable[q] &&
                                 set_edge(&scratch->edges[e], &corners[p], &corners[q], scratch->fixed_y[p],
                                          scratch->fixed_y[q], scratch->rows[p], scratch->rows[q], type, bitmap);
    }
}

// The triangle's edges as set up, those that hold rows kept without a
// branch on which; then its rows.
FillBox fill_mesh_triangle(BITMAP *bitmap, int type, const BITMAP *texture, const Mesh &mesh, size_t triangle,
                           int colour, const MeshFillEdges &scratch)
{
    Edge edges[3];
    int count = 0;
    for (int k = 0; k < 3; k++) {
        int e = mesh.triangle_edges[triangle][k];
        start_walk(&edges[count], &scratch.edges[e]);
        count += scratch.holds_rows[e];
    }
    return fill_edges(bitmap, type, texture, colour, edges, count);
}
