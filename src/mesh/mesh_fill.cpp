// mesh_fill: the fills' colours and the triangles drawn as the library's
// polygon filler draws them.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "mesh/mesh_fill.h"

#include <math.h>     // floor, ceil
#include <algorithm>  // std::min, std::max
#include <cmath>      // std::isfinite, which the web build's <math.h> leaves out of std

#include "draw/view.h"           // note_drawn_box, draw_pixel_line
#include "mesh/triangle_fill.h"  // fill_triangle

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

const char *const fill_names[FILL_COUNT] = {"none", "distortion", "checker", "sprite"};

static const RGB CHECKER_LIGHT_RGB = {63, 58, 44, 0};  // pale sand
static const RGB CHECKER_DARK_RGB = {42, 50, 60, 0};   // pale steel blue

// Beyond this many pixels from the area a corner is left out: the library's
// polygon filler turns every corner into 16.16 fixed point, which holds
// pixels to 2^15, and the areas drawn into are narrower than 2^14.
static const double FILL_PIXEL_REACH = 16384.0;  // 2^14

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

MeshFill mesh_fill = FILL_NONE;
const Sprite *fill_sprite = nullptr;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The ramp's levels run evenly from white to red.
void add_fill_colours(RGB *palette)
{
    for (int k = 0; k < COLOUR_RAMP_COUNT; k++) {
        unsigned char level = (unsigned char)(63 - k * 63 / (COLOUR_RAMP_COUNT - 1));
        palette[COLOUR_RAMP_FIRST + k] = {63, level, level, 0};
    }
    palette[COLOUR_CHECKER_LIGHT] = CHECKER_LIGHT_RGB;
    palette[COLOUR_CHECKER_DARK] = CHECKER_DARK_RGB;
}

// The sprite's colours, one entry each.
void add_sprite_colours(RGB *palette, const Sprite &sprite)
{
    for (size_t k = 0; k < sprite.colours.size() && k < (size_t)COLOUR_SPRITE_COUNT; k++)
        palette[COLOUR_SPRITE_FIRST + k] = sprite.colours[k];
}

// Black when flipped, else the energy's place on the ramp.
int distortion_colour(const TriangleStrain &strain)
{
    if (!(strain.det > 0))
        return COLOUR_FLIPPED;
    double share = strain.energy / DISTORTION_SCALE;
    if (!(share < 1))
        share = 1;  // and an energy that is not a number
    if (share < 0)
        share = 0;  // a rigid triangle's rounding
    return COLOUR_RAMP_FIRST + (int)floor(share * (COLOUR_RAMP_COUNT - 1) + 0.5);
}

// A 2x2 board of CHECKER_TEXELS squares.
void paint_checker_texture(BITMAP *texture)
{
    for (int y = 0; y < CHECKER_TEXTURE_SIZE; y++)
        for (int x = 0; x < CHECKER_TEXTURE_SIZE; x++) {
            bool light = (x / CHECKER_TEXELS + y / CHECKER_TEXELS) % 2 == 0;
            texture->line[y][x] = light ? COLOUR_CHECKER_LIGHT : COLOUR_CHECKER_DARK;
        }
}

// Through the view, held to the reach the filler's edges can take.
bool fill_pixel(const PlanePoint &placed, const FigureView &view, const BITMAP *area, float *x, float *y)
{
    double px = view.x + (double)view.scale * placed.x(), py = view.y + (double)view.scale * placed.y();
    if (!(std::isfinite(px) && std::isfinite(py)) || px < -FILL_PIXEL_REACH || py < -FILL_PIXEL_REACH ||
        px > area->w + FILL_PIXEL_REACH || py > area->h + FILL_PIXEL_REACH)
        return false;
    *x = (float)px;
    *y = (float)py;
    return true;
}

// One corner of a triangle through the view, its texture place from the
// bind pose; false when its pixel is too far out to draw.
static bool fill_corner(const PlanePoint &bind, const PlanePoint &placed, const FigureView &view,
                        const BITMAP *area, V3D_f *corner)
{
    float x, y;
    if (!fill_pixel(placed, view, area, &x, &y))
        return false;
    double texels = CHECKER_TEXELS / CHECKER_SQUARE;
    *corner = {x, y, 0, (float)(bind.x() * texels), (float)(bind.y() * texels), 0};
    return true;
}

// Notes the box around a triangle's corners, which holds every pixel a
// filler draws for it and the edges drawn over a flipped one.
static void note_corner_box(BITMAP *area, const V3D_f triangle[3])
{
    float x0 = std::min({triangle[0].x, triangle[1].x, triangle[2].x});
    float x1 = std::max({triangle[0].x, triangle[1].x, triangle[2].x});
    float y0 = std::min({triangle[0].y, triangle[1].y, triangle[2].y});
    float y1 = std::max({triangle[0].y, triangle[1].y, triangle[2].y});
    int left = (int)floor(x0), top = (int)floor(y0);
    note_drawn_box(area, left, top, (int)ceil(x1) - left + 1, (int)ceil(y1) - top + 1);
}

// One triangle by the library's filler, and its box noted: the filler's
// pixels lie in the box around its corners, which the next frame clears and
// the copy to the screen compares.
static void draw_library_triangle(BITMAP *area, int type, BITMAP *texture, V3D_f triangle[3])
{
    V3D_f *ring[3] = {&triangle[0], &triangle[1], &triangle[2]};
    polygon3d_f(area, type, texture, 3, ring);
    note_corner_box(area, triangle);
}

// A corner's nearest pixel: the filler covers the pixels whose centres
// (whole coordinates) lie inside.
static int corner_pixel(float at)
{
    return (int)floor(at + 0.5);
}

// The unflipped triangles or the flipped ones, and then the flipped ones'
// edges, which lie in their boxes.
void draw_fill_triangles(BITMAP *area, const Mesh &mesh, const std::vector<V3D_f> &corners,
                         const std::vector<char> &drawable, int type, BITMAP *texture,
                         const std::vector<TriangleStrain> *strains, bool distortion_colours, bool flipped)
{
    bool own_filler = triangle_fill_takes(area, type, texture);
    // Each edge set up once for the two triangles beside it, where the mesh
    // names its edges, for all of them (the few flipped ones alone are
    // drawn each on its own); kept from call to call, as it only grows.
    static thread_local MeshFillEdges scratch;
    bool shared_edges = own_filler && !flipped && mesh.triangle_edges.size() == mesh.triangles.size() &&
                        (type == POLYTYPE_FLAT || !distortion_colours);
    if (shared_edges)
        set_up_mesh_edges(&scratch, area, type, mesh, corners, drawable);
    for (size_t k = 0; k < mesh.triangles.size(); k++) {
        const std::array<int, 3> &t = mesh.triangles[k];
        if (!(drawable[t[0]] && drawable[t[1]] && drawable[t[2]]))
            continue;
        if (strains && !((*strains)[k].det > 0) != flipped)
            continue;
        int colour = distortion_colours ? distortion_colour((*strains)[k]) : corners[t[0]].c;
        if (!own_filler) {
            V3D_f triangle[3] = {corners[t[0]], corners[t[1]], corners[t[2]]};
            triangle[0].c = colour;
            draw_library_triangle(area, type, texture, triangle);
            continue;
        }
        FillBox box;
        if (shared_edges) {
            box = fill_mesh_triangle(area, type, texture, mesh, k, colour, scratch);
        } else {
            V3D_f first = corners[t[0]];
            first.c = colour;
            box = fill_triangle(area, type, texture, first, corners[t[1]], corners[t[2]]);
        }
        // Its own pixels; a flipped one's edges, drawn below, reach its corners.
        if (flipped) {
            const V3D_f triangle[3] = {corners[t[0]], corners[t[1]], corners[t[2]]};
            note_corner_box(area, triangle);
        } else if (box.x0 < box.x1) {
            note_drawn_box(area, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        }
    }
    if (!(strains && flipped))
        return;
    for (size_t k = 0; k < mesh.triangles.size(); k++) {
        const std::array<int, 3> &t = mesh.triangles[k];
        if ((*strains)[k].det > 0 || !(drawable[t[0]] && drawable[t[1]] && drawable[t[2]]))
            continue;
        for (int e = 0; e < 3; e++) {
            const V3D_f &from = corners[t[e]], &to = corners[t[(e + 1) % 3]];
            draw_pixel_line(area, corner_pixel(from.x), corner_pixel(from.y), corner_pixel(to.x),
                            corner_pixel(to.y), COLOUR_FLIPPED);
        }
    }
}

// The triangles of one part of the fill, flat or textured, each vertex's
// corner worked out once for the six or so triangles around it.
static void draw_fill_part(BITMAP *area, MeshFill fill, const Mesh &mesh, const std::vector<PlanePoint> &placed,
                           const std::vector<TriangleStrain> &strains, const FigureView &view, bool flipped)
{
    if (fill == FILL_NONE)
        return;
    bool sprite = fill == FILL_SPRITE;
    if (sprite && !(fill_sprite && fill_sprite->texture && fill_sprite->texels.size() == mesh.vertices.size()))
        return;
    BITMAP *texture = fill == FILL_CHECKER ? get_checker_texture() : sprite ? fill_sprite->texture : nullptr;
    if (fill == FILL_CHECKER && !texture)
        return;
    int type = fill == FILL_CHECKER ? POLYTYPE_ATEX : sprite ? POLYTYPE_ATEX_MASK : POLYTYPE_FLAT;
    std::vector<V3D_f> vertex_corners(mesh.vertices.size());
    std::vector<char> drawable(mesh.vertices.size());
    for (size_t v = 0; v < mesh.vertices.size(); v++) {
        drawable[v] = fill_corner(mesh.vertices[v], placed[v], view, area, &vertex_corners[v]);
        if (sprite) {
            vertex_corners[v].u = fill_sprite->texels[v][0];
            vertex_corners[v].v = fill_sprite->texels[v][1];
        }
    }
    draw_fill_triangles(area, mesh, vertex_corners, drawable, type, texture, &strains, fill == FILL_DISTORTION,
                        flipped);
}

void draw_mesh_fill(BITMAP *area, MeshFill fill, const Mesh &mesh, const std::vector<PlanePoint> &placed,
                    const std::vector<TriangleStrain> &strains, const FigureView &view)
{
    draw_fill_part(area, fill, mesh, placed, strains, view, false);
}

// Nothing to work out where none is flipped.
void draw_flipped_fill(BITMAP *area, MeshFill fill, const Mesh &mesh, const std::vector<PlanePoint> &placed,
                       const std::vector<TriangleStrain> &strains, const FigureView &view)
{
    for (const TriangleStrain &s : strains)
        if (!(s.det > 0)) {
            draw_fill_part(area, fill, mesh, placed, strains, view, true);
            return;
        }
}
