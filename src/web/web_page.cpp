// web_page: what the page's script calls, and the platform the demo's code
// runs on in the browser. The script (page.js) calls these exports once per
// 70 Hz update and once per drawn frame. They run the live viewer's state
// (src/live/live_state) on the figure the page chose (the demo's at first,
// then a shipped one or the user's, read from its text by the native
// programs' own loader) with the demo's own keyboard handling and automatic
// control, place the figure once per method, and draw each method's pane by
// the comparison's own drawing of a placement (draw_placement_figure, the
// demo's draw_bones and draw_skin, over the ideal's outline while I shows
// it) into one 8-bit frame. The script shows it
// through the comparison's palette, with the crossing marks, the texts and
// the pane frames over it, all at the places the viewer draws them. As
// natively, a frame with nothing new is not drawn (draw/frame_state), and a
// drawn one is cleared only where the last one was drawn and compared with
// the frame shown only where either was (platform/i_frame); only the pixels
// that changed go through the palette, and the script hands the canvas only
// the rectangles around them.
//
// A figure file comes as its bytes; a rig from the animators' editors
// (src/rig) comes with the files beside it (its atlas, its PNG), which the
// script lays side by side in the module's memory file system, where the
// rig's readers and the figure loader's texture check find them. A rig's
// mesh becomes a figure as velloran-import writes it and the native programs
// read it back; its PNG, and a figure file's, is decoded by the browser and
// its pixels handed over, cut and quantised by the native programs' own
// code (cut_sprite), so that the sprite fill draws the same texels.
//
//   +--------------------- status line ---------------------------+
//   | demo                          | lbs                         |
//   | crossings 0   area 1.000      | crossings 0   area 1.000    |
//   |          figure               |          figure             |
//   +-------------------------------+-----------------------------+
//   | dqs                           | cor                         |
//   +-------------------------------+-----------------------------+

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <malloc.h>    // mallinfo
#include <math.h>      // fabs, fmin, fmax, atan2, hypot, M_PI
#include <stdio.h>     // snprintf, fopen, fread
#include <stdint.h>    // uint32_t, uint64_t
#include <stdlib.h>    // malloc, srandom
#include <string.h>    // memset, strcmp, memcpy
#include <sys/stat.h>  // stat, lstat, mkdir
#include <unistd.h>    // symlink, unlink, getcwd

#include <exception>  // std::exception, for what a library throws
#include <new>        // std::bad_alloc
#include <string>     // std::string
#include <vector>     // std::vector

#include <allegro.h>          // BITMAP, GFX_VTABLE, RGB
#include <emscripten.h>       // EMSCRIPTEN_KEEPALIVE
#include <nlohmann/json.hpp>  // nlohmann::json, for the texture's name in a figure's text

#include "skinning/placement.h"   // draw_placement_figure, draw_ideal_outline, label_placement, mark_position,
                                  // COLOUR_CROSSING
#include "control/keyboard.h"     // init_display_flags
#include "draw/frame_state.h"     // frame_state_changed, start_frame, finish_frame, the drawn rows
#include "draw/view.h"            // back_buffer, view_*, colours
#include "figure/figure_file.h"   // parse_figure, figure_size_problem, shown_text, FIGURE_MAX_BYTES
#include "mesh/mesh_fill.h"       // draw_mesh_fill, the checker's texture, fill_sprite, add_sprite_colours
#include "mesh/sprite.h"          // cut_sprite, SpriteImage, SpriteTexture
#include "rig/limb.h"             // find_chain, chain_text, make_limb
#include "rig/rig.h"              // read_rig, Rig
#include "weights/weight_fill.h"  // add_weight_colours
#include "live/live_state.h"      // init_live_state, live_update, live_placements, the layout
#include "live/options.h"         // LIVE_DEFAULT_W, LIVE_DEFAULT_H
#include "model/bones.h"          // init_bones, selection
#include "model/rotate.h"         // rotate_bone
#include "model/skin.h"           // init_skin
#include "platform/i_frame.h"     // i_find_changed_rects_in_rows, ScreenRect
#include "platform/i_latch.h"     // i_latch_key_event, i_press_taken
#include "platform/i_system.h"    // i_key_down, i_key_pressed, SCAN_*, I_TICKS_PER_SECOND

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    PAGE_W = LIVE_DEFAULT_W,  // the frame, as the live viewer's window
    PAGE_H = LIVE_DEFAULT_H,
    GRAB_RADIUS = 14,  // pixels from a joint within which a press takes it
    DRAG_STEPS_PER_UPDATE = 16,
    COLOUR_TEXT = COLOUR_BLACK,  // the status line and the labels, as the viewer writes them
    KEY_QUEUE_SIZE = 256,        // key events waiting for the updates: far more than hands send in a frame
};

// A dragged joint follows the pointer in turns of at most this many library
// units, each through the joint limit, as a held key's are.
static const float DRAG_STEP = 1.0f;
static const double UNITS_PER_RADIAN = 128 / M_PI;  // 256 library units to a turn

static const RGB desktop_palette_levels[16] =
#include "desktop_palette.inc"

    // Browser key names (KeyboardEvent.code) of the viewer's keys. Either Ctrl
    // reads as Ctrl, and the keypad keys with arrows on them as the arrows, as
    // the demo reads the PC keyboard. ESC, which would end the viewer, is left
    // to the browser. A key's index here is its slot in the press latch.
    struct BrowserKey {
    const char *code;
    int scancode;
};
// Kept as laid out (the keys in rows of a kind), not one entry a line.
// clang-format off
static const BrowserKey browser_keys[] = {
    {"Digit1", SCAN_1}, {"Digit2", SCAN_2}, {"Digit3", SCAN_3}, {"Digit4", SCAN_4},
    {"Digit5", SCAN_5}, {"Digit6", SCAN_6}, {"Digit7", SCAN_7}, {"Digit8", SCAN_8}, {"Digit9", SCAN_9},
    {"Tab", SCAN_TAB},
    {"ControlLeft", SCAN_CTRL}, {"ControlRight", SCAN_CTRL},
    {"ShiftLeft", SCAN_LSHIFT}, {"ShiftRight", SCAN_RSHIFT},
    {"F1", SCAN_F1}, {"F2", SCAN_F2}, {"F3", SCAN_F3}, {"F4", SCAN_F4},
    {"ArrowUp", SCAN_UP}, {"Numpad8", SCAN_UP},
    {"ArrowDown", SCAN_DOWN}, {"Numpad2", SCAN_DOWN},
    {"ArrowLeft", SCAN_LEFT}, {"Numpad4", SCAN_LEFT},
    {"ArrowRight", SCAN_RIGHT}, {"Numpad6", SCAN_RIGHT},
    {"PageUp", SCAN_PGUP}, {"Numpad9", SCAN_PGUP},
    {"PageDown", SCAN_PGDN}, {"Numpad3", SCAN_PGDN},
    {"NumpadAdd", SCAN_PLUS_PAD}, {"NumpadSubtract", SCAN_MINUS_PAD},
    {"KeyL", SCAN_L}, {"KeyR", SCAN_R}, {"KeyP", SCAN_P}, {"KeyM", SCAN_M},
    {"KeyW", SCAN_W}, {"KeyD", SCAN_D}, {"KeyH", SCAN_H}, {"KeyI", SCAN_I},
};
// clang-format on
enum { BROWSER_KEY_COUNT = sizeof browser_keys / sizeof browser_keys[0] };
static_assert((int)BROWSER_KEY_COUNT <= (int)I_LATCH_SLOTS, "a latch slot for every page key");

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// A key event of the page's, waiting in the queue for its update.
struct KeyEvent {
    int index;  // the browser key's (browser_keys)
    int down;   // nonzero: pressed; zero: released
};

// A crossing mark: its centre in the frame.
struct Mark {
    int x, y;
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

// What the library's own start-up, colour and drawing code (allegro.c,
// color.c, graphics.c, not compiled here) define for the parts of it that
// are and for the demo's line drawing: the polygon filler's scratch memory,
// where its fixed-point arithmetic reports an overflow, the colour map of
// its lit and translucent fills, which the page never draws (none set, as
// at the library's start), and the drawing mode, solid as at its start.
extern "C" {
void *_scratch_mem = nullptr;
int _scratch_mem_size = 0;
static int library_errno;
int *allegro_errno = &library_errno;
COLOR_MAP *color_map = nullptr;
int _drawing_mode = DRAW_MODE_SOLID;
}


static unsigned char frame_pixels[PAGE_W * PAGE_H];   // palette indices
static unsigned char shown_pixels[PAGE_W * PAGE_H];   // the frame the canvas was last given
static unsigned char palette_rgb[256 * 3];            // 8-bit levels of each index
static uint32_t palette_rgba[256];                    // the same as canvas pixels: R, G, B, A bytes in memory
static uint32_t frame_rgba[PAGE_W * PAGE_H];          // shown_pixels through the palette, for the canvas
static BITMAP *panes[LIVE_PANES];                     // views into frame_pixels
static BITMAP *shown_view;                            // a view of shown_pixels
static ScreenRect changed[LIVE_PANES * I_MAX_RECTS];  // where the last frame drawn changed the canvas
static int changed_count;
static int held[BROWSER_KEY_COUNT];           // nonzero: that browser key is down
static KeyEvent key_queue[KEY_QUEUE_SIZE];    // the events not yet given to an update, oldest first
static int key_queue_first, key_queue_count;  // a ring: where the oldest is, how many wait
static std::vector<Mark> marks;
static char status_text[LIVE_STATUS_SIZE];
static char label_texts[LIVE_PANES][CELL_LABEL_LINES][CELL_LABEL_SIZE];
static std::string figure_problem;  // why the last figure text was refused
static std::string figure_bytes;    // a figure file's bytes, as the script puts them there
static RGB page_levels[256];        // the palette without a sprite, 6-bit levels

// A figure read and waiting for its sprite's pixels (web_show_opened), and
// the rig whose meshes the page lists.
static FigureData opened_figure;
static std::string opened_file;   // its name, for its messages and its texture's place
static SpriteImage opened_image;  // the texture's pixels, as the script decoded them
static Sprite page_sprite;        // the shown figure's sprite; its texture views sprite_texture
static SpriteTexture sprite_texture;
static Rig opened_rig;
static std::vector<int> rig_meshes;         // the listed meshes' places in opened_rig.meshes
static std::vector<std::string> rig_lines;  // their lines, as velloran-import lists them

// The drag in progress: the joint taken, the joint it turns about, and where
// the pointer is, in model units.
static struct {
    int active;
    int joint, pivot;  // 0..N for N bones: joint k is bone k's start, N the last bone's end
    double to_x, to_y;
} drag;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The library's routines that its polygon filler links to, from the parts
// of it not compiled here: realloc for its scratch memory, as the library's
// own (allegro.c) is; and the colour conversions (color.c) that only its
// Gouraud fills call, which the page never draws (its fills are flat or
// affine-textured, 8-bit), so they give 0.
extern "C" {
void *_al_realloc(void *mem, size_t size)
{
    return realloc(mem, size);
}
int makecol8(int, int, int)
{
    return 0;
}
int getr_depth(int, int)
{
    return 0;
}
int getg_depth(int, int)
{
    return 0;
}
int getb_depth(int, int)
{
    return 0;
}
}

// The demo's keyboard reads the page's keys through the platform layer:
// held, or pressed since the update before.
int i_key_down(int scancode)
{
    for (int k = 0; k < BROWSER_KEY_COUNT; k++)
        if (browser_keys[k].scancode == scancode && (held[k] || i_press_taken(k)))
            return 1;
    return 0;
}

// This update's presses of the page's keys.
int i_key_pressed(int scancode)
{
    for (int k = 0; k < BROWSER_KEY_COUNT; k++)
        if (browser_keys[k].scancode == scancode && i_press_taken(k))
            return 1;
    return 0;
}

// A key event given to the latch, for the next update to read.
static void apply_key_event(KeyEvent event)
{
    held[event.index] = event.down != 0;
    i_latch_key_event(event.index, event.down);
}

// The oldest waiting key event, taken out of the queue.
static KeyEvent pop_key_event(void)
{
    KeyEvent event = key_queue[key_queue_first];
    key_queue_first = (key_queue_first + 1) % KEY_QUEUE_SIZE;
    key_queue_count--;
    return event;
}

// The waiting key events this update takes, in the order they came: up to
// one new press and the releases of that key after it. The update reads
// its keys all at once, in its own order (R before M, say), so a second
// press, or a release of another key that was down when the press came,
// waits for the next update: each update sees the keys as they stood at
// one moment of the sequence.
static void take_queued_keys(void)
{
    int pressed = -1;
    while (key_queue_count > 0) {
        KeyEvent event = key_queue[key_queue_first];
        int new_press = event.down && !held[event.index];
        int other_release = !event.down && held[event.index] && event.index != pressed;
        if (pressed >= 0 && (new_press || other_release))
            break;
        if (new_press)
            pressed = event.index;
        apply_key_event(pop_key_event());
    }
}

// A memory bitmap's pixel, for the demo's line drawing; it clips first.
static void put_frame_pixel(BITMAP *bitmap, int x, int y, int colour)
{
    bitmap->line[y][x] = (unsigned char)colour;
}

// A memory bitmap's row, for the library's polygon filler, as its own
// memory bitmaps give it: no banks to switch.
static uintptr_t frame_row(BITMAP *bitmap, int row)
{
    return (uintptr_t)bitmap->line[row];
}

static void frame_rows_done(BITMAP *)
{
}

// A run of a memory bitmap's row, for the polygon filler's flat fills: cut
// to the clipping rectangle, as the library's own run is.
static void fill_frame_run(BITMAP *bitmap, int x1, int y, int x2, int colour)
{
    if (y < bitmap->ct || y >= bitmap->cb)
        return;
    x1 = x1 < bitmap->cl ? bitmap->cl : x1;
    x2 = x2 >= bitmap->cr ? bitmap->cr - 1 : x2;
    if (x1 <= x2)
        memset(bitmap->line[y] + x1, colour, x2 - x1 + 1);
}

static GFX_VTABLE frame_vtable;

// A bitmap over w by h pixels from first, rows pitch apart, at (x, y) of
// what it views, as a sub-bitmap's offsets.
static BITMAP *pixel_view(unsigned char *first, int pitch, int x, int y, int w, int h)
{
    BITMAP *bitmap = (BITMAP *)malloc(sizeof(BITMAP) + h * sizeof(unsigned char *));
    memset(bitmap, 0, sizeof(BITMAP));
    bitmap->w = w;
    bitmap->h = h;
    bitmap->clip = 1;
    bitmap->cr = w;
    bitmap->cb = h;
    bitmap->vtable = &frame_vtable;
    bitmap->x_ofs = x;
    bitmap->y_ofs = y;
    bitmap->write_bank = (void *)frame_row;
    bitmap->read_bank = (void *)frame_row;
    for (int row = 0; row < h; row++)
        bitmap->line[row] = first + row * pitch;
    return bitmap;
}

// A bitmap over the rectangle at (x, y), w by h, of a frame's pixels, with
// its place in the frame as a sub-bitmap's offsets.
static BITMAP *frame_view(unsigned char *pixels, int x, int y, int w, int h)
{
    return pixel_view(pixels + y * PAGE_W + x, PAGE_W, x, y, w, h);
}

// The checker fill's texture, in place of the memory bitmap the native
// programs make: its rows one after the other, as the filler reads them.
BITMAP *get_checker_texture(void)
{
    static unsigned char pixels[CHECKER_TEXTURE_SIZE * CHECKER_TEXTURE_SIZE];
    static BITMAP *texture;
    if (!texture) {
        texture = pixel_view(pixels, CHECKER_TEXTURE_SIZE, 0, 0, CHECKER_TEXTURE_SIZE, CHECKER_TEXTURE_SIZE);
        paint_checker_texture(texture);
    }
    return texture;
}

// Where pane m lies in the frame.
static void pane_rect(int m, int *x, int *y, int *w, int *h)
{
    live_pane_rect(m, PAGE_W, PAGE_H, x, y, w, h);
}

// Where joint k lies in the model (see drag).
static void joint_at(int k, double *x, double *y)
{
    if (k < (int)live_figure.bones.size()) {
        *x = live_figure.bones[k].x, *y = live_figure.bones[k].y;
    } else {
        const Bone &last = live_figure.bones.back();
        *x = (double)last.x + last.dx, *y = (double)last.y + last.dy;
    }
}

// Frame pixel to model units, through the pane the pixel lies in; 0 outside
// every pane.
static int model_point(int px, int py, double *mx, double *my)
{
    for (int m = 0; m < LIVE_PANES; m++) {
        int x, y, w, h;
        pane_rect(m, &x, &y, &w, &h);
        if (px >= x && px < x + w && py >= y && py < y + h) {
            *mx = (px - x - view_x) / view_scale;
            *my = (py - y - view_y) / view_scale;
            return 1;
        }
    }
    return 0;
}

// Turns the dragged joint toward the pointer, a step at a time: the pivot
// joint's turn as the keys make it, refused at the joint limit as they are.
static void follow_drag(void)
{
    // A joint next to the first one turns about its outer neighbour; every
    // other joint about its inner one, so that a joint swings the part of the
    // chain beyond its pivot.
    int bone = drag.pivot < drag.joint ? drag.pivot - 1 : drag.pivot;
    select_live_bone(bone);
    joint_side = drag.pivot < drag.joint ? 1 : 0;
    for (int i = 0; i < DRAG_STEPS_PER_UPDATE; i++) {
        double px, py, jx, jy;
        joint_at(drag.pivot, &px, &py);
        joint_at(drag.joint, &jx, &jy);
        double turn = atan2((jx - px) * (drag.to_y - py) - (jy - py) * (drag.to_x - px),
                            (jx - px) * (drag.to_x - px) + (jy - py) * (drag.to_y - py)) *
                      UNITS_PER_RADIAN;
        if (fabs(turn) < DRAG_STEP / 2)
            break;
        float step = turn > 0 ? DRAG_STEP : -DRAG_STEP;
        if (!rotate_bone(step))
            break;
    }
}

// The palette, with the sprite's colours where there is one, in the
// script's and the canvas's forms, and what the canvas is given through it
// (at first shown_pixels, all entry 0).
static void set_page_palette(const Sprite *sprite)
{
    RGB levels[256];
    memcpy(levels, page_levels, sizeof levels);
    if (sprite)
        add_sprite_colours(levels, *sprite);
    for (int i = 0; i < 256; i++) {
        const RGB &c = levels[i];
        // 6-bit levels to 8 bits as the library's palette conversion does.
        palette_rgb[3 * i] = (unsigned char)(c.r * 255 / 63);
        palette_rgb[3 * i + 1] = (unsigned char)(c.g * 255 / 63);
        palette_rgb[3 * i + 2] = (unsigned char)(c.b * 255 / 63);
        unsigned char rgba[4] = {palette_rgb[3 * i], palette_rgb[3 * i + 1], palette_rgb[3 * i + 2], 255};
        memcpy(&palette_rgba[i], rgba, sizeof rgba);
    }
    for (int i = 0; i < PAGE_W * PAGE_H; i++)
        frame_rgba[i] = palette_rgba[shown_pixels[i]];
}

// Whether the library's PNG addon reads the PNG as 8-bit palette entries,
// its colours cut to 6-bit levels: a paletted one (colour type 3) with no
// tRNS chunk, which the addon would widen to alpha.
static bool png_reads_as_palette(const std::string &file)
{
    FILE *f = fopen(file.c_str(), "rb");
    if (!f)
        return false;
    unsigned char head[33];
    bool paletted = fread(head, 1, sizeof head, f) == sizeof head && head[25] == 3;
    // The chunks after IHDR, each its length, its type, its data and a CRC,
    // up to the first IDAT, which a tRNS comes before.
    unsigned char chunk[8];
    while (paletted && fread(chunk, 1, sizeof chunk, f) == sizeof chunk) {
        long length = (long)((unsigned long)chunk[0] << 24 | chunk[1] << 16 | chunk[2] << 8 | chunk[3]);
        if (memcmp(chunk + 4, "tRNS", 4) == 0)
            paletted = false;
        if (memcmp(chunk + 4, "IDAT", 4) == 0 || fseek(f, length + 4, SEEK_CUR) != 0)
            break;
    }
    fclose(f);
    return paletted;
}

// A browser hands over the files picked without their folders, so that a
// figure's texture named in another folder than its own ("../arm.png",
// what velloran-import writes for a PNG beside the rig) lies beside it in
// the module's files: a link at the place the name gives, to the file of
// that name beside the figure, where nothing is there already. The name is
// the last "texture" key's string in the text, found before the text is
// read as a whole, which then checks it as natively.
static void link_texture_beside(const std::string &text, const std::string &file)
{
    size_t key = text.rfind("\"texture\"");
    size_t colon = key == std::string::npos ? key : text.find_first_not_of(" \t\r\n", key + 9);
    size_t quote = colon == std::string::npos || text[colon] != ':' ? std::string::npos
                                                                    : text.find_first_not_of(" \t\r\n", colon + 1);
    if (quote == std::string::npos || text[quote] != '"')
        return;
    size_t end = quote + 1;
    while (end < text.size() && text[end] != '"')
        end += text[end] == '\\' ? 2 : 1;
    nlohmann::json name = nlohmann::json::parse(text.substr(quote, end + 1 - quote), nullptr, false);
    if (!name.is_string() || name.get<std::string>().empty())
        return;
    FigureData named;
    named.texture = name.get<std::string>();
    std::string path = texture_path(named, file), base = named.texture.substr(named.texture.rfind('/') + 1);
    std::string beside = file.substr(0, file.rfind('/') + 1) + base;
    // A link left by an earlier opening is made afresh: it names that
    // opening's file.
    struct stat seen;
    if (lstat(path.c_str(), &seen) == 0 && S_ISLNK(seen.st_mode))
        unlink(path.c_str());
    if (path == beside || stat(path.c_str(), &seen) == 0 || stat(beside.c_str(), &seen) != 0)
        return;
    // The folders on the way, then the link, which names the file from the
    // root: the current folder is the figure's.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    char here[4096];
    if (getcwd(here, sizeof here))
        symlink((std::string(here) + "/" + beside).c_str(), path.c_str());
}

// The line for a figure file that the memory could not hold.
static std::string out_of_memory(const char *file)
{
    return shown_text(file, std::string::npos) + ": out of memory";
}

extern "C" {

// Builds the figure, the frame's panes and the comparison's palette (the
// desktop colours, COLOUR_CROSSING orange, the fills' colours); the start
// state.
EMSCRIPTEN_KEEPALIVE void web_init(void)
{
    frame_vtable.color_depth = 8;
    frame_vtable.putpixel = put_frame_pixel;
    frame_vtable.unwrite_bank = (void *)frame_rows_done;
    frame_vtable.hfill = fill_frame_run;
    frame_vtable.polygon3d_f = _soft_polygon3d_f;
    for (int m = 0; m < LIVE_PANES; m++) {
        int x, y, w, h;
        pane_rect(m, &x, &y, &w, &h);
        panes[m] = frame_view(frame_pixels, x, y, w, h);
    }
    for (int i = 0; i < 256; i++)
        page_levels[i] = i == COLOUR_CROSSING ? CROSSING_RGB : desktop_palette_levels[i % 16];
    add_fill_colours(page_levels);
    add_weight_colours(page_levels);
    back_buffer = frame_view(frame_pixels, 0, 0, PAGE_W, PAGE_H);
    shown_view = frame_view(shown_pixels, 0, 0, PAGE_W, PAGE_H);
    set_page_palette(nullptr);
    // The demo's start state, as the viewer's start-up makes it.
    init_bones();
    init_skin();
    init_display_flags();
    init_live_state(demo_figure_data(), PAGE_W, PAGE_H);
    forget_shown_frame();
    status_text[0] = 0;
}

// Whether a file of the given size, named file, may be read as a figure:
// at most FIGURE_MAX_BYTES, so that the page need not read a larger one.
// Returns 1 if so; else 0, and web_figure_problem gives the loader's line.
EMSCRIPTEN_KEEPALIVE int web_figure_size_taken(const char *file, double bytes)
{
    // A double holds any file's size; the module's size_t may not.
    if (bytes <= (double)FIGURE_MAX_BYTES)
        return 1;
    figure_problem = figure_size_problem(file);
    return 0;
}

// Room for a figure file's bytes, all of them (a NUL among them), for the
// script to fill before web_load_figure reads them. Returns 0 where the
// size is not taken (web_figure_size_taken) or the memory cannot hold it;
// web_figure_problem says why.
EMSCRIPTEN_KEEPALIVE char *web_figure_room(const char *file, double bytes)
{
    if (!web_figure_size_taken(file, bytes))
        return nullptr;
    try {
        figure_bytes.resize((size_t)bytes);
    } catch (const std::bad_alloc &) {
        figure_problem = out_of_memory(file);
        return nullptr;
    }
    return &figure_bytes[0];
}

// The opened figure shown from its start pose, with the keys' switches
// kept, and its sprite where opened_image holds its pixels; else the demo's
// figure again, as the page starts, when a library throws while the figure
// is made (memory running out among it), and 0 with the line.
static int show_opened(void)
{
    figure_problem.clear();
    drag.active = 0;
    fill_sprite = nullptr;
    try {
        if (opened_image.w > 0) {
            if (png_reads_as_palette(texture_path(opened_figure, opened_file)))
                for (size_t i = 0; i < opened_image.pixels.size(); i++)
                    if (i % 4 != 3)
                        opened_image.pixels[i] = (unsigned char)((opened_image.pixels[i] >> 2) * 255 / 63);
            cut_sprite(opened_image, opened_figure.uv, &sprite_texture, &page_sprite);
            SpriteImage().pixels.swap(opened_image.pixels);
            opened_image.w = opened_image.h = 0;
            free(page_sprite.texture);
            page_sprite.texture = pixel_view(sprite_texture.pixels.data(), sprite_texture.w, 0, 0,
                                             sprite_texture.w, sprite_texture.h);
            fill_sprite = &page_sprite;
        }
        set_page_palette(fill_sprite);
        init_live_state(opened_figure, PAGE_W, PAGE_H);
    } catch (const std::bad_alloc &) {
        figure_problem = out_of_memory(opened_file.c_str());
    } catch (const std::exception &error) {
        figure_problem = shown_text(opened_file, std::string::npos) +
                         ": stopped by a library's error: " + shown_text(error.what(), std::string::npos);
    }
    opened_figure = FigureData();
    SpriteImage().pixels.swap(opened_image.pixels);
    opened_image.w = opened_image.h = 0;
    if (!figure_problem.empty()) {
        fill_sprite = nullptr;
        set_page_palette(nullptr);
        init_live_state(demo_figure_data(), PAGE_W, PAGE_H);
        return 0;
    }
    return 1;
}

// The figure read, shown at once without a texture (1); with one, kept
// for its pixels (2).
static int open_figure(void)
{
    if (opened_figure.texture.empty())
        return show_opened();
    return 2;
}

// The figure file whose bytes web_figure_room holds, named file for its
// messages, read; the room is given back either way. A figure that reads is
// shown as web_show_opened shows it: at once, returning 1, if it has no
// texture; else it waits for its texture's pixels, returning 2
// (web_opened_texture names the file). On a problem returns 0 and the
// figure on screen stays; web_figure_problem says why, in the one line the
// native programs print. Memory running out while the file is read is
// such a line too.
EMSCRIPTEN_KEEPALIVE int web_load_figure(const char *file)
{
    std::string text;
    text.swap(figure_bytes);
    opened_file = file;
    try {
        link_texture_beside(text, file);
        if (!parse_figure(text, file, &opened_figure, &figure_problem))
            return 0;
    } catch (const std::bad_alloc &) {
        figure_problem = out_of_memory(file);
        return 0;
    }
    std::string().swap(text);
    return open_figure();
}

// A rig from the animators' editors, by its name in the module's files
// (the files beside it there too), read as velloran-import reads it; its
// meshes whose weights lie on a chain listed as velloran-import lists them
// (web_rig_mesh_line). Returns how many there are; 0 on a problem, the
// importer's one line in web_figure_problem, the figure on screen kept.
EMSCRIPTEN_KEEPALIVE int web_read_rig(const char *file)
{
    rig_meshes.clear();
    rig_lines.clear();
    try {
        if (!read_rig(file, &opened_rig, &figure_problem))
            return 0;
        for (size_t m = 0; m < opened_rig.meshes.size(); m++) {
            const RigMesh &mesh = opened_rig.meshes[m];
            std::vector<int> chain;
            std::string problem;
            if (!find_chain(opened_rig, mesh, &chain, &problem))
                continue;
            rig_meshes.push_back((int)m);
            rig_lines.push_back(mesh.name + ": " + std::to_string(mesh.vertices.size()) + " vertices, " +
                                std::to_string(mesh.triangles.size()) + " triangles, chain " +
                                chain_text(opened_rig, chain));
        }
    } catch (const std::bad_alloc &) {
        figure_problem = out_of_memory(file);
        return 0;
    }
    if (rig_meshes.empty())
        figure_problem = opened_rig.file + ": no mesh whose weights lie on a chain of bones";
    return (int)rig_meshes.size();
}

// The listed mesh's line: "LeftArm: 20 vertices, 18 triangles, chain ...".
EMSCRIPTEN_KEEPALIVE const char *web_rig_mesh_line(int i)
{
    return i >= 0 && i < (int)rig_lines.size() ? rig_lines[i].c_str() : "";
}

// The listed mesh i of the rig web_read_rig read, made into its limb's
// figure as velloran-import writes it and read back as the native programs
// read that file, then shown as web_load_figure shows a figure, with the
// same returns. A problem is the importer's line; a mesh without a sprite is
// shown with the importer's warning ("FILE: MESH: no sprite: WHY") as its
// line, returning 1.
EMSCRIPTEN_KEEPALIVE int web_load_rig_mesh(int i)
{
    if (i < 0 || i >= (int)rig_meshes.size())
        return 0;
    const RigMesh &mesh = opened_rig.meshes[rig_meshes[i]];
    std::string line = opened_rig.file + ": " + mesh.name + ": ";
    // The figure file beside the rig, as velloran-import would write it there.
    opened_file = folder_of(opened_rig.file) + mesh.name + ".json";
    try {
        std::vector<int> chain;
        FigureData limb;
        if (!find_chain(opened_rig, mesh, &chain, &figure_problem) ||
            !make_limb(opened_rig, mesh, chain, opened_file, &limb, &figure_problem)) {
            figure_problem = line + figure_problem;
            return 0;
        }
        if (!parse_figure(figure_text(limb), opened_file, &opened_figure, &figure_problem))
            return 0;
    } catch (const std::bad_alloc &) {
        figure_problem = out_of_memory(opened_rig.file.c_str());
        return 0;
    }
    int shown = open_figure();
    if (shown == 1 && !mesh.sprite_problem.empty())
        figure_problem = line + "no sprite: " + mesh.sprite_problem;
    return shown;
}

// The texture of the figure waiting for it (web_load_figure or
// web_load_rig_mesh returned 2), where the module's files have it.
EMSCRIPTEN_KEEPALIVE const char *web_opened_texture(void)
{
    static std::string path;
    path = texture_path(opened_figure, opened_file);
    return path.c_str();
}

// Room for the waiting figure's texture, w by h pixels of 8-bit red, green,
// blue and alpha, row after row, as the browser decodes it; 0 where the
// memory cannot hold it (web_figure_problem says so).
EMSCRIPTEN_KEEPALIVE unsigned char *web_texture_room(int w, int h)
{
    try {
        opened_image.pixels.resize((size_t)4 * w * h);
    } catch (const std::bad_alloc &) {
        figure_problem = out_of_memory(web_opened_texture());
        return nullptr;
    }
    opened_image.w = w, opened_image.h = h;
    return opened_image.pixels.data();
}

// The waiting figure shown, with its sprite cut from the pixels in
// web_texture_room, as the native programs cut it from their PNG; without
// a sprite where the script gave none (the browser could not decode it).
// Returns 1, or 0 with the line, the demo's figure shown.
EMSCRIPTEN_KEEPALIVE int web_show_opened(void)
{
    return show_opened();
}

// Why the last figure text was refused; empty after one was taken.
EMSCRIPTEN_KEEPALIVE const char *web_figure_problem(void)
{
    return figure_problem.c_str();
}

// The figure shown: its name, and its bones.
EMSCRIPTEN_KEEPALIVE const char *web_figure_name(void)
{
    return live_figure.name.c_str();
}
EMSCRIPTEN_KEEPALIVE int web_bone_count(void)
{
    return (int)live_figure.bones.size();
}

// The browser key's index among the demo's keys, or -1.
EMSCRIPTEN_KEEPALIVE int web_key_index(const char *code)
{
    for (int k = 0; k < BROWSER_KEY_COUNT; k++)
        if (strcmp(browser_keys[k].code, code) == 0)
            return k;
    return -1;
}

// A browser key of the demo's pressed (down nonzero) or released, queued
// for the updates, which take the events in the order they came
// (take_queued_keys); a press counts for an update however soon the
// release follows. A queue full of events gives its oldest to the latch
// at once, out of turn, rather than lose it.
EMSCRIPTEN_KEEPALIVE void web_set_key(int index, int down)
{
    if (index < 0 || index >= BROWSER_KEY_COUNT)
        return;
    if (key_queue_count == KEY_QUEUE_SIZE)
        apply_key_event(pop_key_event());
    key_queue[(key_queue_first + key_queue_count) % KEY_QUEUE_SIZE] = {index, down != 0};
    key_queue_count++;
}

// Every key released, after the events still waiting, as when the page
// loses the keyboard.
EMSCRIPTEN_KEEPALIVE void web_release_keys(void)
{
    for (int k = 0; k < BROWSER_KEY_COUNT; k++)
        web_set_key(k, 0);
}

// One update of the viewer (the waiting keys it takes, then the demo's
// keys, L, R, P, the automatic step), then a dragged joint's turns.
EMSCRIPTEN_KEEPALIVE void web_update(void)
{
    take_queued_keys();
    live_update();
    if (drag.active)
        follow_drag();
}

// A press at frame pixel (px, py): takes the joint of a bone nearest to it
// within GRAB_RADIUS pixels, if any, for web_drag_to, and returns 1; else a
// press on a bone selects it, as a click does in the viewer.
EMSCRIPTEN_KEEPALIVE int web_grab(int px, int py)
{
    double mx, my;
    drag.active = 0;
    if (!model_point(px, py, &mx, &my))
        return 0;
    double best = GRAB_RADIUS / fabs(view_scale);
    int joints = (int)live_figure.bones.size();
    for (int k = 0; k <= joints; k++) {
        double jx, jy;
        joint_at(k, &jx, &jy);
        double d = hypot(jx - mx, jy - my);
        if (d <= best) {
            best = d;
            drag.joint = k;
            drag.pivot = k <= 1 ? k + 1 : k - 1;
            drag.active = 1;
        }
    }
    drag.to_x = mx, drag.to_y = my;
    if (!drag.active) {
        int bone = live_bone_at(px, py, PAGE_W, PAGE_H);
        if (bone >= 0)
            select_live_bone(bone);
    }
    return drag.active;
}

// The pointer moved to frame pixel (px, py) while a joint is taken; the
// updates turn the joint toward it.
EMSCRIPTEN_KEEPALIVE void web_drag_to(int px, int py)
{
    double mx, my;
    if (drag.active && model_point(px, py, &mx, &my))
        drag.to_x = mx, drag.to_y = my;
}

// The pointer let go.
EMSCRIPTEN_KEEPALIVE void web_release(void)
{
    drag.active = 0;
}

// Seeds the automatic control, as the demo does from its tick counter.
EMSCRIPTEN_KEEPALIVE void web_seed(unsigned int seed)
{
    srandom(seed);
}

// The changed pixels within the changed rectangles, through the palette
// into what the canvas is given.
static void convert_changed(void)
{
    for (int r = 0; r < changed_count; r++) {
        const ScreenRect &rect = changed[r];
        for (int y = rect.y; y < rect.y + rect.h; y++) {
            int i = y * PAGE_W + rect.x, end = i + rect.w;
            // Most of a rectangle is unchanged: eight pixels passed at once
            // where they agree.
            for (; i + 8 <= end; i += 8) {
                uint64_t now, before;
                memcpy(&now, frame_pixels + i, 8);
                memcpy(&before, shown_pixels + i, 8);
                if (now == before)
                    continue;
                for (int k = i; k < i + 8; k++)
                    frame_rgba[k] = palette_rgba[frame_pixels[k]];
                memcpy(shown_pixels + i, &now, 8);
            }
            for (; i < end; i++)
                if (frame_pixels[i] != shown_pixels[i]) {
                    shown_pixels[i] = frame_pixels[i];
                    frame_rgba[i] = palette_rgba[frame_pixels[i]];
                }
        }
    }
}

// When the frame would show anything new: places the figure by every
// method, measures it and draws the frame, each pane by the comparison's own
// drawing of a placement, the marks' places and the labels' texts from the
// same placements, then finds and converts what changed. Returns 1 if it
// drew, 0 if there was nothing new (no rectangle changed then).
EMSCRIPTEN_KEEPALIVE int web_draw(void)
{
    changed_count = 0;
    if (!live_frame_changed(status_text))
        return 0;
    place_live_frame();
    start_frame();
    FigureView view = {view_scale, view_x, view_y};
    marks.clear();
    for (int m = 0; m < LIVE_PANES; m++) {
        const Placement &placement = live_placements[m];
        if (live_ideal_shown)
            draw_ideal_outline(panes[m], live_ideal, view);
        draw_placement_figure(panes[m], placement, view);
        int x, y, w, h;
        pane_rect(m, &x, &y, &w, &h);
        for (const Crossing &c : placement.crossings) {
            Mark mark;
            mark_position(c, view, &mark.x, &mark.y);
            marks.push_back({mark.x + x, mark.y + y});
        }
        label_placement(placement, 0, label_texts[m]);
    }
    finish_frame();
    // Pane by pane, as natively, so that no rectangle spans two panes: the
    // frame draws nowhere else.
    for (int m = 0; m < LIVE_PANES; m++) {
        ScreenRect area;
        pane_rect(m, &area.x, &area.y, &area.w, &area.h);
        changed_count += i_find_changed_rects_in_rows(back_buffer, shown_view, rows_drawn_before(),
                                                      rows_drawn_last(), &area, changed + changed_count);
    }
    convert_changed();
    return 1;
}

// How many colours the shown figure's sprite has; 0 without one.
EMSCRIPTEN_KEEPALIVE int web_sprite_colours(void)
{
    return fill_sprite ? (int)fill_sprite->colours.size() : 0;
}

// The shown sprite's texture: its size and its texels' palette entries,
// row after row.
EMSCRIPTEN_KEEPALIVE int web_sprite_w(void)
{
    return fill_sprite ? sprite_texture.w : 0;
}
EMSCRIPTEN_KEEPALIVE int web_sprite_h(void)
{
    return fill_sprite ? sprite_texture.h : 0;
}
EMSCRIPTEN_KEEPALIVE const unsigned char *web_sprite_texels(void)
{
    return sprite_texture.pixels.data();
}
EMSCRIPTEN_KEEPALIVE int web_sprite_first_colour(void)
{
    return COLOUR_SPRITE_FIRST;
}

// The most bytes of the module's fixed memory that its allocator has
// taken at once so far, for the tests and the bench to measure.
EMSCRIPTEN_KEEPALIVE double web_heap_peak(void)
{
    return (double)mallinfo().usmblks;
}

// 1 once after a frame whose updates saw P: the script saves that frame.
EMSCRIPTEN_KEEPALIVE int web_take_snapshot(void)
{
    return take_snapshot_request();
}

// The frame's fixed facts, and what web_draw left for the script to show.
EMSCRIPTEN_KEEPALIVE uint32_t *web_rgba(void)
{
    return frame_rgba;
}
EMSCRIPTEN_KEEPALIVE unsigned char *web_palette(void)
{
    return palette_rgb;
}
EMSCRIPTEN_KEEPALIVE int web_frame_width(void)
{
    return PAGE_W;
}
EMSCRIPTEN_KEEPALIVE int web_frame_height(void)
{
    return PAGE_H;
}
EMSCRIPTEN_KEEPALIVE int web_ticks_per_second(void)
{
    return I_TICKS_PER_SECOND;
}
EMSCRIPTEN_KEEPALIVE int web_method_count(void)
{
    return LIVE_PANES;
}  // every pane shows one
EMSCRIPTEN_KEEPALIVE const char *web_status_text(void)
{
    return status_text;
}
EMSCRIPTEN_KEEPALIVE const char *web_label_text(int m, int line)
{
    return label_texts[m][line];
}
EMSCRIPTEN_KEEPALIVE int web_label_lines(void)
{
    return CELL_LABEL_LINES;
}
EMSCRIPTEN_KEEPALIVE int web_label_x(void)
{
    return CELL_MARGIN;
}
EMSCRIPTEN_KEEPALIVE int web_label_y(int line)
{
    return CELL_LABEL_TOP + line * CELL_LABEL_LINE;
}
EMSCRIPTEN_KEEPALIVE int web_pane_count(void)
{
    return LIVE_PANES;
}
EMSCRIPTEN_KEEPALIVE int web_pane_frame_colour(void)
{
    return COLOUR_PANE_FRAME;
}
EMSCRIPTEN_KEEPALIVE int web_status_x(void)
{
    return LIVE_STATUS_X;
}
EMSCRIPTEN_KEEPALIVE int web_status_y(void)
{
    return LIVE_STATUS_Y;
}
EMSCRIPTEN_KEEPALIVE int web_pane_x(int m)
{
    int x, y, w, h;
    pane_rect(m, &x, &y, &w, &h);
    return x;
}
EMSCRIPTEN_KEEPALIVE int web_pane_y(int m)
{
    int x, y, w, h;
    pane_rect(m, &x, &y, &w, &h);
    return y;
}
EMSCRIPTEN_KEEPALIVE int web_pane_w(int m)
{
    int x, y, w, h;
    pane_rect(m, &x, &y, &w, &h);
    return w;
}
EMSCRIPTEN_KEEPALIVE int web_pane_h(int m)
{
    int x, y, w, h;
    pane_rect(m, &x, &y, &w, &h);
    return h;
}
EMSCRIPTEN_KEEPALIVE int web_mark_count(void)
{
    return (int)marks.size();
}
EMSCRIPTEN_KEEPALIVE int web_mark_x(int i)
{
    return marks[i].x;
}
EMSCRIPTEN_KEEPALIVE int web_mark_y(int i)
{
    return marks[i].y;
}
EMSCRIPTEN_KEEPALIVE int web_mark_radius(void)
{
    return CELL_MARK_RADIUS;
}
EMSCRIPTEN_KEEPALIVE int web_mark_colour(void)
{
    return COLOUR_CROSSING;
}
EMSCRIPTEN_KEEPALIVE int web_text_colour(void)
{
    return COLOUR_TEXT;
}
EMSCRIPTEN_KEEPALIVE int web_changed_count(void)
{
    return changed_count;
}
EMSCRIPTEN_KEEPALIVE int web_changed_x(int i)
{
    return changed[i].x;
}
EMSCRIPTEN_KEEPALIVE int web_changed_y(int i)
{
    return changed[i].y;
}
EMSCRIPTEN_KEEPALIVE int web_changed_w(int i)
{
    return changed[i].w;
}
EMSCRIPTEN_KEEPALIVE int web_changed_h(int i)
{
    return changed[i].h;
}

}  // extern "C"
