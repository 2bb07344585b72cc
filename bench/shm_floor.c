/* shm_floor: the least any X program can do to show a whole 32-bit frame 70
 * times a second, as the floor for the demo's CPU time and its X server's.
 *
 *   shm_floor WIDTH HEIGHT [SECONDS]
 *
 * Opens a window of the given size, makes one shared-memory image of the
 * display's depth, and 70 times a second (on a fixed CLOCK_MONOTONIC
 * schedule) sends all of it with XShmPutImage and waits for the server to
 * take it in (XSync), the way the library sends a frame and then waits.
 * Nothing is drawn: the image stays white. Ends after SECONDS (default:
 * never) or on SIGTERM and prints "frames <n> seconds <s>".
 */
#include <X11/Xlib.h>            /* the window */
#include <X11/Xutil.h>           /* XImage */
#include <X11/extensions/XShm.h> /* XShmCreateImage, XShmPutImage */
#include <signal.h>              /* SIGTERM ends it */
#include <stdio.h>               /* the count printed */
#include <stdlib.h>              /* atoi, atof */
#include <string.h>              /* memset: the white image */
#include <sys/ipc.h>             /* IPC_PRIVATE */
#include <sys/shm.h>             /* the shared segment */
#include <time.h>                /* clock_nanosleep, the fixed schedule */

#include "platform/i_system.h" /* I_TICKS_PER_SECOND: the floor keeps the demo's pace */

enum { FRAMES_PER_SECOND = I_TICKS_PER_SECOND };

static volatile sig_atomic_t stop_asked;

/* SIGTERM: the loop ends after the frame under way. */
static void on_term(int signal_number)
{
    (void)signal_number;
    stop_asked = 1;
}

/* CLOCK_MONOTONIC seconds since start. */
static double seconds_since(const struct timespec *start)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (t.tv_sec - start->tv_sec) + (t.tv_nsec - start->tv_nsec) * 1e-9;
}

/* The window, the shared image, then whole frames on schedule until told to stop. */
int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s WIDTH HEIGHT [SECONDS]\n", argv[0]);
        return 2;
    }
    int width = atoi(argv[1]);
    int height = atoi(argv[2]);
    double seconds = argc > 3 ? atof(argv[3]) : 0;
    if (width <= 0 || height <= 0) {
        fprintf(stderr, "shm_floor: bad size %sx%s\n", argv[1], argv[2]);
        return 2;
    }

    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "shm_floor: no X display\n");
        return 1;
    }
    if (!XShmQueryExtension(display)) {
        fprintf(stderr, "shm_floor: the X server has no MIT-SHM\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Visual *visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, (unsigned)width,
                                        (unsigned)height, 0, 0, WhitePixel(display, screen));
    XStoreName(display, window, "shm_floor");
    XMapWindow(display, window);
    GC gc = XCreateGC(display, window, 0, NULL);

    XShmSegmentInfo segment;
    XImage *image = XShmCreateImage(display, visual, (unsigned)depth, ZPixmap, NULL, &segment, (unsigned)width,
                                    (unsigned)height);
    if (!image || image->bits_per_pixel != 32) {
        fprintf(stderr, "shm_floor: no 32-bit shared image (depth %d)\n", depth);
        return 1;
    }
    size_t bytes = (size_t)image->bytes_per_line * (size_t)image->height;
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
    segment.readOnly = False;
    // (char *)-1 is shmat's failure value, as its manual gives it.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (segment.shmid < 0 || image->data == (char *)-1 || !XShmAttach(display, &segment)) {
        fprintf(stderr, "shm_floor: shared memory refused\n");
        return 1;
    }
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, NULL); /* gone once both sides detach */
    memset(image->data, 0xff, bytes);

    struct timespec start, next;
    clock_gettime(CLOCK_MONOTONIC, &start);
    next = start;
    long frames = 0;
    signal(SIGTERM, on_term);
    while (!stop_asked && (seconds <= 0 || seconds_since(&start) < seconds)) {
        XShmPutImage(display, window, gc, image, 0, 0, 0, 0, (unsigned)width, (unsigned)height, False);
        XSync(display, False);
        frames++;
        next.tv_nsec += 1000000000L / FRAMES_PER_SECOND;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            next.tv_sec++;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
    }
    printf("frames %ld seconds %.3f\n", frames, seconds_since(&start));
    XShmDetach(display, &segment);
    shmdt(segment.shmaddr);
    XCloseDisplay(display);
    return 0;
}
