/*
 * Draws three small control sprites in software: a fader cap, a two-state slide switch and a
 * slider thumb. Each function describes its shapes as signed-distance lambdas, builds height and
 * material lambdas on top of them, and paints layers onto a Canvas from back to front, so a shadow
 * or glow goes down before the lit surface that sits on it. Every paint composites over what is
 * already there, so reordering the calls changes what covers what. Each function returns an 8-bit
 * image with alpha.
 */
#include "Shading.h"
#include "Sprites.h"

#include <cmath>

namespace spritegen
{
juce::Image renderFaderCap (bool light, bool green)
{
    // A console fader cap seen from above: two scooped grip halves with ribs, and a lit index line
    // across the middle that marks the value. The look shrinks it to 34 pixels high, so the shapes
    // are bold.
    const auto height = light ? 290 : 295;
    // The body leaves 5 pixels on the left, right and bottom and 4 at the top for the shadow; for
    // the 290-pixel cap it spans y 4 to 285.
    const juce::Rectangle<float> body (5.0f, 4.0f, 110.0f, (float) height - 9.0f);
    const auto corner = 16.0f;
    // midY is the index line; for the 290-pixel cap it is 4 + 281 / 2 = 144.5.
    const auto midY = body.getCentreY();

    const auto baseColour = light ? rgb (0xd2d3cf) : rgb (0x3a3b40);
    const auto lineColour = green ? rgb (0x14f08c) : rgb (0xfd3d01);

    const auto distance = [body, corner] (float x, float y) { return roundedRectDistance (x, y, body, corner); };
    const auto heightAt = [distance, body, midY] (float x, float y)
    {
        const auto depth = -distance (x, y);
        // The rim rises over the outer 9 pixels of depth to a plateau of height 7.
        auto h = 7.0f * convexEdge (depth, 9.0f);
        const auto half = body.getHeight() * 0.5f;
        // t is 0 on the index line and 1 at either end, so sin(pi t) is zero at both and deepest
        // halfway; with a 281-pixel body that is about 70 pixels from the line.
        const auto t = clamp01 (std::abs (y - midY) / half);
        // inner keeps the scoop and the groove off the bevel: nothing within 8 pixels of the
        // outline, full strength from 16.
        const auto inner = smoothstep (8.0f, 16.0f, depth);
        // Each half dips into a scoop between the index ridge and the end of the cap.
        h -= 4.5f * std::sin (juce::MathConstants<float>::pi * t) * inner;
        // Grip ribs across the scoops, clear of the index line and the ends.
        const auto ribs =
            std::pow (0.5f + 0.5f * std::cos ((y - midY) * juce::MathConstants<float>::twoPi / 15.0f), 6.0f);
        // Ribs repeat every 15 pixels from the index line, and the sixth power narrows them to
        // thin ridges; they fade in from 16 pixels off the line and from 14 pixels inside the
        // outline.
        h += 1.6f * ribs * smoothstep (16.0f, 22.0f, std::abs (y - midY)) * smoothstep (14.0f, 22.0f, depth);
        // The index groove.
        h -= 2.0f * std::exp (-std::pow ((y - midY) / 5.0f, 2.0f)) * inner;
        return h;
    };
    const auto materialAt = [distance, body, midY, baseColour, lineColour, light] (float x, float y)
    {
        const auto depth = -distance (x, y);
        const auto t = clamp01 ((y - body.getY()) / body.getHeight());
        // The shade falls from top to bottom: the light cap goes from 1.04 to 0.94 of its base
        // colour, the dark one from 1.12 to 0.90.
        auto albedo = scaled (baseColour, light ? 1.04f - 0.10f * t : 1.12f - 0.22f * t);
        // The outermost 2 pixels darken, down to 0.45 of the colour right at the outline.
        albedo = scaled (albedo, 0.45f + 0.55f * smoothstep (0.0f, 2.0f, depth));
        // The dark cap gets the stronger highlight (0.5 against 0.35); emissive starts at zero and
        // stays so off the line.
        Material m { albedo, light ? 0.35f : 0.5f, 16.0f, {} };
        // onLine is 1 within 3 pixels of midY and fades out by 5; it is also held 8 to 12 pixels
        // back from the outline, so the line stops short of the sides.
        const auto onLine = (1.0f - smoothstep (3.0f, 5.0f, std::abs (y - midY))) * smoothstep (8.0f, 12.0f, depth);
        if (onLine > 0.0f)
        {
            m.albedo = mix (m.albedo, lineColour, onLine);
            // Emissive is added after lighting, so the line stays bright whatever its normal, up
            // to 0.35 of the line colour.
            m.emissive = scaled (lineColour, 0.35f * onLine);
        }
        return m;
    };

    Canvas canvas (120, height);
    // The shadow drops 2 pixels and is sampled 2 x 2 per pixel; the surface uses 3 x 3.
    canvas.paint (softShadow (distance, 0.0f, 2.0f, 2.5f, 0.55f), 2);
    canvas.paint (surface (distance, heightAt, materialAt), 3);
    return canvas.toImage (true);
}

juce::Image renderSwitch (bool on)
{
    // A slide switch at twice its drawn size: a slot sunk into the panel and a ribbed thumb. The
    // look draws its own thumb and lamp track over the switched-on sprite at the same places.
    const juce::Rectangle<float> slot (6.0f, 6.0f, 42.0f, 22.0f);
    // The thumb sits at the left end when off and at the right end when on; both positions stay
    // inside the slot, which spans x 6 to 48 (the on thumb ends at 46.97).
    const juce::Rectangle<float> thumb (on ? 27.51f : 7.02f, 9.14f, 19.46f, 15.71f);
    // The lamp track lies under the thumb's off position, so it is uncovered only when the switch
    // is on.
    const juce::Rectangle<float> track (10.0f, 11.0f, 13.5f, 12.0f);
    const auto accent = rgb (0xfd3d01);

    const auto slotDistance = [slot] (float x, float y) { return roundedRectDistance (x, y, slot, 5.0f); };
    const auto thumbDistance = [thumb] (float x, float y) { return roundedRectDistance (x, y, thumb, 4.0f); };
    const auto trackDistance = [track] (float x, float y) { return roundedRectDistance (x, y, track, 3.0f); };

    Canvas canvas (54, 34);
    // The panel's lip catches light under the slot.
    canvas.paint (softShadow (slotDistance, 0.0f, 1.2f, 1.0f, 0.25f, { 1.0f, 1.0f, 1.0f }), 3);
    // The negative height makes the rim fall 3 pixels inward, so its normals face the other way
    // from a raised edge and the slot looks sunk. Its colour runs from near black at the top to
    // dark grey at the bottom and is halved at the outline; 4 x 4 samples per pixel.
    canvas.paint (surface (
                      slotDistance,
                      [slotDistance] (float x, float y) { return -3.0f * convexEdge (-slotDistance (x, y), 3.0f); },
                      [slot, slotDistance] (float x, float y)
                      {
                          const auto t = clamp01 ((y - slot.getY()) / slot.getHeight());
                          auto albedo = mix (rgb (0x0d0f13), rgb (0x2e3034), t);
                          albedo = scaled (albedo, 0.5f + 0.5f * smoothstep (0.0f, 1.2f, -slotDistance (x, y)));
                          return Material { albedo, 0.25f, 12.0f, {} };
                      }),
                  4);
    // Only the on sprite lights the track: first a glow with no offset, then a flat surface whose
    // normal faces the viewer, with no highlight and an emissive term that falls from 0.45 to 0.20
    // of the tinted accent from top to bottom.
    if (on)
    {
        canvas.paint (softShadow (trackDistance, 0.0f, 0.0f, 3.0f, 0.45f, accent), 3);
        canvas.paint (surface (
                          trackDistance, [] (float, float) { return 0.0f; },
                          [accent, track] (float, float y)
                          {
                              const auto t = clamp01 ((y - track.getY()) / track.getHeight());
                              return Material { scaled (accent, 0.75f), 0.0f, 10.0f,
                                                scaled (added (accent, { 0.2f, 0.2f, 0.1f }), 0.45f - 0.25f * t) };
                          }),
                      4);
    }
    // The thumb's shadow and body come after the track, so they cover it wherever they overlap.
    canvas.paint (softShadow (thumbDistance, 0.0f, 1.5f, 1.8f, 0.7f), 3);
    canvas.paint (surface (
                      thumbDistance,
                      [thumbDistance, thumb] (float x, float y)
                      {
                          auto h = 4.0f * convexEdge (-thumbDistance (x, y), 3.0f);
                          // cos(1.9 (x - centre)) repeats about every 3.3 pixels, which gives
                          // upright ribs across the thumb.
                          const auto ribs = std::pow (0.5f + 0.5f * std::cos ((x - thumb.getCentreX()) * 1.9f), 4.0f);
                          // Ribs appear only from 3 to 4.5 pixels inside the outline and within
                          // 4.5 to 6 pixels of the centre, which leaves the ends smooth.
                          const auto inside = smoothstep (3.0f, 4.5f, -thumbDistance (x, y))
                                              * (1.0f - smoothstep (4.5f, 6.0f, std::abs (x - thumb.getCentreX())));
                          return h + 0.9f * ribs * inside;
                      },
                      [thumb, thumbDistance] (float x, float y)
                      {
                          const auto t = clamp01 ((y - thumb.getY()) / thumb.getHeight());
                          auto albedo = mix (rgb (0x8a8b8d), rgb (0x5a5b5d), t);
                          albedo = scaled (albedo, 0.5f + 0.5f * smoothstep (0.0f, 1.0f, -thumbDistance (x, y)));
                          return Material { albedo, 0.5f, 16.0f, {} };
                      }),
                  4);
    return canvas.toImage (true);
}

juce::Image renderThumb()
{
    // An upright slider thumb: a grey block with a bevelled edge, grip ribs and a white index line.
    const juce::Rectangle<float> body (3.0f, 2.0f, 18.0f, 30.0f);
    // For this body midY is 2 + 30 / 2 = 17.
    const auto midY = body.getCentreY();
    const auto distance = [body] (float x, float y) { return roundedRectDistance (x, y, body, 4.0f); };

    Canvas canvas (24, 36);
    canvas.paint (softShadow (distance, 0.0f, 1.6f, 2.0f, 0.6f), 3);
    canvas.paint (surface (
                      distance,
                      [distance, midY] (float x, float y)
                      {
                          auto h = 3.5f * convexEdge (-distance (x, y), 3.5f);
                          // Horizontal ribs come about every 3.9 pixels (2 pi / 1.6); they are
                          // cleared within 3 to 4 pixels of midY, so the index line sits on a flat
                          // band.
                          const auto ribs = std::pow (0.5f + 0.5f * std::cos ((y - midY) * 1.6f), 4.0f);
                          h += 0.7f * ribs * smoothstep (3.0f, 4.0f, std::abs (y - midY))
                               * smoothstep (3.0f, 4.5f, -distance (x, y));
                          return h;
                      },
                      [distance, body, midY] (float x, float y)
                      {
                          const auto t = clamp01 ((y - body.getY()) / body.getHeight());
                          // Lighter grey at the top fades to darker grey at the bottom, and the
                          // colour is halved at the outline.
                          auto albedo = mix (rgb (0x86878a), rgb (0x505154), t);
                          albedo = scaled (albedo, 0.5f + 0.5f * smoothstep (0.0f, 1.0f, -distance (x, y)));
                          // The white line is full within 0.6 pixels of midY, gone by 1.2, and
                          // starts 2.5 to 3.5 pixels inside the edge.
                          const auto line = (1.0f - smoothstep (0.6f, 1.2f, std::abs (y - midY)))
                                            * smoothstep (2.5f, 3.5f, -distance (x, y));
                          albedo = mix (albedo, rgb (0xf2f2f0), line);
                          return Material { albedo, 0.45f, 16.0f, {} };
                      }),
                  4);
    return canvas.toImage (true);
}
} // namespace spritegen
