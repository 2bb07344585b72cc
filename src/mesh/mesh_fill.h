// mesh_fill: a placed mesh drawn as the figure's fill, under the demo's
// bones, ribs and outline.
//
//   none        nothing: the figure as the demo draws it
//   distortion  each triangle in a ramp from white (rigid) to red (a
//               symmetric Dirichlet energy of DISTORTION_SCALE or more);
//               flipped triangles black
//   checker     a checkerboard laid on the bind pose, CHECKER_SQUARE model
//               units a square, carried by the deformation: the library's
//               affine-textured polygons (polygon3d_f, POLYTYPE_ATEX), the
//               texture's coordinates each vertex's place in the bind pose
//   sprite      the figure's own sprite (fill_sprite), carried the same way,
//               the texture's coordinates each vertex's place on the sprite;
//               its transparent texels are not drawn, so its own outline
//               shows
//
// In both, the flipped triangles are drawn last (draw_flipped_fill), edged
// in black.
//
// The colours live in palette entries that the demo never draws with (it
// uses the 16 desktop colours, and entry 63 for black), so the demo's own
// colours stay as they are in every picture. The sprite's colours take the
// entries from COLOUR_SPRITE_FIRST to the end, which nothing else draws with.
#ifndef MESH_FILL_H
#define MESH_FILL_H

#include <allegro.h>  // BITMAP, RGB
#include <stddef.h>   // size_t
#include <array>      // std::array
#include <vector>     // std::vector

#include "geometry/measures.h"     // PlanePoint
#include "geometry/figure_view.h"  // FigureView
#include "mesh/mesh.h"             // Mesh, TriangleStrain

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum MeshFill {
    FILL_NONE,
    FILL_DISTORTION,
    FILL_CHECKER,
    FILL_SPRITE,
    FILL_COUNT,
};

extern const char *const fill_names[FILL_COUNT];  // "none", "distortion", "checker", "sprite"

enum {
    COLOUR_RAMP_FIRST = 128,  // white: a rigid triangle
    COLOUR_RAMP_COUNT = 64,   // to COLOUR_RAMP_FIRST + 63, red: DISTORTION_SCALE or more
    COLOUR_FLIPPED = 63,      // the demo's black (view.h's COLOUR_BLACK)
    COLOUR_CHECKER_LIGHT = 192,
    COLOUR_CHECKER_DARK = 193,
    CHECKER_TEXELS = 8,                         // texels along one square's side
    CHECKER_TEXTURE_SIZE = 2 * CHECKER_TEXELS,  // two squares by two, which the polygon filler tiles
    COLOUR_SPRITE_FIRST = 194,                  // the sprite's colours, after the checker's
    COLOUR_SPRITE_COUNT = 62,                   // to the palette's end, entry 255
    COLOUR_SPRITE_CLEAR = 0,                    // a transparent texel: MASK_COLOR_8, which the masked filler skips
};

static const double DISTORTION_SCALE = 2.0;  // the energy drawn full red
static const double CHECKER_SQUARE = 0.25;   // model units along one square's side in the bind pose

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A figure's sprite as the sprite fill draws it: an 8-bit texture of
// palette entries from COLOUR_SPRITE_FIRST, COLOUR_SPRITE_CLEAR where the
// sprite is transparent, and each mesh vertex's place on it.
struct Sprite {
    BITMAP *texture = nullptr;                 // a power of two texels wide and high
    std::vector<std::array<float, 2>> texels;  // per mesh vertex: u, v in texels of texture
    std::vector<RGB> colours;                  // entry COLOUR_SPRITE_FIRST + k is colours[k], 6-bit levels
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

extern MeshFill mesh_fill;         // the fill drawn under every placement's figure; FILL_NONE at start
extern const Sprite *fill_sprite;  // the sprite the sprite fill draws; null: none, and it draws nothing

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void add_fill_colours(RGB *palette);
// Sets the fills' entries of a 256-entry palette (6-bit levels): the ramp
// from white to red, and the checker's two colours. Leaves every other
// entry as it is.

void add_sprite_colours(RGB *palette, const Sprite &sprite);
// Sets the sprite's entries of a 256-entry palette, from COLOUR_SPRITE_FIRST;
// leaves every other entry as it is.

int distortion_colour(const TriangleStrain &strain);
// The distortion fill's palette entry for a triangle: COLOUR_FLIPPED when
// det J <= 0, otherwise the ramp's entry for its energy over
// DISTORTION_SCALE (rounded, and held at red beyond it).

void paint_checker_texture(BITMAP *texture);
// Paints the checker's texture into an 8-bit bitmap of CHECKER_TEXTURE_SIZE
// by CHECKER_TEXTURE_SIZE: two squares by two of CHECKER_TEXELS each, light
// in the top left corner.

BITMAP *get_checker_texture(void);
// The checker fill's texture, painted, made on the first call and kept; null
// if it cannot be made. Natively a memory bitmap of the library's
// (mesh_texture.cpp); the web page, which has no bitmaps of the library's,
// gives its own.

bool fill_pixel(const PlanePoint &placed, const FigureView &view, const BITMAP *area, float *x, float *y);
// A placed vertex's pixel in area through the view; false when it is not a
// finite number within 2^14 pixels of the area, beyond which a fill leaves
// its triangle out (the library's polygons hold to 2^15).

void draw_fill_triangles(BITMAP *area, const Mesh &mesh, const std::vector<V3D_f> &corners,
                         const std::vector<char> &drawable, int type, BITMAP *texture,
                         const std::vector<TriangleStrain> *strains, bool distortion_colours, bool flipped);
// Draws triangles of the mesh whose three vertices are drawable, each
// corner from corners (one per vertex, as the fill has worked it out), as
// the library's polygon filler (polygon3d_f of the type, with the texture
// for a textured one) draws them into area: by fill_triangle where it
// takes the bitmap (triangle_fill.h), else by polygon3d_f itself. Without
// strains, every one, in mesh order. With strains (one per triangle), the
// ones not flipped, or with `flipped` the flipped ones (det J <= 0, as
// measure_strains counts them) and after them their three edges in
// COLOUR_FLIPPED, which show one that covers no pixel's centre; with
// distortion_colours, each in its own distortion_colour. Notes each
// triangle's box, which holds every pixel drawn for it, in drawn_rows
// (note_drawn_box): every fill draws its triangles through here.

void draw_mesh_fill(BITMAP *area, MeshFill fill, const Mesh &mesh, const std::vector<PlanePoint> &placed,
                    const std::vector<TriangleStrain> &strains, const FigureView &view);
// Draws every triangle of the mesh that is not flipped, its vertices at
// placed (one per vertex), into area (an 8-bit bitmap) through the view,
// in the fill's colours; strains are mesh_strains(mesh, placed). A
// triangle with a corner whose pixel is not a finite number within 2^14
// pixels of the area is left out (the library's polygons hold to 2^15);
// they are drawn by draw_fill_triangles; nothing is drawn outside the
// area's clipping rectangle. FILL_NONE draws nothing, the checker nothing
// without its texture (get_checker_texture), and the sprite nothing without
// fill_sprite, or where its texels are not one per mesh vertex.

void draw_flipped_fill(BITMAP *area, MeshFill fill, const Mesh &mesh, const std::vector<PlanePoint> &placed,
                       const std::vector<TriangleStrain> &strains, const FigureView &view);
// The rest of draw_mesh_fill's fill: the flipped triangles, black in the
// distortion fill, then their edges in COLOUR_FLIPPED. Drawn over the
// figure's lines, so that every one the label counts shows, whatever
// folds over it.

#endif
