// placement: one method's placement of one pose with everything measured
// from it, and the drawing of it. Every picture of the instrument goes
// through here: the comparison's table (src/compare/report) measures
// placements, and a cell of its contact sheet (sheet), a frame of its moving
// sweep (sweep_gif) and a pane of the live viewer (src/live) or the page
// (src/web) each draw one, so the numbers, the crossing
// marks, the label and the figure always come from the same placement.
//
//   +----------------------------+   label: the method's name and any extra
//   | lbs   bend 125.2 deg       |   text, then its crossings and area ratio
//   | crossings 1   area 0.919   |
//   |        figure, marks       |   through a view shared by every cell of
//   +----------------------------+   a row, frame or window (fit_view)
#ifndef PLACEMENT_H
#define PLACEMENT_H

#include <allegro.h>  // BITMAP, RGB
#include <vector>     // std::vector

#include "geometry/figure_view.h"  // FigureView, ViewBox
#include "geometry/measures.h"     // Outline, Crossing
#include "figure/pose.h"           // Pose
#include "skinning/skinning.h"     // Method, BindPose, PlacedPoint
#include "mesh/mesh.h"             // Mesh, TriangleStrain, MeshMeasures
#include "figure/figure.h"         // Figure
#include "model/bones.h"           // Bone

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    CELL_LABEL_H = 26,     // the label's two lines of the 8x8 font and some room
    CELL_MARGIN = 10,      // between the figure and the area's edge
    CELL_LABEL_TOP = 5,    // the label's first line, from the area's top
    CELL_LABEL_LINE = 10,  // from one label line to the next
    CELL_LABEL_LINES = 3,  // the third, the mesh's measures, only while a fill is shown; it fits in the margin
    CELL_LABEL_SIZE = 96,  // room for one label line and its terminator
    CELL_MARK_RADIUS = 5,  // drawn twice, 5 and 6 pixels, to stand out from the ribs
    COLOUR_CROSSING = 16,  // a palette entry the demo never draws with; orange in the comparison's palette
    COLOUR_IDEAL = 8,      // the ideal's outline under a figure: the desktop palette's grey
    RIB_GAP = 3,           // pixels of outline from one rib to the next at the least, once ribs would touch
};

static const RGB CROSSING_RGB = {63, 36, 0, 0};  // COLOUR_CROSSING's orange, 6-bit levels

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// One method's placement of one pose, measured.
struct Placement {
    Method method;
    Figure *figure;                        // the figure placed, whose records drawing borrows
    std::vector<Bone> bones;               // the pose's bones, as the model left them
    std::vector<PlacedPoint> points;       // in the figure's order
    Outline outline;                       // the placed skin points in ring order
    std::vector<Crossing> crossings;       // find_crossings(outline), where the marks go
    double area_ratio;                     // outline area over the method's area in the bind pose
    const Mesh *mesh = nullptr;            // the bind's mesh, which the fill draws
    std::vector<PlanePoint> mesh_points;   // every vertex of it, placed (place_mesh)
    std::vector<TriangleStrain> strains;   // each triangle of the mesh against the bind pose
    MeshMeasures mesh_measures;            // measure_strains(strains)
    const WeightTable *weights = nullptr;  // the method's weight set over the mesh, which the weight fill draws
};

// How much of the mesh a placement places and measures: the comparison
// measures it all; the viewer only what its fill shows.
enum MeshWork {
    MESH_SKIPPED,   // no fill: mesh stays null, its vertices and strains empty
    MESH_PLACED,    // the weight fill: the vertices placed, no strains
    MESH_MEASURED,  // the mesh fills and the comparison: the vertices, each strain, their measures
};

// Pixels x0..x1 - 1 by y0..y1 - 1 of an area; empty when x0 == x1.
struct PixelBox {
    int x0, y0, x1, y1;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void place_and_measure(Method method, const Pose &pose, const BindPose &bind, Placement *placement,
                       MeshWork mesh_work = MESH_MEASURED);
// Places the pose by the method once (place_pose, then place_mesh) and
// fills the whole record from that placement: the outline in ring order,
// its crossings and its area over bind.start_area[method]; as far as
// mesh_work asks, the mesh's vertices, each triangle's strain against
// bind.mesh and their measures (those not asked for are left empty, the
// measures all 0, and with MESH_SKIPPED mesh is null).

FigureView fit_view(const Placement *placements, int count, int w, int h);
// The view that fits the bones and every axis and skin point of all count
// placements, centred, into a w x h area below its label and inside its
// margin, so that the cells drawn through it line up. count is at least 1.

void take_in_placement(ViewBox *box, const Placement &placement);
// Grows the box to take in the placement's bones, ends and all, and every
// skin point with the axis point it hangs from: what fit_view fits.

FigureView fit_view_to_box(const ViewBox &box, int w, int h);
// fit_view of placements whose box (take_in_placement, from EMPTY_VIEW_BOX)
// is box: for fitting more placements than are kept at once.

void label_placement(const Placement &placement, const char *extra, char lines[CELL_LABEL_LINES][CELL_LABEL_SIZE]);
// The placement's label: the method's name followed by extra (if not
// null), then its crossings and area ratio; while a fill is shown
// (mesh_fill), then its flipped triangles and mean distortion, with the
// distortion fill's scale, and otherwise an empty third line.

void mark_position(const Crossing &crossing, const FigureView &view, int *x, int *y);
// The pixel, through the view, at which a crossing's mark is centred.

void draw_placement_figure(BITMAP *area, const Placement &placement, const FigureView &view);
// The figure part of draw_placement: the fill of its mesh (draw_mesh_fill,
// mesh_fill's), then over it the bones by draw_bones while show_bones is
// set, the ribs and outline by draw_skin, and last the fill's flipped
// triangles (draw_flipped_fill), through the view; the drawing state is put
// back as draw_placement puts it.

void draw_placement(BITMAP *area, const Placement &placement, const FigureView &view, const char *extra);
// Draws the placement into area (an 8-bit bitmap, usually a sub-bitmap for
// one cell or pane) through the view: the bones by draw_bones while
// show_bones is set, with selected_bone as it stands, the ribs (while
// show_ribs is set, every rib_stride'th one) and outline by draw_skin, a small circle in
// COLOUR_CROSSING at each crossing, and the label in the library's font:
// the method's name followed by extra (if not null), then its crossings and
// area ratio. back_buffer, the view, the figure's records and the model's
// first_bone and outline_head are put back as they were; nothing is cleared
// first.

void draw_ideal_outline(BITMAP *area, const Outline &outline, const FigureView &view);
// The ideal's outline (arap's, place_ideal), to be drawn under a placement:
// its edges, closing the ring, in COLOUR_IDEAL through the view, each end
// at the pixel mark_position gives a point, as the library's line() draws
// them (draw_pixel_line, which notes them in drawn_rows). An edge with an
// end past the int range, or not a finite number, is left out.

int rib_stride(const Placement &placement, const FigureView &view);
// Every how many skin points draw_placement_figure draws a rib: 1 (every
// point, as the demo draws them) while the median edge of the placed outline
// spans RIB_GAP pixels or more through the view, else the fewest points that
// span RIB_GAP at that median, so that ribs a pixel or two apart, which would
// paint the figure solid, are drawn every few pixels instead. The ribs drawn
// are then the points whose place in the ring is a multiple of the stride:
// the same points in every picture and pane of one view, pose after pose.

void placement_extents(const Placement &placement, const FigureView &view, const char *extra, int w, int h,
                       PixelBox *label, PixelBox *figure);
// Two boxes of a w x h area that hold every pixel draw_placement(area,
// placement, view, extra) draws there: the label's text, and the figure's
// bones and points with room for the crossing marks (empty when the figure
// lies outside the area, the whole area when a point's pixel is not a finite
// number). Both cut to the area.

void get_placement_palette(PALETTE palette);
// The demo's palette (the 16 desktop colours over 256 entries) with
// COLOUR_CROSSING made orange, the fills' colours (add_fill_colours) and the
// weight ramp's (add_weight_colours): the palette of every picture the
// comparison draws. Sets the demo's as the
// library's palette on the way.

#endif
