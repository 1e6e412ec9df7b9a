/*
 * Cuts a sprite into a 3 x 3 grid at a corner inset, so that its corners keep their size while its
 * edges and middle stretch over a destination area. sourceCornerFor limits the inset to the image,
 * and sourcePiece turns a row-major cell index into that cell's source rectangle. layout pairs
 * each source cell with a float destination cell and leaves out any cell that would be empty.
 * PieceCache cuts the same nine source rectangles out once per image and corner in prepare, so
 * that a later find with the same image and corner returns them without creating images while
 * drawing.
 */
#include "NineSlice.h"

namespace vx::nineslice
{
namespace
{
    constexpr float kSeamOverlap = 1.5f;
} // namespace

int sourceCornerFor (int imageWidth, int imageHeight, int sourceCorner)
{
    // The inset may be at most half of each side, rounded down by the integer division, and never
    // negative: a 7 x 30 image with corner 8 gives min(8, 3, 15) = 3, and corner -2 gives 0.
    return juce::jmax (0, juce::jmin (sourceCorner, imageWidth / 2, imageHeight / 2));
}

juce::Rectangle<int> sourcePiece (int imageWidth, int imageHeight, int corner, int index)
{
    // With corner 0 the first and last columns span 0..0 and w..w, so every corner and edge piece
    // comes out empty; callers skip empty pieces.
    const int columns[] = { 0, corner, imageWidth - corner, imageWidth };
    const int rows[] = { 0, corner, imageHeight - corner, imageHeight };
    // Callers pass indices 0..8 in row-major order: index 5 is column 2 of row 1, the right edge.
    const int column = index % 3, row = index / 3;
    return juce::Rectangle<int>::leftTopRightBottom (columns[column], rows[row], columns[column + 1], rows[row + 1]);
}

std::vector<Piece> layout (int imageWidth, int imageHeight, juce::Rectangle<float> area, int sourceCorner,
                           float destCorner)
{
    std::vector<Piece> pieces;
    if (imageWidth < 1 || imageHeight < 1)
        return pieces;

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The destination corner is limited to half the area in the same way: a 40 x 20 area with
    // destCorner 16 gives c = 10, so the middle row has height 0 and its three cells are skipped
    // below.
    const float c = juce::jmin (destCorner, w / 2.0f, h / 2.0f);
    const int s = sourceCornerFor (imageWidth, imageHeight, sourceCorner);

    const float columns[] = { x, x + c, x + w - c, x + w };
    const float rows[] = { y, y + c, y + h - c, y + h };

    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            float left = columns[column], width = columns[column + 1] - columns[column];
            float top = rows[row], height = rows[row + 1] - rows[row];
            // A cell collapses when c reaches half the width or height, or when the area itself is
            // empty.
            if (width <= 0.0f || height <= 0.0f)
                continue;

            const int index = row * 3 + column;
            const auto source = sourcePiece (imageWidth, imageHeight, s, index);
            // The source corner can be 0 while the destination corner is not, which leaves the
            // corner and edge sources empty.
            if (source.isEmpty())
                continue;

            // Only the stretched middle column and row grow, by kSeamOverlap on each side, so
            // corners keep their exact place. For example, a middle cell 20 px wide at x = 10 is
            // drawn from 8.5 and is 23 px wide.
            if (column == 1)
            {
                left -= kSeamOverlap;
                width += 2.0f * kSeamOverlap;
            }
            if (row == 1)
            {
                top -= kSeamOverlap;
                height += 2.0f * kSeamOverlap;
            }
            pieces.push_back ({ index, source, { left, top, width, height } });
        }
    }
    return pieces;
}

void PieceCache::clear() { entries.clear(); }

void PieceCache::prepare (const juce::Image& image, int sourceCorner)
{
    // A second prepare with the same image and corner adds nothing. An invalid image is never
    // stored.
    if (! image.isValid() || find (image, sourceCorner) != nullptr)
        return;

    Entry entry;
    entry.image = image;
    entry.corner = sourceCorner;
    const int s = sourceCornerFor (image.getWidth(), image.getHeight(), sourceCorner);
    // Pieces whose source is empty stay null images in the array, at their index.
    for (int index = 0; index < 9; ++index)
    {
        const auto source = sourcePiece (image.getWidth(), image.getHeight(), s, index);
        if (! source.isEmpty())
            entry.pieces[(size_t) index] = image.getClippedImage (source);
    }
    entries.push_back (std::move (entry));
}

const std::array<juce::Image, 9>* PieceCache::find (const juce::Image& image, int sourceCorner) const
{
    for (auto& entry : entries)
        if (entry.image == image && entry.corner == sourceCorner)
            return &entry.pieces;
    // The search is linear, and entries are only removed by clear.
    return nullptr;
}
} // namespace vx::nineslice
