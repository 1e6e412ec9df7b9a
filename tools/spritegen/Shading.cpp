/*
 * Builds pictures from per-pixel functions: distance functions give shapes (negative inside),
 * height functions give relief, and their finite-difference slope becomes the normal that `shade`
 * lights with one fixed key light. `surface`, `softShadow` and `fill` wrap these into pixel
 * functions. Canvas holds premultiplied pixels and samples each layer on a sub-pixel grid. Each
 * layer is composited over the last, so calls must go back to front. `toImage` un-premultiplies
 * the result into a JUCE image.
 */
#include "Shading.h"

#include <cmath>

namespace spritegen
{
// A zero vector becomes straight up, so flat or degenerate slopes never divide by zero.
Vec3 normalised (Vec3 v)
{
    const auto length = std::sqrt (v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= 0.0f)
        return { 0.0f, 0.0f, 1.0f };
    return { v.x / length, v.y / length, v.z / length };
}

float dot (Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Takes 0xRRGGBB and maps each byte to 0..1; bits above 24 are ignored.
Rgb rgb (juce::uint32 hex)
{
    return { (float) ((hex >> 16) & 0xff) / 255.0f, (float) ((hex >> 8) & 0xff) / 255.0f,
             (float) (hex & 0xff) / 255.0f };
}

Rgb mix (Rgb a, Rgb b, float t) { return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t }; }
Rgb scaled (Rgb c, float k) { return { c.r * k, c.g * k, c.b * k }; }
Rgb added (Rgb a, Rgb b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }

// Returns a premultiplied pixel: rgb (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25, 0, 0.5).
Pixel opaque (Rgb c, float alpha) { return { c.r * alpha, c.g * alpha, c.b * alpha, alpha }; }

// Premultiplied "over": a top with alpha 1 hides the bottom completely, and a top with alpha 0
// leaves it unchanged.
Pixel over (Pixel top, Pixel bottom)
{
    const auto k = 1.0f - top.a;
    return { top.r + bottom.r * k, top.g + bottom.g * k, top.b + bottom.b * k, top.a + bottom.a * k };
}

float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Hermite ease from 0 at edge0 to 1 at edge1. Halfway gives 0.5, and swapping the edges gives a
// falling ramp.
float smoothstep (float edge0, float edge1, float v)
{
    const auto t = clamp01 ((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float circleDistance (float x, float y, float cx, float cy, float radius)
{
    return std::hypot (x - cx, y - cy) - radius;
}

// q is how far the point lies beyond the rectangle shrunk by the corner radius. Outside, the
// distance is the length of q's positive parts; inside, it is the larger negative component.
// Example: a 100×50 body with corner 7, at its centre: qx = -43, qy = -18, so -18 - 7 = -25, half
// the height.
float roundedRectDistance (float x, float y, juce::Rectangle<float> r, float corner)
{
    const auto qx = std::abs (x - r.getCentreX()) - (r.getWidth() * 0.5f - corner);
    const auto qy = std::abs (y - r.getCentreY()) - (r.getHeight() * 0.5f - corner);
    const auto outside = std::hypot (std::max (qx, 0.0f), std::max (qy, 0.0f));
    return outside + std::min (std::max (qx, qy), 0.0f) - corner;
}

// Mixes the lattice coordinates and the seed into a value in 0..1. Identical inputs always give
// the same value, which keeps output deterministic. Masking to 24 bits keeps the value exact as a
// float.
float hash01 (int x, int y, int seed)
{
    auto h = (juce::uint32) (x * 374761393 + y * 668265263 + seed * 1442695041);
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (float) (h & 0xffffff) / (float) 0xffffff;
}

// Bilinear blend of the four lattice hashes around the point, with a smooth fade. It returns the
// hash exactly at integer points and stays continuous between them.
float valueNoise (float x, float y, int seed)
{
    const auto ix = (int) std::floor (x);
    const auto iy = (int) std::floor (y);
    const auto fx = x - (float) ix;
    const auto fy = y - (float) iy;
    const auto ux = fx * fx * (3.0f - 2.0f * fx);
    const auto uy = fy * fy * (3.0f - 2.0f * fy);
    const auto a = hash01 (ix, iy, seed);
    const auto b = hash01 (ix + 1, iy, seed);
    const auto c = hash01 (ix, iy + 1, seed);
    const auto d = hash01 (ix + 1, iy + 1, seed);
    return a + (b - a) * ux + (c - a) * uy + (a - b - c + d) * ux * uy;
}

// In image coordinates negative y is up, so this light comes from the upper left and toward the
// viewer.
Vec3 keyLight() { return normalised ({ -0.32f, -0.72f, 1.0f }); }

Rgb shade (const Material& material, Vec3 normal)
{
    constexpr float ambient = 0.42f;
    constexpr float diffuse = 0.78f;
    const auto light = keyLight();
    const auto lambert = std::max (0.0f, dot (normal, light));
    // Divides by what a flat face receives, so a face with normal (0,0,1) shows its albedo
    // unchanged. Slopes toward the light go above 1, and slopes away go darker.
    const auto lit = (ambient + diffuse * lambert) / (ambient + diffuse * light.z);

    // Only the part of the highlight beyond what a flat face would get, so faces keep their colour
    // and the light catches rims and slopes.
    const auto half = normalised ({ light.x, light.y, light.z + 1.0f });
    const auto flat = std::pow (half.z, material.shininess);
    const auto peak = std::pow (std::max (0.0f, dot (normal, half)), material.shininess);
    // Subtracting the flat face's highlight and rescaling gives 0 on flat faces and the full
    // `specular` where the normal meets the half vector.
    const auto highlight = material.specular * std::max (0.0f, peak - flat) / (1.0f - flat);

    auto c = scaled (material.albedo, lit);
    c = added (c, { highlight, highlight, highlight });
    return added (c, material.emissive);
}

// Central differences. The normal (-dx, -dy, 1) tilts away from rising ground, so a slope rising
// to the right faces left.
Vec3 normalFromHeight (const HeightFn& height, float x, float y, float step)
{
    const auto dx = (height (x + step, y) - height (x - step, y)) / (2.0f * step);
    const auto dy = (height (x, y + step) - height (x, y - step)) / (2.0f * step);
    return normalised ({ -dx, -dy, 1.0f });
}

// Outside the shape, pixels are fully transparent; inside, every sample is opaque. Edge
// antialiasing comes only from Canvas subsampling.
PixelFn surface (DistanceFn distance, HeightFn height, MaterialFn material)
{
    return [distance, height, material] (float x, float y) -> Pixel
    {
        if (distance (x, y) >= 0.0f)
            return {};
        const auto n = normalFromHeight (height, x, y);
        return opaque (shade (material (x, y), n), 1.0f);
    };
}

// The shape is shifted by (dx, dy). Alpha falls from full at d = -blur to 0 at d = +blur, giving
// half strength on the outline.
PixelFn softShadow (DistanceFn distance, float dx, float dy, float blur, float alpha, Rgb colour)
{
    return [distance, dx, dy, blur, alpha, colour] (float x, float y) -> Pixel
    {
        const auto d = distance (x - dx, y - dy);
        const auto a = alpha * (1.0f - smoothstep (-blur, blur, d));
        return opaque (colour, a);
    };
}

PixelFn fill (DistanceFn distance, Rgb colour, float alpha)
{
    return [distance, colour, alpha] (float x, float y) -> Pixel
    { return distance (x, y) < 0.0f ? opaque (colour, alpha) : Pixel {}; };
}

Canvas::Canvas (int w, int h) : width (w), height (h), pixels ((size_t) (w * h)) {}

void Canvas::paint (const PixelFn& layer, int subsamples) { paint (layer, { 0, 0, width, height }, subsamples); }

// With n = 2, each pixel takes four samples at offsets 0.25 and 0.75. The averaged premultiplied
// sample is then composited over what is already there.
void Canvas::paint (const PixelFn& layer, juce::Rectangle<int> area, int subsamples)
{
    area = area.getIntersection ({ 0, 0, width, height });
    const auto n = std::max (1, subsamples);
    const auto weight = 1.0f / (float) (n * n);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            Pixel sum;
            for (int sy = 0; sy < n; ++sy)
            {
                for (int sx = 0; sx < n; ++sx)
                {
                    const auto p = layer ((float) x + ((float) sx + 0.5f) / (float) n,
                                          (float) y + ((float) sy + 0.5f) / (float) n);
                    sum.r += p.r;
                    sum.g += p.g;
                    sum.b += p.b;
                    sum.a += p.a;
                }
            }
            sum = { sum.r * weight, sum.g * weight, sum.b * weight, sum.a * weight };
            at (x, y) = over (sum, at (x, y));
        }
    }
}

// ARGB output divides colour by alpha to undo premultiplication. Zero alpha writes transparent
// black rather than dividing by zero, and RGB output drops alpha entirely.
juce::Image Canvas::toImage (bool withAlpha) const
{
    juce::Image image (withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    auto toByte = [] (float v) { return (juce::uint8) juce::roundToInt (clamp01 (v) * 255.0f); };

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto& p = at (x, y);
            if (withAlpha)
            {
                const auto a = clamp01 (p.a);
                if (a <= 0.0f)
                {
                    data.setPixelColour (x, y, juce::Colours::transparentBlack);
                    continue;
                }
                data.setPixelColour (x, y,
                                     juce::Colour (toByte (p.r / a), toByte (p.g / a), toByte (p.b / a), toByte (a)));
            }
            else
            {
                data.setPixelColour (x, y, juce::Colour (toByte (p.r), toByte (p.g), toByte (p.b)));
            }
        }
    }
    return image;
}

float convexEdge (float depthInside, float edgeWidth)
{
    const auto t = clamp01 (depthInside / edgeWidth);
    const auto u = 1.0f - t;
    return std::sqrt (std::max (0.0f, 1.0f - u * u));
}

// Angle measured from straight up and clockwise on screen: a point right of centre gives π/2, and
// a point above it gives 0.
float angleAround (float x, float y, float cx, float cy) { return std::atan2 (x - cx, -(y - cy)); }

float radiusAround (float x, float y, float cx, float cy) { return std::hypot (x - cx, y - cy); }
} // namespace spritegen
