// options: velloran-live's command line, read before anything else starts,
// by main; the unit tests call it too.
//
//   velloran-live [--size WxH] [--figure FILE] [--help] [--version]
#ifndef OPTIONS_H
#define OPTIONS_H

#include <string>  // std::string

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

enum {
    LIVE_DEFAULT_W = 1280,
    LIVE_DEFAULT_H = 720,
    LIVE_MIN_W = 640,  // four panes of 320 pixels, as wide as the demo's smallest mode
    LIVE_MIN_H = 480,
    LIVE_MAX_SIDE = 32767,  // the X protocol's largest coordinate; a wider window breaks its requests
};

#define LIVE_PROGRAM "velloran-live"
#define LIVE_USAGE "usage: " LIVE_PROGRAM " [--size WxH] [--figure FILE] [--help] [--version]"

// What the command line asks for.
enum OptionsResult {
    OPTIONS_RUN,      // open the window
    OPTIONS_HELP,     // print live_help_text and end
    OPTIONS_VERSION,  // print the version and end
    OPTIONS_BAD,      // print the error and LIVE_USAGE on stderr, status 2
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

struct LiveOptions {
    int width, height;   // of the window
    std::string figure;  // the figure file to show; empty for the demo's figure
};

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

OptionsResult parse_live_options(int argc, const char *const *argv, LiveOptions *options, std::string *error);
// Reads argv[1..argc-1]: --size WxH (or --size=WxH), --figure FILE (or
// --figure=FILE), --help, --version; the first --help or --version wins over
// anything after it. Fills options (the default size and the demo's figure
// unless the options say otherwise) for OPTIONS_RUN, leaving the file unread; for
// OPTIONS_BAD sets error to one line saying what is wrong, without the
// program's name.

std::string live_help_text(void);
// The usage line, the options and every key, for --help.

#endif
