// sprite_cut: a sprite's pixels cut to the part its mesh covers and
// quantised into the palette entries the demo leaves free; for load_sprite
// (sprite.cpp) and for the web page, which decodes the PNG in the browser.

// ---------------------------------------------------------------------------
// Includes
// ---------------------------------------------------------------------------

#include "mesh/sprite.h"

#include <math.h>     // floor, ceil
#include <algorithm>  // std::min, std::max, std::nth_element

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

// The widest channel of colours[order[begin .. end - 1]] and its spread.
static int widest_channel(const std::vector<std::array<uint8_t, 3>> &colours, const std::vector<int> &order,
                          size_t begin, size_t end, int *spread)
{
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (size_t i = begin; i < end; i++)
        for (int c = 0; c < 3; c++) {
            low[c] = std::min(low[c], (int)colours[order[i]][c]);
            high[c] = std::max(high[c], (int)colours[order[i]][c]);
        }
    int widest = 0;
    for (int c = 1; c < 3; c++)
        if (high[c] - low[c] > high[widest] - low[widest])
            widest = c;
    *spread = high[widest] - low[widest];
    return widest;
}

// Boxes of colours as runs of one order, cut at their medians.
void quantise_colours(const std::vector<std::array<uint8_t, 3>> &colours, int count, std::vector<int> *index,
                      std::vector<RGB> *palette)
{
    std::vector<int> order(colours.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = (int)i;
    std::vector<std::pair<size_t, size_t>> boxes;
    if (!colours.empty())
        boxes.push_back({0, colours.size()});
    while ((int)boxes.size() < count) {
        int best = -1, best_spread = 0, best_channel = 0;
        for (size_t b = 0; b < boxes.size(); b++) {
            int spread, channel = widest_channel(colours, order, boxes[b].first, boxes[b].second, &spread);
            if (spread > best_spread) {
                best = (int)b, best_spread = spread, best_channel = channel;
            }
        }
        if (best < 0)
            break;  // every box holds one colour
        size_t begin = boxes[best].first, end = boxes[best].second, middle = begin + (end - begin) / 2;
        int channel = best_channel;
        // Ties by the colour's place, so that the cut is the same everywhere.
        std::nth_element(order.begin() + begin, order.begin() + middle, order.begin() + end, [&](int a, int b) {
            return colours[a][channel] != colours[b][channel] ? colours[a][channel] < colours[b][channel] : a < b;
        });
        // Equal colours on both sides of the median go below it, so that no
        // colour lies in two boxes.
        uint8_t cut = colours[order[middle]][channel];
        size_t split = begin;
        for (size_t i = begin; i < end; i++)
            if (colours[order[i]][channel] < cut)
                std::swap(order[i], order[split++]);
        if (split == begin) {
            for (size_t i = begin; i < end; i++)
                if (colours[order[i]][channel] == cut)
                    std::swap(order[i], order[split++]);
        }
        boxes[best] = {begin, split};
        boxes.push_back({split, end});
    }
    index->assign(colours.size(), 0);
    palette->clear();
    for (size_t b = 0; b < boxes.size(); b++) {
        double sum[3] = {0, 0, 0};
        for (size_t i = boxes[b].first; i < boxes[b].second; i++) {
            (*index)[order[i]] = (int)b;
            for (int c = 0; c < 3; c++)
                sum[c] += colours[order[i]][c];
        }
        double n = (double)(boxes[b].second - boxes[b].first);
        unsigned char level[3];
        for (int c = 0; c < 3; c++)
            level[c] = (unsigned char)floor(sum[c] / n * 63 / 255 + 0.5);
        palette->push_back({level[0], level[1], level[2], 0});
    }
}

// The smallest power of two at least n.
static int power_of_two(int n)
{
    int p = 1;
    while (p < n)
        p *= 2;
    return p;
}

// The uv's box on the image, its texels quantised, each vertex's place.
void cut_sprite(const SpriteImage &image, const std::vector<std::array<double, 2>> &uv, SpriteTexture *texture,
                Sprite *sprite)
{
    double u0 = 1, v0 = 1, u1 = 0, v1 = 0;
    for (const std::array<double, 2> &p : uv) {
        u0 = std::min(u0, p[0]), u1 = std::max(u1, p[0]);
        v0 = std::min(v0, p[1]), v1 = std::max(v1, p[1]);
    }
    if (uv.empty())
        u0 = v0 = 0, u1 = v1 = 1;
    // The texels the box touches, and one more for a place on its far edge.
    int x0 = std::max(0, (int)floor(u0 * image.w)), y0 = std::max(0, (int)floor(v0 * image.h));
    int x1 = std::min(image.w, (int)ceil(u1 * image.w) + 1), y1 = std::min(image.h, (int)ceil(v1 * image.h) + 1);
    int w = std::max(1, x1 - x0), h = std::max(1, y1 - y0);

    std::vector<std::array<uint8_t, 3>> colours;
    std::vector<int> texel_colour((size_t)w * h, -1);  // the texel's place in colours; -1 transparent
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            if (x0 + x >= image.w || y0 + y >= image.h)
                continue;
            const unsigned char *rgba = &image.pixels[4 * ((size_t)(y0 + y) * image.w + x0 + x)];
            if (rgba[3] < SPRITE_OPAQUE_ALPHA)
                continue;
            texel_colour[(size_t)y * w + x] = (int)colours.size();
            colours.push_back({rgba[0], rgba[1], rgba[2]});
        }
    std::vector<int> index;
    quantise_colours(colours, COLOUR_SPRITE_COUNT, &index, &sprite->colours);

    texture->w = power_of_two(w), texture->h = power_of_two(h);
    texture->pixels.assign((size_t)texture->w * texture->h, COLOUR_SPRITE_CLEAR);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            int k = texel_colour[(size_t)y * w + x];
            if (k >= 0)
                texture->pixels[(size_t)y * texture->w + x] = (unsigned char)(COLOUR_SPRITE_FIRST + index[k]);
        }
    sprite->texels.clear();
    for (const std::array<double, 2> &p : uv)
        sprite->texels.push_back({(float)(p[0] * image.w - x0), (float)(p[1] * image.h - y0)});
}
