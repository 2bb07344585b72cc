/* baseline: the least an Allegro program can do to show frames the way the
 * demo does, as the yardstick for the demo's CPU time.
 *
 *   baseline WIDTH HEIGHT [SECONDS [no-timer]]
 *
 * The same set-up as the demo where it matters for cost (keyboard, timer with
 * a 70 Hz interrupt of its own, an 8-bit window of the given size, the desktop
 * palette) and the same loop without the figure: clear a memory bitmap, wait
 * for the retrace, copy it to the screen. Ends after SECONDS (default: never)
 * or on ESC. With "no-timer" it leaves out the 70 Hz interrupt, to show what
 * the library's timer thread does without one.
 */
#include <allegro.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/i_system.h" /* I_TICKS_PER_SECOND, the demo's timer rate */

static void on_tick(void)
{
}
END_OF_STATIC_FUNCTION(on_tick)

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT [SECONDS [no-timer]]\n", argv[0]);
        return 2;
    }
    int width = atoi(argv[1]);
    int height = atoi(argv[2]);
    double seconds = argc > 3 ? atof(argv[3]) : 0;
    int own_timer = !(argc > 4 && strcmp(argv[4], "no-timer") == 0);

    allegro_init();
    install_keyboard();
    install_timer();
    /* Keeps the timer thread waking at 70 Hz, as in the demo. */
    if (own_timer) {
        LOCK_FUNCTION(on_tick);
        install_int_ex(on_tick, BPS_TO_TIMER(I_TICKS_PER_SECOND));
    }
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, width, height, 0, 0) != 0) {
        allegro_exit();
        fprintf(stderr, "baseline: %dx%d: %s\n", width, height, allegro_error);
        return 1;
    }
    set_window_title("baseline");
    set_palette(desktop_palette);
    BITMAP *frame = create_bitmap(SCREEN_W, SCREEN_H);
    if (!frame) {
        allegro_exit();
        fprintf(stderr, "baseline: no memory for the frame\n");
        return 1;
    }

    int end = retrace_count + (int)(seconds * I_TICKS_PER_SECOND);
    while (!key[KEY_ESC] && (seconds <= 0 || retrace_count - end < 0)) {
        clear_bitmap(frame);
        vsync();
        blit(frame, screen, 0, 0, 0, 0, SCREEN_W, SCREEN_H);
    }
    return 0;
}
END_OF_MAIN()
