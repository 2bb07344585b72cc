// mesh_texture: the checker fill's texture as a memory bitmap of the
// library's, for the native programs (the web page gives its own).

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "mesh/mesh_fill.h"

#include <allegro.h>  // create_bitmap_ex

// ---------------------------------------------------------------------------
// Globals
// ---------------------------------------------------------------------------

static BITMAP *checker_texture;  // made on first use, kept to the end

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// An 8-bit memory bitmap, painted once.
BITMAP *get_checker_texture(void)
{
    if (!checker_texture) {
        checker_texture = create_bitmap_ex(8, CHECKER_TEXTURE_SIZE, CHECKER_TEXTURE_SIZE);
        if (checker_texture)
            paint_checker_texture(checker_texture);
    }
    return checker_texture;
}
