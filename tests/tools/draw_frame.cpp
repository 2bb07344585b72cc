// draw_frame: the frame the demo should show after a sequence of keys, drawn
// by the demo's own code into a memory bitmap, for the end-to-end tests to
// compare the window with.
//
//   draw_frame [--trace] WIDTH HEIGHT COUNT OUT.pgm [KEY...]
//
// Starts from the state start-up leaves for a WIDTHxHEIGHT mode and replays
// each KEY (an X keysym name) through the demo's own keyboard handling:
//   1 2 3 4 F1 F2 F3   held for one update, then released for one: one press
//   Next Prior         (PageDown, PageUp) held until the joint limit stops
//                      the turn, then released
//   Next*N Prior*N     held for N updates and not released: a turn under way
// Then draws the frame as a pass does, with COUNT as its update count, and
// writes its palette indices as a binary greyscale PGM. With --trace, every
// update of the last KEY, a held turn, prints "<updates so far> <angle>" (and "0 <angle>"
// before the first): the angle at the turning joint, with all its digits.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include <stdio.h>   // printf, the PGM file
#include <stdlib.h>  // atoi
#include <string.h>  // strcmp, strchr, memcmp

#include <allegro.h>  // key, BITMAP

#include "app/demo.h"            // draw_frame
#include "control/keyboard.h"    // handle_input
#include "draw/view.h"           // back_buffer
#include "model/bones.h"         // bone_table, selected_bone, joint_side
#include "support/demo_state.h"  // reset_demo_state

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

namespace {

// A turn that has not stopped after this many updates never will.
const int MAX_TURN_UPDATES = 1000000;

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// An X keysym name and the library key that the X driver makes of it.
struct KeyName {
    const char *name;
    int code;
    bool held_to_limit;
};

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

const KeyName KEY_NAMES[] = {
    {"1", KEY_1, false},   {"2", KEY_2, false},      {"3", KEY_3, false},
    {"4", KEY_4, false},   {"F1", KEY_F1, false},    {"F2", KEY_F2, false},
    {"F3", KEY_F3, false}, {"Next", KEY_PGDN, true}, {"Prior", KEY_PGUP, true},
};

bool trace_asked = false;  // --trace given
bool trace = false;        // printing the angles of the turn under way

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The key with this X keysym name, or null.
const KeyName *key_named(const char *name)
{
    for (const KeyName &k : KEY_NAMES)
        if (strcmp(k.name, name) == 0)
            return &k;
    return nullptr;
}

// One update with the key held, printing the turning joint's angle if asked.
void update_held(int updates)
{
    handle_input();
    if (trace)
        printf("%d %.17g\n", updates, (double)selected_bone->joint_angle[joint_side]);
}

// One update with the key held, then one with it released; a held turn goes
// on for `updates` updates and stays held, or with updates < 0 until an
// update leaves the bones as they were.
bool replay_key(const KeyName *k, int updates)
{
    key[k->code] = 1;
    if (k->held_to_limit && trace)
        printf("0 %.17g\n", (double)selected_bone->joint_angle[joint_side]);
    if (!k->held_to_limit) {
        handle_input();
    } else if (updates >= 0) {
        for (int n = 1; n <= updates; n++)
            update_held(n);
        return true;
    } else {
        Bone before[BONE_COUNT];
        int n = 0;
        do {
            memcpy(before, bone_table, sizeof before);
            update_held(++n);
            if (n > MAX_TURN_UPDATES)
                return false;
        } while (memcmp(before, bone_table, sizeof before) != 0);
    }
    key[k->code] = 0;
    handle_input();
    return true;
}

// The back buffer as a binary PGM of palette indices.
bool write_pgm(const char *path)
{
    FILE *out = fopen(path, "wb");
    if (!out)
        return false;
    fprintf(out, "P5\n%d %d\n255\n", back_buffer->w, back_buffer->h);
    for (int y = 0; y < back_buffer->h; y++)
        fwrite(back_buffer->line[y], 1, (size_t)back_buffer->w, out);
    return fclose(out) == 0;
}

}  // namespace

// Replays the keys named on the command line, then draws and writes the frame.
int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--trace") == 0) {
        trace_asked = true;
        argv++;
        argc--;
    }
    if (argc < 5) {
        fprintf(stderr, "usage: %s [--trace] WIDTH HEIGHT COUNT OUT.pgm [KEY...]\n", argv[0]);
        return 2;
    }
    int width = atoi(argv[1]), height = atoi(argv[2]), count = atoi(argv[3]);
    if (width <= 0 || height <= 0) {
        fprintf(stderr, "draw_frame: bad size %sx%s\n", argv[1], argv[2]);
        return 2;
    }
    reset_demo_state(width, height);
    for (int i = 5; i < argc; i++) {
        char name[32];
        int updates = -1;
        snprintf(name, sizeof name, "%s", argv[i]);
        char *star = strchr(name, '*');
        if (star) {
            *star = 0;
            updates = atoi(star + 1);
        }
        const KeyName *k = key_named(name);
        if (!k || (star && (!k->held_to_limit || updates < 0))) {
            fprintf(stderr, "draw_frame: no key named %s\n", argv[i]);
            return 2;
        }
        trace = trace_asked && i == argc - 1;
        if (!replay_key(k, updates)) {
            fprintf(stderr, "draw_frame: the turn with %s never stopped\n", argv[i]);
            return 1;
        }
    }
    clear_bitmap(back_buffer);
    draw_frame(count);
    if (!write_pgm(argv[4])) {
        fprintf(stderr, "draw_frame: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
