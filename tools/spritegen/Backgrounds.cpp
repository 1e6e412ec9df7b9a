/*
 * Paints two large bitmaps procedurally: a black metal chassis with four recessed bays and a screw
 * at each corner, and a dark picture of glowing ribbons over a receding floor grid. Each layer is
 * a function of pixel position given to Canvas::paint, and layers are painted in order, each over
 * the last. Bays and screws come from a signed distance function passed to softShadow for a shadow
 * and to surface with a height function and a Material for the lit body. Each render ends with
 * toImage.
 */
#include "Shading.h"
#include "Sprites.h"

#include <cmath>

namespace spritegen
{
namespace
{
    /** A countersunk hex screw head at (cx, cy). */
    void paintScrew (Canvas& canvas, float cx, float cy, float radius)
    {
        // head is the distance to the screw's circle. The painted area is a square four radii
        // wide, centred on the screw; at radius 14 that is 56 px, rounded out to whole pixels.
        const auto head = [cx, cy, radius] (float x, float y) { return circleDistance (x, y, cx, cy, radius); };
        const auto area = juce::Rectangle<float> (cx - radius * 2.0f, cy - radius * 2.0f, radius * 4.0f, radius * 4.0f)
                              .getSmallestIntegerContainer();
        canvas.paint (softShadow (head, 0.0f, 2.0f, 3.0f, 0.7f), area, 2);
        canvas.paint (surface (
                          head,
                          [cx, cy, radius] (float x, float y)
                          {
                              const auto r = radiusAround (x, y, cx, cy);
                              // A dome profile of height 4 at the centre falls to 0 at the rim.
                              // The max stops the square root going negative outside the radius.
                              auto h = 4.0f * std::sqrt (std::max (0.0f, 1.0f - (r / radius) * (r / radius)));
                              // Hexagonal socket: distance to a hexagon of 0.42 x radius.
                              const auto a =
                                  std::fmod (angleAround (x, y, cx, cy) + 100.0f * juce::MathConstants<float>::pi,
                                             juce::MathConstants<float>::pi / 3.0f)
                                  - juce::MathConstants<float>::pi / 6.0f;
                              // The angle is folded into one 60-degree sector and centred, so a
                              // runs from -30 to +30 degrees. The 100-pi offset keeps fmod's
                              // argument positive for negative angles. r times cos (a) is then the
                              // distance along the sector's axis, so hex is negative inside a
                              // hexagon whose apothem is 0.38 radius, which is 5.32 px at radius
                              // 14.
                              const auto hex = r * std::cos (a) - radius * 0.38f;
                              // Inside the socket the head drops by 3, easing back to the dome
                              // over the band where hex runs from -1 to 0.5.
                              h -= 3.0f * (1.0f - smoothstep (-1.0f, 0.5f, hex));
                              return h;
                          },
                          [] (float, float) {
                              return Material { rgb (0x3a3b3e), 0.6f, 24.0f, {} };
                          }),
                      area, 3);
    }

    /** A recessed bay panel with a bevelled lip, as the chassis holds its control sections. */
    void paintBay (Canvas& canvas, juce::Rectangle<float> bay, float corner)
    {
        // The painted area reaches 12 px beyond the bay on every side, so the shadow and lip drawn
        // outside the bay edge are covered.
        const auto distance = [bay, corner] (float x, float y) { return roundedRectDistance (x, y, bay, corner); };
        const auto area = bay.expanded (12.0f).getSmallestIntegerContainer();
        canvas.paint (softShadow (distance, 0.0f, -2.0f, 2.0f, 0.08f, { 1.0f, 1.0f, 1.0f }), area, 1);
        canvas.paint (surface (
                          distance,
                          [distance] (float x, float y) { return -5.0f * convexEdge (-distance (x, y), 6.0f); },
                          [bay, distance] (float x, float y)
                          {
                              // t runs from 0 at the bay's top to 1 at its bottom, blending
                              // between two dark albedos.
                              const auto t = clamp01 ((y - bay.getY()) / bay.getHeight());
                              auto albedo = mix (rgb (0x17181b), rgb (0x0f1013), t);
                              // The lip throws a soft shadow into the bay, deepest at its top.
                              const auto shade =
                                  smoothstep (0.0f, 16.0f, -distance (x, y)) * smoothstep (0.0f, 24.0f, y - bay.getY());
                              // Shade is the product of an inward term from the side edges and a
                              // downward term from the top, so the darkening is strongest in the
                              // top corners. The albedo is scaled between 0.6 and 1.
                              albedo = scaled (albedo, 0.6f + 0.4f * shade);
                              return Material { albedo, 0.25f, 10.0f, {} };
                          }),
                      area, 1);
    }
} // namespace

juce::Image renderChassisBackground()
{
    constexpr int width = 2792, height = 1500;
    Canvas canvas (width, height);

    // The chassis: anodised black metal, lighter in the middle, falling off to the edges.
    canvas.paint (
        [] (float x, float y)
        {
            // A vignette centred at half the width and 42 % of the height, with radii of 62 % and
            // 75 %. At (1396, 630), dx and dy are 0 and v is 1, giving the lighter colour.
            // Squaring v makes the fall-off toward the edges steeper.
            const auto dx = (x - width * 0.5f) / (width * 0.62f);
            const auto dy = (y - height * 0.42f) / (height * 0.75f);
            const auto v = clamp01 (1.0f - (dx * dx + dy * dy));
            return opaque (mix (rgb (0x08090b), rgb (0x1c1d21), v * v), 1.0f);
        },
        1);

    // Control bays: a header strip and the three main sections.
    paintBay (canvas, { 64.0f, 60.0f, 2664.0f, 170.0f }, 18.0f);
    paintBay (canvas, { 64.0f, 290.0f, 1250.0f, 1140.0f }, 22.0f);
    paintBay (canvas, { 1374.0f, 290.0f, 720.0f, 1140.0f }, 22.0f);
    paintBay (canvas, { 2154.0f, 290.0f, 574.0f, 1140.0f }, 22.0f);

    // Each screw sits 30 px in from a corner: 2792 - 30 = 2762 and 1500 - 30 = 1470.
    for (auto [x, y] : { std::pair { 30.0f, 30.0f }, { 2762.0f, 30.0f }, { 30.0f, 1470.0f }, { 2762.0f, 1470.0f } })
        paintScrew (canvas, x, y, 14.0f);

    return canvas.toImage (false);
}

juce::Image renderFluoSkinPicture()
{
    constexpr int width = 1400, height = 900;
    Canvas canvas (width, height);
    const auto glow = rgb (0x00ff88);

    struct Ribbon
    {
        // A ribbon's centre line is base plus amplitude times sin (x times frequency plus phase),
        // plus wobble times a second sine whose phase is 2.3 times phase. width sets the glow's
        // falloff, and strength scales its brightness.
        float base, amplitude, frequency, phase, wobble, wobbleFrequency, width, strength;
    };
    const Ribbon ribbons[] = {
        { 330.0f, 90.0f, 0.0031f, 0.4f, 25.0f, 0.011f, 2.2f, 1.0f },
        { 380.0f, 120.0f, 0.0026f, 1.7f, 18.0f, 0.009f, 1.6f, 0.7f },
        { 450.0f, 70.0f, 0.0038f, 2.9f, 30.0f, 0.007f, 3.0f, 0.85f },
        { 520.0f, 140.0f, 0.0021f, 4.2f, 22.0f, 0.013f, 1.4f, 0.55f },
        { 600.0f, 60.0f, 0.0042f, 5.1f, 12.0f, 0.017f, 1.2f, 0.45f },
    };

    canvas.paint (
        [&ribbons, glow] (float x, float y)
        {
            const auto t = y / (float) height;
            // The dark ground gets slightly lighter toward the bottom as t goes from 0 to 1.
            auto c = mix (rgb (0x07090a), rgb (0x0e1512), t);

            // Soft haze behind the ribbons.
            const auto hx = (x - width * 0.55f) / (width * 0.5f);
            const auto hy = (y - height * 0.5f) / (height * 0.35f);
            c = added (c, scaled (glow, 0.07f * std::exp (-(hx * hx + hy * hy))));

            for (const auto& r : ribbons)
            {
                const auto centre = r.base + r.amplitude * std::sin (x * r.frequency + r.phase)
                                    + r.wobble * std::sin (x * r.wobbleFrequency + r.phase * 2.3f);
                // d is the vertical distance to the ribbon's centre line. The core falls off as a
                // Gaussian, and the halo falls off exponentially over nine widths. At width 2.2
                // and d 2.2, the core is about 0.37 while the halo is still about 0.89.
                const auto d = std::abs (y - centre);
                const auto core = std::exp (-(d * d) / (r.width * r.width));
                const auto halo = std::exp (-d / (r.width * 9.0f));
                c = added (c, scaled (glow, r.strength * (0.9f * core + 0.22f * halo)));
                // Squaring the core confines the white to the very middle of each ribbon.
                c = added (c, scaled ({ 1.0f, 1.0f, 1.0f }, 0.35f * r.strength * core * core));
            }

            // A receding floor grid in the lower third.
            if (y > height * 0.68f)
            {
                // depth runs from 0 at 68 % of the height (y 612) to 1 at the bottom.
                const auto depth = (y - height * 0.68f) / (height * 0.32f);
                // Vertical lines fall where gx is a whole number, so their spacing is 90 times
                // (0.15 + depth): 13.5 px at the horizon and 103.5 px at the bottom. The power of
                // 60 keeps the lines thin.
                const auto gx = (x - width * 0.5f) / (0.15f + depth) / 90.0f;
                const auto line = std::pow (std::abs (std::cos (gx * juce::MathConstants<float>::pi)), 60.0f);
                // Row lines fall at whole values of gz. The logarithm packs the rows close near
                // the horizon and spreads them toward the bottom.
                const auto gz = std::log (1.0f + depth * 6.0f) * 5.0f;
                const auto row = std::pow (std::abs (std::cos (gz * juce::MathConstants<float>::pi)), 40.0f);
                // The grid is multiplied by depth, so it fades out at the horizon.
                c = added (c, scaled (glow, 0.18f * depth * std::max (line, row)));
            }
            // Each channel is capped at 1, because the glow terms are added without limit.
            return opaque ({ std::min (c.r, 1.0f), std::min (c.g, 1.0f), std::min (c.b, 1.0f) }, 1.0f);
        },
        1);
    return canvas.toImage (false);
}
} // namespace spritegen
