// Test support: the demo's figure as the comparison takes it.
#pragma once

#include "figure/figure.h"

// Made afresh from the tables (build_figure of demo_figure_data) into one
// figure kept for the whole program, and started (start_figure), so that
// start_pose and the pose sets are the demo's. Call it after
// reset_demo_state.
Figure *start_demo_figure();
