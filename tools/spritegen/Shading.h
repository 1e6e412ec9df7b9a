#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** A tiny software shader for the sprite generator: shapes are signed distance fields, relief is a
    height field whose numeric gradient gives the surface normal, and every pixel is lit by one key
    light from the upper left plus ambient light. Layers are evaluated at several sub-samples per
    pixel and composited over each other in premultiplied floating point, so edges stay smooth
    without relying on a vector rasteriser. */
namespace spritegen
{
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

Vec3 normalised (Vec3 v);
float dot (Vec3 a, Vec3 b);

struct Rgb
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

Rgb rgb (juce::uint32 hex);
Rgb mix (Rgb a, Rgb b, float t);
Rgb scaled (Rgb c, float k);
Rgb added (Rgb a, Rgb b);

/** Premultiplied colour with coverage. */
struct Pixel
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

Pixel opaque (Rgb c, float alpha);
Pixel over (Pixel top, Pixel bottom);

float clamp01 (float v);
float smoothstep (float edge0, float edge1, float v);

// Signed distances: negative inside.
float circleDistance (float x, float y, float cx, float cy, float radius);
float roundedRectDistance (float x, float y, juce::Rectangle<float> r, float corner);

/** Smooth deterministic value noise in 0..1 (seeded lattice, cubic interpolation). */
float valueNoise (float x, float y, int seed);
/** Hash of an integer lattice point, 0..1. */
float hash01 (int x, int y, int seed);

struct Material
{
    Rgb albedo;
    float specular = 0.2f; // strength of the key light's highlight
    float shininess = 20.0f;
    Rgb emissive; // added after lighting, for lamps and glowing parts
};

/** The key light: from the upper left, raised towards the viewer. */
Vec3 keyLight();

/** Lights one material with the given normal; a face looking straight at the viewer keeps its
    albedo exactly, slopes toward the light brighten and slopes away darken. */
Rgb shade (const Material& material, Vec3 normal);

using HeightFn = std::function<float (float x, float y)>;
using DistanceFn = std::function<float (float x, float y)>;
using MaterialFn = std::function<Material (float x, float y)>;
using PixelFn = std::function<Pixel (float x, float y)>;

Vec3 normalFromHeight (const HeightFn& height, float x, float y, float step = 0.35f);

/** A lit surface: covered where distance < 0, shaded from the height field's normal. */
PixelFn surface (DistanceFn distance, HeightFn height, MaterialFn material);

/** A soft shadow (or glow) of a shape, offset and blurred by a smooth falloff of its distance. */
PixelFn softShadow (DistanceFn distance, float dx, float dy, float blur, float alpha, Rgb colour = {});

/** Plain coverage of a shape in one colour. */
PixelFn fill (DistanceFn distance, Rgb colour, float alpha = 1.0f);

class Canvas
{
public:
    Canvas (int width, int height);

    int getWidth() const { return width; }
    int getHeight() const { return height; }

    /** Evaluates layer at subsamples x subsamples points per pixel, averages them and composites the
        result over what is already there. */
    void paint (const PixelFn& layer, int subsamples = 3);

    /** Same, limited to one rectangle of pixels (for large images where a layer is local). */
    void paint (const PixelFn& layer, juce::Rectangle<int> area, int subsamples);

    Pixel& at (int x, int y) { return pixels[(size_t) (y * width + x)]; }
    const Pixel& at (int x, int y) const { return pixels[(size_t) (y * width + x)]; }

    /** 8-bit image; withAlpha false gives an opaque RGB image (the canvas is composited over black). */
    juce::Image toImage (bool withAlpha) const;

private:
    int width, height;
    std::vector<Pixel> pixels;
};

/** Height of a rounded, convex edge of the given width: 0 at the outline, rising to 1 inside. */
float convexEdge (float depthInside, float width);

/** Polar helpers around a centre. */
float angleAround (float x, float y, float cx, float cy);
float radiusAround (float x, float y, float cx, float cy);
} // namespace spritegen
