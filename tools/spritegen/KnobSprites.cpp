#include "Shading.h"
#include "Sprites.h"

#include <cmath>

namespace spritegen
{
namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    /** Concentric brushing: fine rings whose brightness wanders with the radius. */
    float brushing (float r, int seed)
    {
        return 0.6f * valueNoise (r * 2.3f, 0.5f, seed) + 0.4f * valueNoise (r * 9.0f, 3.5f, seed + 1) - 0.5f;
    }

    /** The two bright sectors a turned metal face shows under one light (a conic sheen). */
    float conicSheen (float angle, float sharpness)
    {
        const auto lightAngle = -0.55f; // upper left, matching the key light
        return std::pow (std::abs (std::cos (angle - lightAngle)), sharpness);
    }

    /** Raised ridges around a skirt: 1 on a ridge, 0 between, softened so they read when small. */
    float knurl (float angle, int count)
    {
        const auto c = 0.5f + 0.5f * std::cos (angle * (float) count);
        return c * c;
    }

    struct KnobStyle
    {
        float size; // sprite side in pixels
        float bodyRadius; // outer radius of the skirt
        float capRadius; // radius of the raised top
        float skirtHeight;
        float capHeight;
        int ridges;
        Rgb skirt, cap;
        float capSpecular;
        float sheen; // strength of the turned-metal sheen on the cap
        float gloss; // strength of a soft reflected window on the cap (photographic look)
        float rimLight; // a thin back light along the lower skirt edge, so it reads on black
        int seed;
    };

    juce::Image renderKnob (const KnobStyle& s)
    {
        const auto c = s.size * 0.5f;
        const auto bodyDistance = [c, s] (float x, float y) { return circleDistance (x, y, c, c, s.bodyRadius); };

        const auto heightAt = [c, s] (float x, float y)
        {
            const auto r = radiusAround (x, y, c, c);
            if (r < s.capRadius)
                return s.skirtHeight + s.capHeight * convexEdge (s.capRadius - r, 4.0f);
            const auto a = angleAround (x, y, c, c);
            const auto band = smoothstep (s.capRadius + 3.0f, s.capRadius + 6.0f, r)
                              * (1.0f - smoothstep (s.bodyRadius - 5.0f, s.bodyRadius - 2.0f, r));
            return s.skirtHeight * convexEdge (s.bodyRadius - r, 4.5f) + 1.3f * knurl (a, s.ridges) * band;
        };

        const auto materialAt = [c, s] (float x, float y)
        {
            const auto r = radiusAround (x, y, c, c);
            const auto a = angleAround (x, y, c, c);
            Material m;
            if (r < s.capRadius)
            {
                auto albedo = scaled (s.cap, 1.0f + 0.10f * brushing (r, s.seed));
                albedo = added (albedo, scaled ({ 1.0f, 1.0f, 1.0f }, s.sheen * conicSheen (a, 7.0f)));
                if (s.gloss > 0.0f)
                {
                    // A soft window reflection, high on the left of the dome.
                    const auto gx = (x - (c - 0.32f * s.capRadius)) / (0.55f * s.capRadius);
                    const auto gy = (y - (c - 0.42f * s.capRadius)) / (0.32f * s.capRadius);
                    const auto g = std::exp (-(gx * gx + gy * gy) * 1.6f);
                    albedo = added (albedo, scaled ({ 1.0f, 1.0f, 1.0f }, s.gloss * g));
                }
                // A dark seam where the cap meets the skirt.
                albedo = scaled (albedo, 0.55f + 0.45f * smoothstep (0.0f, 1.5f, s.capRadius - r));
                m = { albedo, s.capSpecular, 24.0f, {} };
            }
            else
            {
                auto albedo = s.skirt;
                albedo = scaled (albedo, 0.6f + 0.4f * smoothstep (s.capRadius, s.capRadius + 2.0f, r));
                m = { albedo, 0.4f, 14.0f, {} };
                if (s.rimLight > 0.0f)
                {
                    const auto lower = clamp01 (std::cos (a - juce::MathConstants<float>::pi * 0.85f));
                    const auto edge = smoothstep (s.bodyRadius - 4.0f, s.bodyRadius - 1.0f, r);
                    m.emissive = scaled ({ 0.8f, 0.85f, 0.9f }, s.rimLight * lower * edge);
                }
            }
            return m;
        };

        Canvas canvas ((int) s.size, (int) s.size);
        canvas.paint (softShadow (bodyDistance, 0.0f, s.bodyRadius * 0.07f, s.bodyRadius * 0.09f, 0.6f), 2);
        canvas.paint (softShadow (bodyDistance, 0.0f, 1.5f, 2.0f, 0.6f), 2);
        canvas.paint (surface (bodyDistance, heightAt, materialAt), 3);
        return canvas.toImage (true);
    }
} // namespace

juce::Image renderKnobDark()
{
    // The plain knob's body fills 0.85 of the sprite: the rest is room for its cast shadow.
    KnobStyle s;
    s.size = 216.0f;
    s.bodyRadius = 92.0f;
    s.capRadius = 70.0f;
    s.skirtHeight = 8.0f;
    s.capHeight = 6.0f;
    s.ridges = 60;
    s.skirt = rgb (0x222326);
    s.cap = rgb (0x3c3d41);
    s.capSpecular = 0.5f;
    s.sheen = 0.14f;
    s.gloss = 0.0f;
    s.rimLight = 0.0f;
    s.seed = 11;
    return renderKnob (s);
}

juce::Image renderKnobDarkPhoto()
{
    KnobStyle s;
    s.size = 174.0f;
    s.bodyRadius = 74.0f;
    s.capRadius = 57.0f;
    s.skirtHeight = 7.0f;
    s.capHeight = 5.0f;
    s.ridges = 72;
    s.skirt = rgb (0x1a1b1d);
    s.cap = rgb (0x26272a);
    s.capSpecular = 0.7f;
    s.sheen = 0.05f;
    s.gloss = 0.22f;
    s.rimLight = 0.22f;
    s.seed = 13;
    return renderKnob (s);
}

juce::Image renderKnobStepped (int variant)
{
    constexpr float size = 216.0f, c = size * 0.5f;
    constexpr float flangeRadius = 92.0f, towerRadius = 64.0f;
    constexpr int steps = 24;

    const auto light = variant == 2;
    const auto fluo = variant == 1;
    const auto flangeColour = light ? rgb (0xc9cac6) : rgb (0x242528);
    const auto towerColour = light ? rgb (0xdcddd9) : rgb (0x36373b);
    const auto glow = rgb (0x00ff88);

    // The flange's rim is cut into detent steps: the outline steps in and out around the knob.
    const auto flangeOutline = [] (float angle)
    {
        const auto phase = std::fmod (angle / twoPi * (float) steps + 100.0f, 1.0f);
        const auto notch = smoothstep (0.0f, 0.08f, phase) * (1.0f - smoothstep (0.42f, 0.5f, phase));
        return flangeRadius - 3.5f * notch;
    };
    const auto distance = [c, flangeOutline] (float x, float y)
    { return radiusAround (x, y, c, c) - flangeOutline (angleAround (x, y, c, c)); };

    const auto heightAt = [c, flangeOutline] (float x, float y)
    {
        const auto r = radiusAround (x, y, c, c);
        if (r < towerRadius)
        {
            // A tower with a slightly dished top and one turned groove.
            const auto dish = 1.5f * (1.0f - (r / towerRadius) * (r / towerRadius));
            const auto groove = 1.2f * std::exp (-std::pow ((r - 50.0f) / 1.4f, 2.0f));
            return 6.0f + 12.0f * convexEdge (towerRadius - r, 3.5f) - dish - groove;
        }
        const auto outline = flangeOutline (angleAround (x, y, c, c));
        return 6.0f * convexEdge (outline - r, 3.0f);
    };

    const auto materialAt = [=] (float x, float y)
    {
        const auto r = radiusAround (x, y, c, c);
        const auto a = angleAround (x, y, c, c);
        Material m;
        if (r < towerRadius)
        {
            auto albedo = scaled (towerColour, 1.0f + 0.08f * brushing (r, 31));
            albedo = added (albedo, scaled ({ 1.0f, 1.0f, 1.0f }, (light ? 0.05f : 0.10f) * conicSheen (a, 8.0f)));
            albedo = scaled (albedo, 0.55f + 0.45f * smoothstep (0.0f, 1.5f, towerRadius - r));
            m = { albedo, 0.45f, 22.0f, {} };
            if (fluo)
                m.emissive = scaled (glow, 0.9f * std::exp (-std::pow ((r - 50.0f) / 1.6f, 2.0f)));
        }
        else
        {
            auto albedo = scaled (flangeColour, 0.5f + 0.5f * smoothstep (towerRadius, towerRadius + 3.0f, r));
            m = { albedo, 0.35f, 14.0f, {} };
            if (fluo)
            {
                // Light spilling from the tower's foot onto the flange.
                const auto spill = std::exp (-(r - towerRadius) / 5.0f);
                m.emissive = scaled (glow, 0.75f * spill);
            }
        }
        return m;
    };

    Canvas canvas ((int) size, (int) size);
    const auto body = [c] (float x, float y) { return circleDistance (x, y, c, c, flangeRadius); };
    canvas.paint (softShadow (body, 0.0f, 6.5f, 8.0f, 0.6f), 2);
    canvas.paint (softShadow (body, 0.0f, 1.5f, 2.0f, 0.6f), 2);
    if (fluo)
        canvas.paint (softShadow (body, 0.0f, 0.0f, 9.0f, 0.25f, glow), 2);
    canvas.paint (surface (distance, heightAt, materialAt), 3);
    return canvas.toImage (true);
}

juce::Image renderKnobNeedle (bool light)
{
    // A large flat-faced knob: the pointer is drawn over it from the hub outwards, so the face is
    // left clear and only the hub, the turned face and the knurled rim give it its shape.
    constexpr float size = 256.0f, c = size * 0.5f;
    constexpr float rimOuter = 121.0f, faceRadius = 103.0f, hubRadius = 21.0f;

    const auto face = light ? rgb (0xbfc0bc) : rgb (0x3b3c40);
    const auto rim = light ? rgb (0x2a2b2e) : rgb (0x18191b);
    const auto hub = light ? rgb (0x9a9b97) : rgb (0x2a2b2e);

    const auto distance = [c] (float x, float y) { return circleDistance (x, y, c, c, rimOuter); };
    const auto heightAt = [c] (float x, float y)
    {
        const auto r = radiusAround (x, y, c, c);
        if (r < hubRadius)
            return 12.0f + 3.5f * std::sqrt (std::max (0.0f, 1.0f - (r / hubRadius) * (r / hubRadius)));
        if (r < faceRadius)
            return 9.0f + 3.0f * convexEdge (faceRadius - r, 3.0f);
        const auto band = smoothstep (faceRadius + 3.0f, faceRadius + 6.0f, r)
                          * (1.0f - smoothstep (rimOuter - 5.0f, rimOuter - 2.0f, r));
        return 9.0f * convexEdge (rimOuter - r, 5.0f) + 1.4f * knurl (angleAround (x, y, c, c), 80) * band;
    };
    const auto materialAt = [=] (float x, float y)
    {
        const auto r = radiusAround (x, y, c, c);
        const auto a = angleAround (x, y, c, c);
        if (r < hubRadius)
        {
            auto albedo = scaled (hub, 0.6f + 0.4f * smoothstep (0.0f, 1.5f, hubRadius - r));
            return Material { albedo, 0.8f, 30.0f, {} };
        }
        if (r < faceRadius)
        {
            auto albedo = scaled (face, 1.0f + 0.09f * brushing (r, light ? 41 : 43));
            albedo = added (albedo, scaled ({ 1.0f, 1.0f, 1.0f }, (light ? 0.08f : 0.12f) * conicSheen (a, 6.0f)));
            albedo = scaled (albedo, 0.5f + 0.5f * smoothstep (0.0f, 1.5f, faceRadius - r));
            albedo = scaled (albedo, 0.7f + 0.3f * smoothstep (0.0f, 2.0f, r - hubRadius));
            return Material { albedo, 0.45f, 24.0f, {} };
        }
        return Material { scaled (rim, 0.6f + 0.4f * smoothstep (faceRadius, faceRadius + 2.0f, r)), 0.4f, 14.0f, {} };
    };

    Canvas canvas ((int) size, (int) size);
    canvas.paint (softShadow (distance, 0.0f, 2.0f, 3.0f, 0.5f), 2);
    canvas.paint (surface (distance, heightAt, materialAt), 3);
    return canvas.toImage (true);
}
} // namespace spritegen
