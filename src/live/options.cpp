// options: the size of the window, help and version.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "live/options.h"

#include <stdio.h>   // snprintf
#include <string.h>  // strcmp, strncmp

#include "live/live_state.h"    // live_pane_method, its switches, LIVE_PANES
#include "skinning/skinning.h"  // method_names

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const char SIZE_OPTION[] = "--size";
static const char FIGURE_OPTION[] = "--figure";
// Six digits cap a side at 999999, so the sum in read_number cannot overflow an int. Leading zeros
// count as digits too.
static const int MAX_SIZE_DIGITS = 6;  // past LIVE_MAX_SIDE, short of int's range

// Ends with a colon and a newline because live_help_text puts one row per kind of weights straight
// after it.
static const char HELP_PANES[] =
    "One figure, skinned four ways side by side and measured as it moves: each\n"
    "pane counts the crossings of its outline and gives its area over the start\n"
    "pose's. The panes, left to right, then top to bottom, with each kind of\n"
    "weights W steps through (file only where the figure has weights of its own):\n";

// Has no newline of its own: live_help_text adds the method names on the same line and ends it
// after the last.
static const char HELP_DDM[] = "D puts Direct Delta Mush in the last pane:";

// The options, the size's line filled in from the limits above.
static const char HELP_SIZE[] =
    "\n"
    "Options:\n"
    "  --size WxH     the window's size, at least %dx%d (default %dx%d)\n";

// Joined on as plain text, while HELP_SIZE goes through snprintf as a format. A percent sign would
// need doubling there, but not here.
static const char HELP_BODY[] =
    "  --figure FILE  the figure file to show (default: the demo's figure)\n"
    "  --help         print this and end\n"
    "  --version      print the version and end\n"
    "\n"
    "Keys (the demo's, acting on the one figure every pane shows):\n"
    "  keypad + / -          zoom in / out\n"
    "  arrows                move the figure\n"
    "  1 to 4                select a bone\n"
    "  PageDown / PageUp     turn the chain beyond the selected bone's joint\n"
    "                        clockwise / counter-clockwise\n"
    "  F1                    turn about the bone's other joint\n"
    "  F2 / F3               bones / ribs on and off\n"
    "  F4                    automatic control on and off\n"
    "  Shift, Ctrl           twice, ten times the step (both: twenty)\n"
    "And the viewer's own:\n"
    "  5 to 9                select bones 5 to 9\n"
    "  Tab / Shift+Tab       select the next / previous bone, round the chain\n"
    "  a click on a bone     select it\n"
    "  L                     joint limit off and on\n"
    "  R                     the start pose, view and switches again\n"
    "  P                     save the window as velloran-live-NNN.png here\n"
    "  M                     the figures' fill: none, distortion (white rigid to\n"
    "                        red, black turned over), checker (carried inside),\n"
    "                        and the figure's sprite where it has one\n"
    "  W                     lbs, dqs and cor (and ddm) with the next kind of\n"
    "                        weights: zones, bone heat, bounded biharmonic,\n"
    "                        inverse distance, the figure's own where it has them\n"
    "  D                     Direct Delta Mush (ddm) in cor's pane, and back\n"
    "  H                     the selected bone's weights in every pane, as the\n"
    "                        pane's method weights it: deep blue 0 to yellow 1\n"
    "  I                     the ideal's outline (as rigid as possible) in grey\n"
    "                        under every pane, and off\n"
    "  ESC                   quit\n";

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// A run of 1 to MAX_SIZE_DIGITS digits from *text, moving past it; -1 if none.
static int read_number(const char **text)
{
    int value = 0, digits = 0;
    while (**text >= '0' && **text <= '9') {
        // Counted before the digit is added in, so a seventh digit fails before value can grow
        // past 999999: "0001280" is refused although it means 1280.
        if (++digits > MAX_SIZE_DIGITS)
            return -1;
        value = value * 10 + (**text - '0');
        (*text)++;
    }
    // With no digits value is still 0, so the count tells an empty run from a real "0", which goes
    // on to the range checks.
    return digits ? value : -1;
}

// WxH, each a plain decimal number; anything else fails.
static bool parse_size(const char *text, int *width, int *height, std::string *error)
{
    const char *p = text;
    int w = read_number(&p);
    int h = -1;
    // Only a lower-case x directly after the width leads to the height. Otherwise h keeps its -1
    // and the test below fails.
    if (w >= 0 && *p == 'x') {
        p++;
        h = read_number(&p);
    }
    // The whole text must be used up: "1280x720p" gives two good numbers but stops at the p, so it
    // fails here.
    if (w < 0 || h < 0 || *p != '\0') {
        *error = std::string("bad size '") + text + "': expected WxH, such as 1280x720";
        return false;
    }
    // Checked before the upper limit, so a size too small on one side and too large on the other
    // is reported as too small. Both numbers have at most six digits here, which keeps the message
    // well within its buffer.
    if (w < LIVE_MIN_W || h < LIVE_MIN_H) {
        char line[96];
        snprintf(line, sizeof line, "size %dx%d is smaller than %dx%d", w, h, (int)LIVE_MIN_W, (int)LIVE_MIN_H);
        *error = line;
        return false;
    }
    if (w > LIVE_MAX_SIDE || h > LIVE_MAX_SIDE) {
        char line[96];
        snprintf(line, sizeof line, "size %dx%d is larger than X windows go (%d on either side)", w, h,
                 (int)LIVE_MAX_SIDE);
        *error = line;
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

// Option by option, left to right.
OptionsResult parse_live_options(int argc, const char *const *argv, LiveOptions *options, std::string *error)
{
    // The defaults go in first and arguments only replace them, so an empty command line gives a
    // complete set of options.
    options->width = LIVE_DEFAULT_W;
    options->height = LIVE_DEFAULT_H;
    options->figure.clear();
    size_t size_length = strlen(SIZE_OPTION), figure_length = strlen(FIGURE_OPTION);
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // Acts at once, so order matters: "--help --bogus" gives the help, while "--bogus --help"
        // stops at the unknown option.
        if (strcmp(arg, "--help") == 0)
            return OPTIONS_HELP;
        if (strcmp(arg, "--version") == 0)
            return OPTIONS_VERSION;
        // Only the two --size forms get as far as parse_size below with this set; every other
        // branch continues or returns.
        const char *size = nullptr;
        if (strcmp(arg, SIZE_OPTION) == 0) {
            if (i + 1 >= argc) {
                *error = "--size needs a value WxH, such as 1280x720";
                return OPTIONS_BAD;
            }
            // Takes the next argument whatever it looks like, and moves i past it: "--size --help"
            // fails as a bad size and shows no help.
            size = argv[++i];
        } else if (strncmp(arg, SIZE_OPTION, size_length) == 0 && arg[size_length] == '=') {
            // For "--size=800x600" size_length is 6, so the equals sign is at index 6 and the
            // value starts at 7. "--sizes" shares the prefix but has an s there, and falls through
            // to the unknown option.
            size = arg + size_length + 1;
        } else if (strcmp(arg, FIGURE_OPTION) == 0) {
            if (i + 1 >= argc) {
                *error = "--figure needs a file name";
                return OPTIONS_BAD;
            }
            options->figure = argv[++i];
            continue;
        } else if (strncmp(arg, FIGURE_OPTION, figure_length) == 0 && arg[figure_length] == '=') {
            options->figure = arg + figure_length + 1;
            continue;
        } else if (arg[0] == '-') {
            *error = std::string("unknown option '") + arg + "'";
            return OPTIONS_BAD;
        } else {
            *error = std::string("unexpected argument '") + arg + "'";
            return OPTIONS_BAD;
        }
        // Each --size is parsed as it comes: the last good one wins, but a bad one ends the
        // parsing even if a good one would follow. parse_size writes the width and height only on
        // success.
        if (!parse_size(size, &options->width, &options->height, error))
            return OPTIONS_BAD;
    }
    return OPTIONS_RUN;
}

// Usage, the panes with each kind of weights and ddm's with each, as
// live_pane_method gives them (its switches put back after), then the rest
// of the help.
std::string live_help_text(void)
{
    std::string text = std::string(LIVE_USAGE) + "\n\n" + HELP_PANES;
    // live_pane_method takes no kind but reads these two globals, so the loop has to set them for
    // each row. It needs no figure or binding, which lets main print the help before the window
    // opens.
    WeightKind kind_was = live_weight_kind;
    int ddm_was = live_ddm_pane;
    std::string ddm = HELP_DDM;
    for (int kind = 0; kind < WEIGHT_KIND_COUNT; kind++) {
        live_weight_kind = (WeightKind)kind;
        // Cleared on each round because the end of the last one sets it, and the row's last pane
        // would otherwise name ddm in place of cor.
        live_ddm_pane = 0;
        char label[24];
        // Pads the kind's name to eight characters so that the method names line up in a column.
        snprintf(label, sizeof label, "  %-8s", weight_kind_names[kind]);
        text += label;
        for (int p = 0; p < LIVE_PANES; p++)
            text += std::string(p ? ", " : "") + method_names[live_pane_method(p)];
        text += "\n";
        // Only the last pane answers to this switch, so asking for that pane alone gives the
        // kind's ddm method.
        live_ddm_pane = 1;
        ddm += std::string(kind ? ", " : " ") + method_names[live_pane_method(LIVE_PANES - 1)];
    }
    text += ddm + "\n";
    live_weight_kind = kind_was;
    live_ddm_pane = ddm_was;
    // The four %d take up 8 characters of the format, so 32 more leave room for four numbers of
    // ten digits each; sizeof already counts the terminator.
    char size[sizeof HELP_SIZE + 32];
    snprintf(size, sizeof size, HELP_SIZE, (int)LIVE_MIN_W, (int)LIVE_MIN_H, (int)LIVE_DEFAULT_W,
             (int)LIVE_DEFAULT_H);
    return text + size + HELP_BODY;
}
