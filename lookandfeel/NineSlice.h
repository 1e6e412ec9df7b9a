#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// Nine-slice drawing of a sprite: the four corners keep their shape while the edges and the middle
// stretch. The middle column and row reach 1.5 px into their neighbours so that no seam shows where
// anti-aliased piece edges meet.
namespace vx::nineslice
{
struct Piece
{
    int index = 0; // row * 3 + column
    juce::Rectangle<int> source;
    juce::Rectangle<float> dest;
};

// The source corner actually used for an image of this size: whole-pixel halves, rounded down.
int sourceCornerFor (int imageWidth, int imageHeight, int sourceCorner);

// The source rectangle of piece index (row * 3 + column) for the given (already limited) corner.
juce::Rectangle<int> sourcePiece (int imageWidth, int imageHeight, int corner, int index);

// The pieces to draw, top row first and left to right within a row. Pieces whose destination or
// source is empty are left out; nothing at all for an image smaller than one pixel.
std::vector<Piece> layout (int imageWidth, int imageHeight, juce::Rectangle<float> area, int sourceCorner,
                           float destCorner);

// The nine sub-images of prepared sprites, cut once so that drawing creates no image.
class PieceCache
{
public:
    void clear();
    void prepare (const juce::Image& image, int sourceCorner);

    // The prepared pieces of this very image (same pixels) and corner, or null.
    const std::array<juce::Image, 9>* find (const juce::Image& image, int sourceCorner) const;

private:
    struct Entry
    {
        juce::Image image;
        int corner = 0;
        std::array<juce::Image, 9> pieces;
    };
    std::vector<Entry> entries;
};
} // namespace vx::nineslice
