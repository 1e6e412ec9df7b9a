/*
 * Loads the embedded PNG sprites, builds the tinted copies the drawing code needs, and keeps the
 * nine-slice piece cache matched to the current images. Every operation that changes colours first
 * loads this look's palette into the theme globals, lets the flat look update them, and stores the
 * result as ownPalette. It then re-tints sprites, and re-cuts the nine-slice pieces last, because
 * the cache still holds pieces of the replaced images. A process-wide list of live looks that
 * became the default decides which look takes over when the current default is destroyed or steps
 * down.
 */
#include "Keld3dLookAndFeel.h"

#include <BinaryData.h>

#include <algorithm>
#include <vector>

namespace
{
// Tint the accent sprites carry until the look is given its theme accent (one step off the accent).
const juce::Colour kFactorySpriteAccent { 0xFFFC3C01 };
// Factory tints for the module and header keys, applied whenever no skin supplies its own.
const juce::Colour kFactoryModuleKey { 0xFF929390 };
const juce::Colour kFactoryHeaderKey { 0xFF3D3D3D };

// The nine-slice corner of every key and pad sprite, in sprite pixels.
constexpr int kKeySourceCorner = 28;

// A PNG that fails to decode yields an invalid image; the drawing code checks isValid and falls
// back.
juce::Image loadSprite (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

// Looks that have been made the process-wide default and are still alive, the latest last.
std::vector<Keld3dLookAndFeel*>& installedDefaultLooks()
{
    // Function-local static shared by every look in the process; the last entry is the most
    // recently installed.
    static std::vector<Keld3dLookAndFeel*> looks;
    return looks;
}
} // namespace

// loadSkin runs first, so every sprite and the piece cache exist before darkMode is set.
Keld3dLookAndFeel::Keld3dLookAndFeel (const vx::theme::Theme& themeToUse) : DrovakLookAndFeel (themeToUse)
{
    loadSkin();
    darkMode = false;
}

// Stepping down here stops a destroyed look from staying in the list or remaining the default.
Keld3dLookAndFeel::~Keld3dLookAndFeel() { stopBeingDefaultLook(); }

void Keld3dLookAndFeel::loadSkin()
{
    skin.knobLight = loadSprite (BinaryData::spr_knob_dark_png, BinaryData::spr_knob_dark_pngSize);
    skin.knobDark = loadSprite (BinaryData::spr_knob_dark_photo_png, BinaryData::spr_knob_dark_photo_pngSize);
    skin.pad = loadSprite (BinaryData::spr_pad_dark_png, BinaryData::spr_pad_dark_pngSize);
    skin.padSelected = loadSprite (BinaryData::spr_pad_sel_dark_png, BinaryData::spr_pad_sel_dark_pngSize);

    // The pristine copies keep the untinted pad, selected pad and lit key. setSkinColours tints
    // from them and restores them when the skin is removed.
    skin.padPristine = skin.pad;
    skin.padSelectedPristine = skin.padSelected;
    skin.padAccent = recolorPreservingLuminance (skin.pad, kFactorySpriteAccent);

    skin.key = loadSprite (BinaryData::spr_key_dark_png, BinaryData::spr_key_dark_pngSize);
    skin.keyOn = loadSprite (BinaryData::spr_key_on_dark_png, BinaryData::spr_key_on_dark_pngSize);
    skin.keyOnPristine = skin.keyOn;
    skin.keyHot = loadSprite (BinaryData::spr_key_hot_dark_png, BinaryData::spr_key_hot_dark_pngSize);

    // Every key variant is tinted from the plain key with a fixed colour until an accent or skin
    // replaces it.
    skin.keyAccent = recolorPreservingLuminance (skin.key, kFactorySpriteAccent);
    skin.keyModule = recolorPreservingLuminance (skin.key, kFactoryModuleKey);
    skin.keyHeader = recolorPreservingLuminance (skin.key, kFactoryHeaderKey);

    skin.triggerKey = loadSprite (BinaryData::spr_trigger_dark_png, BinaryData::spr_trigger_dark_pngSize);
    skin.switchOff = loadSprite (BinaryData::spr_switch_off_dark_png, BinaryData::spr_switch_off_dark_pngSize);
    skin.switchOn = loadSprite (BinaryData::spr_switch_on_dark_png, BinaryData::spr_switch_on_dark_pngSize);
    skin.thumb = loadSprite (BinaryData::spr_thumb_dark_png, BinaryData::spr_thumb_dark_pngSize);
    skin.knobSteppedDark =
        loadSprite (BinaryData::spr_knob_stepped_dark_png, BinaryData::spr_knob_stepped_dark_pngSize);
    skin.knobSteppedFluo =
        loadSprite (BinaryData::spr_knob_stepped_fluo_png, BinaryData::spr_knob_stepped_fluo_pngSize);
    skin.knobSteppedLight =
        loadSprite (BinaryData::spr_knob_stepped_light_png, BinaryData::spr_knob_stepped_light_pngSize);
    skin.knobNeedleDark = loadSprite (BinaryData::spr_knob_needle_dark_png, BinaryData::spr_knob_needle_dark_pngSize);
    skin.knobNeedleLight =
        loadSprite (BinaryData::spr_knob_needle_light_png, BinaryData::spr_knob_needle_light_pngSize);
    skin.faderCapDark = loadSprite (BinaryData::spr_fader_cap_dark_png, BinaryData::spr_fader_cap_dark_pngSize);
    skin.faderCapLight = loadSprite (BinaryData::spr_fader_cap_light_png, BinaryData::spr_fader_cap_light_pngSize);
    skin.faderCapDarkGreen =
        loadSprite (BinaryData::spr_fader_cap_dark_green_png, BinaryData::spr_fader_cap_dark_green_pngSize);
    skin.faderCapLightGreen =
        loadSprite (BinaryData::spr_fader_cap_light_green_png, BinaryData::spr_fader_cap_light_green_pngSize);

    prepareNineSlices();
}

void Keld3dLookAndFeel::prepareNineSlices()
{
    // Clears old pieces first, so none survive for images that tints have since replaced.
    nineSlices.clear();
    for (auto* sprite :
         { &skin.triggerKey, &skin.keyAccent, &skin.keyOn, &skin.pad, &skin.keyModule, &skin.keyHeader, &skin.key })
        nineSlices.prepare (*sprite, kKeySourceCorner);
}

// Refreshes the combo box text colour, which depends on the mode.
void Keld3dLookAndFeel::setDarkMode (bool dark)
{
    darkMode = dark;
    applyComboTextColour();
}

void Keld3dLookAndFeel::applyComboTextColour()
{
    setColour (juce::ComboBox::textColourId, darkMode ? theme.accent : vx::theme::comboTextOnLight);
}

// Loading this look's palette first makes the flat look start from this window's colours. With a
// skin active, the skin's colours win, so the sprites and the combo colour are left as the skin
// set them.
void Keld3dLookAndFeel::setAccentVariant (bool green)
{
    // From this look's own colours: the globals may hold another window's skin.
    usePalette();
    DrovakLookAndFeel::setAccentVariant (green);
    ownPalette = vx::theme::currentPalette();
    if (ownPalette.skinActive)
        return;

    applyComboTextColour();
    retintAccentSprites();
    prepareNineSlices();
}

// Both tints start from untinted sources, so repeated accent changes do not compound: padAccent
// uses padPristine, not the working pad, which a skin may have tinted.
void Keld3dLookAndFeel::retintAccentSprites()
{
    skin.keyAccent = recolorPreservingLuminance (skin.key, theme.accent);
    skin.padAccent = recolorPreservingLuminance (skin.padPristine, theme.accent);
}

// A null argument removes the skin: the pads and lit key go back to their pristine images, and the
// module and header keys to their factory tints.
void Keld3dLookAndFeel::setSkinColours (const vx::theme::SkinColours* newColours)
{
    usePalette();
    DrovakLookAndFeel::setSkinColours (newColours);
    ownPalette = vx::theme::currentPalette();
    applyComboTextColour();

    if (newColours != nullptr)
    {
        skin.pad = recolorPreservingLuminance (skin.padPristine, newColours->pads);
        skin.padSelected = recolorPreservingLuminance (skin.padSelectedPristine, newColours->pads);
        // From the plain key, so that every skin's lit key has the same shading whatever the loaded
        // lit sprite looks like.
        skin.keyOn =
            recolorPreservingLuminance (skin.key, newColours->accent.darker (0.35f).withMultipliedSaturation (0.7f));
        skin.keyModule = recolorPreservingLuminance (skin.key, newColours->modules);
        skin.keyHeader = recolorPreservingLuminance (skin.key, newColours->bay);
    }
    else
    {
        skin.pad = skin.padPristine;
        skin.padSelected = skin.padSelectedPristine;
        skin.keyOn = skin.keyOnPristine;
        skin.keyModule = recolorPreservingLuminance (skin.key, kFactoryModuleKey);
        skin.keyHeader = recolorPreservingLuminance (skin.key, kFactoryHeaderKey);
    }

    // The base has just set the accent: the skin's, or the factory (or green) theme's without one.
    retintAccentSprites();
    prepareNineSlices();
}

// A component whose look is not a Keld3dLookAndFeel leaves the globals as they are.
void Keld3dLookAndFeel::usePaletteOf (const juce::Component& component)
{
    if (auto* look = dynamic_cast<const Keld3dLookAndFeel*> (&component.getLookAndFeel()))
        look->usePalette();
}

const juce::Image& Keld3dLookAndFeel::padImage (bool selected) const noexcept
{
    return selected ? skin.padSelected : skin.pad;
}

const juce::Image& Keld3dLookAndFeel::padAccentImage() const noexcept { return skin.padAccent; }

// Checks only three representative sprites, not the whole set.
bool Keld3dLookAndFeel::skinLoaded() const noexcept
{
    return skin.knobLight.isValid() && skin.key.isValid() && skin.knobSteppedDark.isValid();
}

// Every output pixel takes the tint's hue and saturation. Lightness is the tint's plus the pixel's
// offset from the source mean. Example: tint lightness 0.5, mean 0.4 and a pixel at 0.3 give 0.4.
// Offsets past the ends are clamped to 0 or 1. Alpha is copied, so the shape and soft edges
// survive.
juce::Image Keld3dLookAndFeel::recolorPreservingLuminance (const juce::Image& source, juce::Colour tint)
{
    if (! source.isValid())
        return {};

    float hue = 0.0f, saturation = 0.0f, lightness = 0.0f;
    tint.getHSL (hue, saturation, lightness);

    const int width = source.getWidth(), height = source.getHeight();
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);

    const auto pixelLightness = [] (juce::Colour c)
    {
        const auto r = c.getRed(), g = c.getGreen(), b = c.getBlue();
        // HSL lightness, the mean of the largest and smallest channel: (200, 100, 50) gives 125 /
        // 255, about 0.49.
        return (float) (juce::jmax (r, g, b) + juce::jmin (r, g, b)) * 0.5f / 255.0f;
    };

    double sum = 0.0;
    long long counted = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto c = in.getPixelColour (x, y);
            if (c.getAlpha() >= 128)
            {
                sum += (double) pixelLightness (c);
                ++counted;
            }
        }
    }
    // The mean ignores mostly transparent pixels so that shadows and empty margins do not pull it
    // down. A sprite with no such pixel uses 0.5.
    const float mean = counted > 0 ? (float) (sum / (double) counted) : 0.5f;

    juce::Image result (juce::Image::ARGB, width, height, true);
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto c = in.getPixelColour (x, y);
            const float l = juce::jlimit (0.0f, 1.0f, lightness + (pixelLightness (c) - mean));
            out.setPixelColour (x, y, juce::Colour::fromHSL (hue, saturation, l, (float) c.getAlpha() / 255.0f));
        }
    }
    return result;
}

// Removing first keeps each look in the list only once; pushing to the back makes it the latest.
void Keld3dLookAndFeel::becomeDefaultLook()
{
    auto& looks = installedDefaultLooks();
    looks.erase (std::remove (looks.begin(), looks.end(), this), looks.end());
    looks.push_back (this);
    installAsDefault (this);
}

void Keld3dLookAndFeel::stopBeingDefaultLook()
{
    auto& looks = installedDefaultLooks();
    looks.erase (std::remove (looks.begin(), looks.end(), this), looks.end());

    // The look always leaves the list. Without a message manager it skips reinstalling, and also
    // skips getDefaultLookAndFeel.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    // Only when this look is the current default does the latest live look replace it, or nullptr
    // when the list is empty.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        installAsDefault (looks.empty() ? nullptr : looks.back());
}
