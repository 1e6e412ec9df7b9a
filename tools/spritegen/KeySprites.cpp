#include "Shading.h"
#include "Sprites.h"

#include <cmath>

namespace spritegen
{
namespace
{
    // Keys and pads keep an 8-pixel margin for their shadow: the look grows a button by 4 pixels on
    // every side and halves the 28-pixel source corners, so the margin lands just outside the button.
    constexpr float margin = 8.0f;

    struct CapStyle
    {
        float corner; // outline radius of the cap
        float bevel; // width of the rounded rim
        float rimHeight; // how far the rim rises (negative: a pressed, sunken cap)
        float dish; // depth of the shallow dish just inside the rim
        Rgb top, bottom; // face colour at the top and bottom of the cap
        float specular;
        float shininess;
        float shadowAlpha; // cast shadow strength
        float shadowDrop; // cast shadow offset downwards
        float grain; // fine rubber or plastic texture amplitude
        int seed;
        Rgb halo {}; // colour of the light a lit cap spills around it
        float haloAlpha = 0.0f;
    };

    juce::Image renderCap (int width, int height, const CapStyle& style,
                           std::function<Rgb (float, float, float)> emissiveAt = {})
    {
        const juce::Rectangle<float> body (margin, margin, (float) width - 2.0f * margin,
                                           (float) height - 2.0f * margin);
        const auto distance = [body, style] (float x, float y)
        { return roundedRectDistance (x, y, body, style.corner); };

        const auto heightAt = [distance, style] (float x, float y)
        {
            const auto depth = -distance (x, y);
            const auto rim = convexEdge (depth, style.bevel) * style.rimHeight;
            // A shallow dish just inside the rim; it follows the outline so edges stay uniform.
            const auto dish = style.dish * smoothstep (style.bevel, style.bevel + 10.0f, depth);
            return rim - dish;
        };

        const auto materialAt = [distance, body, style, emissiveAt] (float x, float y)
        {
            const auto t = clamp01 ((y - body.getY()) / body.getHeight());
            auto albedo = mix (style.top, style.bottom, t);
            const auto depth = -distance (x, y);
            // A dark parting line where the cap meets its housing keeps the outline crisp when small.
            albedo = scaled (albedo, 0.45f + 0.55f * smoothstep (0.0f, 1.6f, depth));
            if (style.grain > 0.0f)
            {
                const auto g = hash01 ((int) std::floor (x * 2.0f), (int) std::floor (y * 2.0f), style.seed) - 0.5f;
                albedo = scaled (albedo, 1.0f + g * style.grain);
            }
            Material m { albedo, style.specular, style.shininess, {} };
            if (emissiveAt)
                m.emissive = emissiveAt (x, y, depth);
            return m;
        };

        Canvas canvas (width, height);
        if (style.shadowAlpha > 0.0f)
        {
            canvas.paint (softShadow (distance, 0.0f, style.shadowDrop, 4.0f, style.shadowAlpha), 2);
            canvas.paint (softShadow (distance, 0.0f, 1.0f, 1.3f, 0.55f), 2);
        }
        if (style.haloAlpha > 0.0f)
            canvas.paint (softShadow (distance, 0.0f, 0.0f, 5.0f, style.haloAlpha, style.halo), 2);
        canvas.paint (surface (distance, heightAt, materialAt), 3);
        return canvas.toImage (true);
    }

    CapStyle keyStyle()
    {
        CapStyle s;
        s.corner = 7.0f;
        s.bevel = 6.0f;
        s.rimHeight = 3.2f;
        s.dish = 0.0f;
        s.top = rgb (0x4a4c51);
        s.bottom = rgb (0x2c2e33);
        s.specular = 0.45f;
        s.shininess = 16.0f;
        s.shadowAlpha = 0.6f;
        s.shadowDrop = 2.5f;
        s.grain = 0.0f;
        s.seed = 1;
        return s;
    }

    CapStyle padStyle()
    {
        CapStyle s;
        s.corner = 14.0f;
        s.bevel = 15.0f;
        s.rimHeight = 6.0f;
        s.dish = 0.0f;
        s.top = rgb (0x46474b);
        s.bottom = rgb (0x1b1d22);
        s.specular = 0.28f;
        s.shininess = 10.0f;
        s.shadowAlpha = 0.65f;
        s.shadowDrop = 3.0f;
        s.grain = 0.05f;
        s.seed = 7;
        return s;
    }
} // namespace

juce::Image renderKey() { return renderCap (256, 96, keyStyle()); }

juce::Image renderKeyOn()
{
    // Latched: the cap sits lower, its rim falls away from the light and the face is darker.
    auto s = keyStyle();
    s.rimHeight = -2.0f;
    s.top = rgb (0x2a2c30);
    s.bottom = rgb (0x36383d);
    s.shadowAlpha = 0.35f;
    s.shadowDrop = 1.0f;
    return renderCap (256, 96, s);
}

juce::Image renderKeyHot()
{
    // Lit from inside: a warm face glowing brightest in the middle.
    auto s = keyStyle();
    s.top = rgb (0x6a2410);
    s.bottom = rgb (0x4a1a0c);
    s.shadowAlpha = 0.35f;
    s.halo = rgb (0xfd3d01);
    s.haloAlpha = 0.45f;
    const auto glow = rgb (0xfd5a1e);
    return renderCap (256, 96, s,
                      [glow] (float, float y, float depth)
                      {
                          // Brightest across the middle of the face, like a lamp behind a diffuser.
                          const auto band = std::exp (-std::pow ((y - 48.0f) / 30.0f, 2.0f));
                          return scaled (glow, (0.35f + 0.35f * band) * smoothstep (2.0f, 12.0f, depth));
                      });
}

juce::Image renderTrigger()
{
    auto s = keyStyle();
    s.corner = 12.0f;
    s.bevel = 8.0f;
    s.rimHeight = 4.5f;
    s.dish = 1.5f;
    s.top = rgb (0x47484b);
    s.bottom = rgb (0x15171c);
    s.specular = 0.55f;
    s.shininess = 22.0f;
    s.shadowAlpha = 0.7f;
    s.shadowDrop = 3.0f;
    return renderCap (256, 96, s);
}

juce::Image renderPad() { return renderCap (256, 256, padStyle()); }

juce::Image renderPadSelected()
{
    // Pressed into the housing with a faint light rim, as a selected rubber pad looks under a lamp.
    auto s = padStyle();
    s.rimHeight = 4.0f;
    s.dish = 0.0f;
    s.top = rgb (0x5a5c61);
    s.bottom = rgb (0x2a2c31);
    s.shadowAlpha = 0.45f;
    s.shadowDrop = 1.5f;
    const auto rim = rgb (0xffffff);
    return renderCap (
        256, 256, s,
        [rim] (float, float, float depth)
        { return scaled (rim, 0.16f * (1.0f - smoothstep (1.5f, 5.0f, depth)) * smoothstep (0.0f, 1.5f, depth)); });
}
} // namespace spritegen
