/*
 * Builds a contact sheet of the generated sprites. Every sprite is drawn at its own size, shrunk
 * to fit a 180 px cell and labelled with its name and pixel size, first in a grid on a light
 * chassis and then again on black. Below the grids, drawInUse composes the sprites into controls
 * as the window draws them: nine-sliced buttons, pads, knobs with dots and pointers, faders and
 * switches, once on the light chassis and once on black. renderContactSheet fills the
 * name-to-image map while drawing the grids, and drawInUse then looks each sprite up by its file
 * name.
 */
#include "Sprites.h"

#include <cmath>
#include <map>

namespace spritegen
{
namespace
{
    /** Same re-colouring as the 3-D look applies at run time: the tint's hue and saturation, the
        sprite's shading kept as lightness offsets around its mean. */
    juce::Image tint (const juce::Image& source, juce::Colour colour)
    {
        float h, s, l;
        colour.getHSL (h, s, l);
        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        // HSL lightness: the mean of the largest and smallest channel, scaled to 0..1.
        auto lightness = [] (juce::Colour c)
        {
            const auto mx = std::max ({ c.getRed(), c.getGreen(), c.getBlue() });
            const auto mn = std::min ({ c.getRed(), c.getGreen(), c.getBlue() });
            return (float) (mx + mn) * 0.5f / 255.0f;
        };
        // The mean counts only pixels at least half opaque, so transparent edges do not drag it
        // down. A sprite with no such pixel uses 0.5.
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < source.getHeight(); ++y)
            for (int x = 0; x < source.getWidth(); ++x)
                if (const auto c = in.getPixelColour (x, y); c.getAlpha() >= 128)
                {
                    sum += lightness (c);
                    ++count;
                }
        const auto mean = count > 0 ? (float) (sum / count) : 0.5f;
        juce::Image out (juce::Image::ARGB, source.getWidth(), source.getHeight(), true);
        juce::Image::BitmapData o (out, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < source.getHeight(); ++y)
            for (int x = 0; x < source.getWidth(); ++x)
            {
                const auto c = in.getPixelColour (x, y);
                // Each pixel's offset from the mean is kept around the tint's lightness and
                // clamped to 0..1. For example, a tint at 0.5 with a mean of 0.3 turns a pixel at
                // 0.4 into 0.6. Alpha is copied unchanged.
                const auto target = juce::jlimit (0.0f, 1.0f, l + (lightness (c) - mean));
                o.setPixelColour (x, y, juce::Colour::fromHSL (h, s, target, (float) c.getAlpha() / 255.0f));
            }
        return out;
    }

    /** The look's nine-slice: source corners of 28 pixels, destination corners of 14. */
    void nineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
    {
        const auto iw = image.getWidth(), ih = image.getHeight();
        // Destination corners are 14 but never more than half the area, and source corners are 28
        // but never more than half the image, so opposite corners never overlap.
        const auto c = std::min ({ 14.0f, area.getWidth() / 2.0f, area.getHeight() / 2.0f });
        const auto s = std::min ({ 28, iw / 2, ih / 2 });
        // Four cuts per axis split both the image and the area into a 3 x 3 grid of matching
        // pieces.
        const int sx[] = { 0, s, iw - s, iw };
        const int sy[] = { 0, s, ih - s, ih };
        const float dx[] = { area.getX(), area.getX() + c, area.getRight() - c, area.getRight() };
        const float dy[] = { area.getY(), area.getY() + c, area.getBottom() - c, area.getBottom() };
        g.setOpacity (1.0f);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
            {
                auto x0 = dx[col], x1 = dx[col + 1], y0 = dy[row], y1 = dy[row + 1];
                // A piece with no width or height is skipped. A 20 x 20 button expanded by 4 is 28
                // x 28, so c is 14, the middle row and column vanish, and only the corners are
                // drawn.
                if (x1 - x0 <= 0.0f || y1 - y0 <= 0.0f)
                    continue;
                if (col == 1)
                {
                    // Middle pieces grow 1.5 px on each side, so the stretched pieces overlap
                    // their neighbours instead of meeting edge to edge.
                    x0 -= 1.5f;
                    x1 += 1.5f;
                }
                if (row == 1)
                {
                    y0 -= 1.5f;
                    y1 += 1.5f;
                }
                const auto piece =
                    image.getClippedImage ({ sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row] });
                g.drawImage (piece, { x0, y0, x1 - x0, y1 - y0 }, juce::RectanglePlacement::stretchToFit);
            }
    }

    juce::Font labelFont (float height)
    {
        // The typeface is loaded once per process from a path relative to the working directory.
        // If the file cannot be read, the Ptr stays null and labels use the default font at the
        // requested height.
        static juce::Typeface::Ptr face = []
        {
            const auto file =
                juce::File::getCurrentWorkingDirectory().getChildFile ("resources/fonts/chakra-petch-600.ttf");
            juce::MemoryBlock data;
            if (file.loadFileAsData (data))
                return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
            return juce::Typeface::Ptr();
        }();
        return face != nullptr ? juce::Font (face).withHeight (height) : juce::Font (height);
    }

    void label (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour)
    {
        g.setColour (colour);
        g.setFont (labelFont (12.0f));
        // The text is centred and may wrap onto at most two lines within the area.
        g.drawFittedText (text, area, juce::Justification::centred, 2);
    }

    void drawKnobPointer (juce::Graphics& g, juce::Point<float> centre, float radius, float r2, float angle,
                          juce::Colour colour)
    {
        // Angle 0 points straight up and positive angles turn clockwise, because screen y grows
        // downward. The line runs from 16 % of the radius out to r2.
        const juce::Point<float> dir (std::sin (angle), -std::cos (angle));
        juce::Path p;
        p.startNewSubPath (centre + dir * (0.16f * radius));
        p.lineTo (centre + dir * r2);
        const juce::PathStrokeType stroke (0.1f * radius, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // A half-black copy of the stroke, shifted down by 3 % of the radius, is drawn first as
        // the pointer's shadow.
        g.strokePath (p, stroke, juce::AffineTransform::translation (0.0f, 0.03f * radius));
        g.setColour (colour);
        g.strokePath (p, stroke);
    }

    /** One strip of controls as the window draws them, on one chassis colour. */
    void drawInUse (juce::Graphics& g, std::map<juce::String, juce::Image>& s, juce::Rectangle<int> area,
                    juce::Colour chassis, bool dark)
    {
        const auto accent = juce::Colour (0xfffd3d01);
        const auto text = juce::Colour (0xff9d9e9b);
        g.setColour (chassis);
        g.fillRect (area);

        // Buttons, nine-sliced from the key sprites and their tints.
        const auto key = s["spr_key_dark.png"];
        struct Button
        {
            juce::String name;
            juce::Image image;
            bool dimOverlay;
            int width;
        };
        // ON, MODULE and HEADER are the key sprite re-coloured by tint. DIM gets a translucent
        // accent overlay drawn over its own sprite.
        const Button buttons[] = {
            { "KEY", key, false, 64 },
            { "DIM", s["spr_key_on_dark.png"], true, 64 },
            { "ON", tint (key, accent), false, 64 },
            { "MODULE", tint (key, juce::Colour (0xff929390)), false, 76 },
            { "HEADER", tint (key, juce::Colour (0xff3d3d3d)), false, 76 },
            { "PAD BTN", s["spr_pad_dark.png"], false, 76 },
            { "TRIGGER", s["spr_trigger_dark.png"], false, 96 },
            { "HOT", s["spr_key_hot_dark.png"], false, 64 },
        };
        // Buttons are 24 high and advance by their width plus 14. After the eight buttons, x is 20
        // + 580 + 112 = 712 past the area's left edge, where the two small buttons start.
        auto x = (float) area.getX() + 20.0f;
        const auto y = (float) area.getY() + 20.0f;
        for (const auto& b : buttons)
        {
            const juce::Rectangle<float> r (x, y, (float) b.width, 24.0f);
            // The sprite is drawn 4 px larger than the button on every side, around the rectangle
            // the label uses.
            nineSlice (g, b.image, r.expanded (4.0f));
            if (b.dimOverlay)
            {
                g.setColour (accent.withAlpha (0.45f));
                g.fillRoundedRectangle (r.reduced (0.5f), 2.0f);
            }
            // ON's label is dark to stand out on the accent tint; every other label uses the grey
            // text colour.
            g.setColour (b.name == "ON" ? juce::Colour (0xff12151b) : text);
            g.setFont (labelFont (11.0f));
            g.drawText (b.name, r, juce::Justification::centred);
            x += (float) b.width + 14.0f;
        }
        // Small buttons: corners only, and a short one.
        nineSlice (g, key, juce::Rectangle<float> (x, y, 20.0f, 20.0f).expanded (4.0f));
        nineSlice (g, key, juce::Rectangle<float> (x + 34.0f, y, 40.0f, 24.0f).expanded (4.0f));

        // Pads: plain, lit (accent overlay), and one with the pads colour of a skin.
        const auto pad = s["spr_pad_dark.png"];
        const auto padAccent = tint (pad, accent);
        auto px = (float) area.getX() + 20.0f;
        const auto py = (float) area.getY() + 70.0f;
        // Four 112 x 92 pads advance by 124, so px ends 516 past the left edge. Pad 2 (i == 1)
        // gets the accent overlay and a dark label, and pad 4 is tinted with a skin's pads colour.
        for (int i = 0; i < 4; ++i)
        {
            const juce::Rectangle<float> r (px, py, 112.0f, 92.0f);
            g.setOpacity (1.0f);
            g.drawImage (i == 3 ? tint (pad, juce::Colour (0xff46474b)) : pad, r.expanded (4.0f),
                         juce::RectanglePlacement::stretchToFit);
            if (i == 1)
            {
                g.setOpacity (1.0f);
                g.drawImage (padAccent, r.expanded (4.0f), juce::RectanglePlacement::stretchToFit);
            }
            g.setColour (i == 1 ? juce::Colour (0xff12151b) : text);
            g.setFont (labelFont (17.0f).boldened());
            g.drawText (juce::String ("PAD ") + juce::String (i + 1), r.reduced (15.0f, 20.0f).withHeight (24.0f),
                        juce::Justification::centredLeft);
            px += 124.0f;
        }

        // Knobs: plain knob with its value dot, and the module knob with its pointer.
        auto kx = px + 20.0f;
        const auto plain = dark ? s["spr_knob_dark_photo.png"] : s["spr_knob_dark.png"];
        for (int i = 0; i < 3; ++i)
        {
            // The traced sizes are d = 58.88, radius 29.44, d2 about 46.5 and a sprite side of
            // about 54.6.
            const auto d = 64.0f * 0.92f;
            const auto radius = d / 2.0f;
            const juce::Point<float> centre (kx + 32.0f, py + 30.0f);
            const auto d2 = 0.79f * d;
            const auto side = d2 / 0.8518519f;
            g.setOpacity (1.0f);
            g.drawImage (plain, juce::Rectangle<float> (side, side).withCentre (centre),
                         juce::RectanglePlacement::centred);
            // The three knobs sit at -2.4, 0 and +2.4 radians: the start, middle and end of the
            // sweep.
            const auto angle = -2.4f + 2.4f * (float) i;
            const juce::Point<float> dir (std::sin (angle), -std::cos (angle));
            const auto p = centre + dir * (0.51f * radius);
            const auto dot = 0.127f * radius;
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            // The value dot is drawn at 51 % of the radius, over a slightly larger black dot
            // shifted 0.6 px down as its shadow.
            g.fillEllipse (juce::Rectangle<float> (1.24f * dot, 1.24f * dot).withCentre (p.translated (0.0f, 0.6f)));
            g.setColour (accent);
            g.fillEllipse (juce::Rectangle<float> (1.1f * dot, 1.1f * dot).withCentre (p));

            // The module knob sits 50 px below the plain one, 46 px across, with a soft shadow
            // offset down and right under its sprite.
            const juce::Point<float> mc (kx + 32.0f, py + 80.0f);
            const auto md = 46.0f;
            g.setColour (juce::Colours::black.withAlpha (0.25f));
            g.fillEllipse (mc.x - md / 2 + 0.02f * md, mc.y - md / 2 + 0.05f * md, md, md);
            g.setOpacity (1.0f);
            g.drawImage (s["spr_knob_needle_light.png"],
                         juce::Rectangle<float> (0.93f * md, 0.93f * md).withCentre (mc),
                         juce::RectanglePlacement::centred);
            drawKnobPointer (g, mc, md / 2.0f, 0.72f * md / 2.0f, angle, accent);
            kx += 70.0f;
        }

        // Faders: groove, accent fill and the cap, orange and green.
        auto fy = py + 10.0f;
        // After three knobs at 70 px each, kx is 746 past the left edge, so the faders start at
        // 766.
        const auto fx = kx + 20.0f;
        for (int green = 0; green < 2; ++green)
        {
            const auto cy = fy + 17.0f;
            const juce::Rectangle<float> groove (fx, cy - 4.0f, 200.0f, 8.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0f1116), 0.0f, groove.getY(),
                                                     juce::Colour (0xff171a20), 0.0f, groove.getBottom(), false));
            g.fillRoundedRectangle (groove, 4.0f);
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.drawRoundedRectangle (groove, 4.0f, 1.0f);
            // The fill runs 120 of the groove's 200 px, ending at the cap's centre.
            const auto position = fx + 120.0f;
            const auto fill = green ? juce::Colour (0xff00ff88) : accent;
            g.setGradientFill (juce::ColourGradient (fill.darker (0.4f), fx, 0.0f, fill, position, 0.0f, false));
            g.fillRoundedRectangle ({ fx, cy - 4.0f, position - fx, 8.0f }, 4.0f);
            const auto cap =
                s[juce::String ("spr_fader_cap_") + (dark ? "dark" : "light") + (green ? "_green" : "") + ".png"];
            // The cap is scaled to 34 px high, keeping the sprite's aspect ratio.
            const auto capW = (float) cap.getWidth() * 34.0f / (float) cap.getHeight();
            const juce::Rectangle<float> capRect (position - capW / 2.0f, cy - 17.0f, capW, 34.0f);
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillRoundedRectangle (capRect.translated (0.0f, 2.0f), 3.0f);
            g.setOpacity (1.0f);
            g.drawImage (cap, capRect, juce::RectanglePlacement::centred);
            fy += 48.0f;
        }

        // Switches at their drawn size, off and on with the look's own thumb and track over them.
        const auto sx = fx + 230.0f;
        for (int on = 0; on < 2; ++on)
        {
            const auto sy = py + 20.0f + 30.0f * (float) on;
            g.setOpacity (1.0f);
            g.drawImage (on ? s["spr_switch_on_dark.png"] : s["spr_switch_off_dark.png"],
                         { sx - 3.0f, sy - 3.0f, 27.0f, 17.0f }, juce::RectanglePlacement::stretchToFit);
            if (on)
            {
                g.setColour (accent);
                g.fillRoundedRectangle ({ sx + 2.0f, sy + 2.5f, 6.7562f, 6.0f }, 1.5f);
                g.setColour (juce::Colour (0xff717274));
                g.fillRoundedRectangle ({ sx + 10.7562f, sy + 1.5719f, 9.7314f, 7.8562f }, 2.0f);
            }
            g.setColour (text);
            g.setFont (labelFont (11.0f));
            g.drawText (on ? "ON" : "OFF", juce::Rectangle<float> (sx + 27.0f, sy - 3.0f, 40.0f, 17.0f),
                        juce::Justification::centredLeft);
        }
    }
} // namespace

juce::Image renderContactSheet (const std::vector<std::pair<juce::String, juce::Image>>& sprites)
{
    constexpr int width = 1500, cell = 180;
    // 1500 / 180 gives 8 columns; the last 60 px of the width stay empty.
    const int columns = width / cell;
    const int rows = ((int) sprites.size() + columns - 1) / columns;
    // Each row is a 180 px cell plus 24 px for its label, and there are two passes. With 20
    // sprites there are 3 rows, 612 px per pass and 1224 in all, and 400 more for the two strips.
    const int spriteRows = rows * 2 * (cell + 24);
    const int height = spriteRows + 2 * 200;

    juce::Image sheet (juce::Image::RGB, width, height, true);
    juce::Graphics g (sheet);
    std::map<juce::String, juce::Image> byName;

    // Every sprite at its own size (shrunk to fit a cell), first on the light chassis, then on black.
    for (int pass = 0; pass < 2; ++pass)
    {
        const auto chassis = pass == 0 ? juce::Colour (0xff929390) : juce::Colours::black;
        const auto top = pass * rows * (cell + 24);
        g.setColour (chassis);
        g.fillRect (0, top, width, rows * (cell + 24));
        for (size_t i = 0; i < sprites.size(); ++i)
        {
            const auto& [name, image] = sprites[i];
            // The map is filled in both passes with the same images. If two sprites share a name,
            // the later one is the one drawInUse sees.
            byName[name] = image;
            const auto col = (int) i % columns, row = (int) i / columns;
            const juce::Rectangle<int> box (col * cell, top + row * (cell + 24), cell, cell);
            // constrainedWithin shrinks an image to the 160 x 160 inner box, keeping its aspect
            // ratio; smaller images stay at their own size, centred in the cell.
            const auto fit = juce::Rectangle<float> ((float) image.getWidth(), (float) image.getHeight())
                                 .constrainedWithin (box.reduced (10).toFloat())
                                 .withCentre (box.toFloat().getCentre());
            g.setOpacity (1.0f);
            g.drawImage (image, fit, juce::RectanglePlacement::centred);
            // The label drops the extension and adds the size, so a 100 x 80 spr_pad_dark.png
            // reads "spr_pad_dark 100x80". The label box starts 6 px above the cell's bottom,
            // inside the 24 px row gap.
            label (g,
                   name.upToLastOccurrenceOf (".", false, false) + " " + juce::String (image.getWidth()) + "x"
                       + juce::String (image.getHeight()),
                   { box.getX(), box.getBottom() - 6, cell, 28 },
                   pass == 0 ? juce::Colour (0xff1d1e20) : juce::Colour (0xff9d9e9b));
        }
    }

    // The strips come after both sprite passes. The dark flag switches the plain knob to the photo
    // sprite and the fader caps to their dark files.
    drawInUse (g, byName, { 0, spriteRows, width, 200 }, juce::Colour (0xff929390), false);
    drawInUse (g, byName, { 0, spriteRows + 200, width, 200 }, juce::Colours::black, true);
    return sheet;
}
} // namespace spritegen
