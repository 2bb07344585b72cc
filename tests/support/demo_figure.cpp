// Test support: the demo's figure as the comparison takes it.

#include "support/demo_figure.h"

#include "figure/pose.h"

Figure *start_demo_figure()
{
    static Figure figure;
    figure = build_figure(demo_figure_data());
    start_figure(&figure);
    return &figure;
}
