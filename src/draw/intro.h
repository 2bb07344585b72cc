// intro: the help screen shown before the demo starts.
#ifndef INTRO_H
#define INTRO_H

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

void show_intro(void);
// Draws the title, the key help and a blinking "Press any key to start"
// straight onto the screen, empties the key buffer, and returns once a key
// is in it (leaving the key there). Needs the keyboard and timer installed.

#endif
