// figure_view: how a figure in model units is seen in an area of pixels, the
// record that every drawing of a placed figure shares: the placements and
// their labels (src/skinning), the mesh's and the weights' fills (src/mesh,
// src/weights), and the viewers' panes (src/live, src/web).
#ifndef FIGURE_VIEW_H
#define FIGURE_VIEW_H

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// Model-space box around everything a view must show.
struct ViewBox {
    double min_x, min_y, max_x, max_y;
};

static const ViewBox EMPTY_VIEW_BOX = {1e300, 1e300, -1e300, -1e300};

// A view as the demo's view_scale, view_x and view_y hold it.
struct FigureView {
    float scale, x, y;
};

#endif
