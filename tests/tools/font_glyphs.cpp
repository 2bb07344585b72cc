// font_glyphs: prints the library's built-in 8x8 font, so that the end-to-end
// tests can read text off a screenshot. One line per character 32..126:
// the code, then 8 rows of 8 '#'/'.' cells, separated by blanks.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <allegro.h>

int main(void)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    BITMAP *cell = create_bitmap(8, 8);
    for (int c = 32; c < 127; c++) {
        char text[2] = {(char)c, 0};
        clear_bitmap(cell);
        textout_ex(cell, font, text, 0, 0, 1, -1);
        printf("%d", c);
        for (int y = 0; y < 8; y++) {
            printf(" ");
            for (int x = 0; x < 8; x++)
                putchar(getpixel(cell, x, y) ? '#' : '.');
        }
        printf("\n");
    }
    destroy_bitmap(cell);
    return 0;
}
