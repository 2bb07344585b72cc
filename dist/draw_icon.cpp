// draw_icon: the desktop icon, drawn at build time from the figure as the
// demo shows it at start, by the demo's own draw_bones and draw_skin.
//
//   draw_icon SIZE OUT.png
//
// Draws the start pose into an 8-bit memory bitmap OVERSAMPLE times the
// icon's size, through a view that fits the figure, with each line drawn
// several times a pixel apart so that it stays visible once shrunk; then
// averages each OVERSAMPLE x OVERSAMPLE block into one pixel of a 32-bit
// bitmap, the white background becoming transparent, and saves that with the
// library's PNG addon. Needs no display (SYSTEM_NONE). The CMake rules in
// dist/CMakeLists.txt run it for each installed size.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <errno.h>    // errno, for install_allegro
#include <stdio.h>    // fprintf
#include <stdlib.h>   // atoi, atexit
#include <allegro.h>  // memory bitmaps, the palette, makeacol32
#include <loadpng.h>  // save_png

#include "draw/skin_draw.h"     // draw_skin, show_ribs
#include "draw/view.h"          // back_buffer, draw_bones, the view, COLOUR_WHITE
#include "model/bones.h"        // init_bones, bone_table
#include "model/rotate.h"       // turn_joint
#include "model/skin.h"         // init_skin, skin_table
#include "platform/i_system.h"  // i_set_desktop_palette

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    OVERSAMPLE = 4,  // drawn pixels per icon pixel, each way
    MIN_SIZE = 16,
    MAX_SIZE = 512,
};

// The figure's box fills this share of the icon's side.
static const double FILL = 0.92;

// The icon's pose: each inner joint turned from the start pose by this many
// of the library's angle units (256 to a turn), folding the long chain into
// a shape that fills a square.
static const float ICON_TURNS[BONE_COUNT - 1] = {-45.0f, -15.0f, 0.0f};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A box in model units.
struct ModelBox {
    double left, top, right, bottom;
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// Widens the box to take in one model point.
static void take_in(ModelBox *box, double x, double y)
{
    if (x < box->left)
        box->left = x;
    if (x > box->right)
        box->right = x;
    if (y < box->top)
        box->top = y;
    if (y > box->bottom)
        box->bottom = y;
}

// The box around every joint and every axis and skin point of the figure.
static ModelBox figure_box(void)
{
    ModelBox box = {bone_table[0].x, bone_table[0].y, bone_table[0].x, bone_table[0].y};
    for (const Bone &bone : bone_table) {
        take_in(&box, bone.x, bone.y);
        take_in(&box, bone.x + bone.dx, bone.y + bone.dy);
    }
    for (const SkinPoint &point : skin_table) {
        take_in(&box, point.base_x, point.base_y);
        take_in(&box, point.base_x + point.off_x, point.base_y + point.off_y);
    }
    return box;
}

// Draws the figure into back_buffer, centred and fitted to its side, with
// every line drawn `width` times, a pixel apart each way.
static void draw_thick_figure(int side, int width)
{
    ModelBox box = figure_box();
    double span = box.right - box.left > box.bottom - box.top ? box.right - box.left : box.bottom - box.top;
    double scale = side * FILL / span;
    double centre_x = side / 2.0 - scale * (box.left + box.right) / 2.0;
    double centre_y = side / 2.0 - scale * (box.top + box.bottom) / 2.0;
    view_scale = (float)scale;
    for (int dy = 0; dy < width; dy++) {
        for (int dx = 0; dx < width; dx++) {
            view_x = (float)(centre_x + dx - width / 2);
            view_y = (float)(centre_y + dy - width / 2);
            draw_skin();
            draw_bones();
        }
    }
}

// The average of one OVERSAMPLE block of the drawing as a 32-bit pixel: the
// colours of its drawn pixels, with the share of them as its opacity.
static int average_block(BITMAP *drawing, const PALETTE palette, int x, int y)
{
    int r = 0, g = 0, b = 0, drawn = 0;
    for (int j = 0; j < OVERSAMPLE; j++) {
        for (int i = 0; i < OVERSAMPLE; i++) {
            int index = getpixel(drawing, x * OVERSAMPLE + i, y * OVERSAMPLE + j);
            if (index == COLOUR_WHITE)
                continue;
            // The palette's 6-bit levels, scaled to 8 bits as the screen shows them.
            r += palette[index].r * 255 / 63;
            g += palette[index].g * 255 / 63;
            b += palette[index].b * 255 / 63;
            drawn++;
        }
    }
    if (drawn == 0)
        return makeacol32(0, 0, 0, 0);
    return makeacol32(r / drawn, g / drawn, b / drawn, drawn * 255 / (OVERSAMPLE * OVERSAMPLE));
}

// Draws the icon and writes it.
int main(int argc, char **argv)
{
    int size = argc == 3 ? atoi(argv[1]) : 0;
    if (size < MIN_SIZE || size > MAX_SIZE) {
        fprintf(stderr, "usage: draw_icon SIZE OUT.png   (SIZE %d to %d)\n", MIN_SIZE, MAX_SIZE);
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) {
        fprintf(stderr, "draw_icon: cannot start the Allegro library\n");
        return 1;
    }
    set_color_depth(8);
    i_set_desktop_palette();
    PALETTE palette;
    get_palette(palette);

    init_bones();
    init_skin();
    for (int joint = 0; joint < BONE_COUNT - 1; joint++)
        turn_joint(&bone_table[joint], 1, ICON_TURNS[joint]);
    // Ribs only where there is room to tell them apart.
    show_ribs = size >= 96;
    show_bones = 1;

    int side = size * OVERSAMPLE;
    back_buffer = create_bitmap_ex(8, side, side);
    BITMAP *icon = create_bitmap_ex(32, size, size);
    if (!back_buffer || !icon) {
        fprintf(stderr, "draw_icon: cannot make the bitmaps\n");
        return 1;
    }
    clear_to_color(back_buffer, COLOUR_WHITE);
    // About a third of an icon pixel wide at every size, and never thinner
    // than a whole one at the small sizes.
    draw_thick_figure(side, size <= 64 ? OVERSAMPLE : OVERSAMPLE * 2 / 3 + 1);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            putpixel(icon, x, y, average_block(back_buffer, palette, x, y));

    // The addon writes the alpha channel of a 32-bit bitmap as it is.
    set_color_conversion(COLORCONV_NONE);
    if (save_png(argv[2], icon, palette) != 0) {
        fprintf(stderr, "draw_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
END_OF_MAIN()
