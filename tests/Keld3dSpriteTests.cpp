// The 3-D look's sprite set: what loads, how tints are made, and which sprites follow the accent,
// the skin colours and the mode.
#include "LookTestSupport.h"

#include <BinaryData.h>

using namespace vx::looktest;

namespace
{
// The tint the accent sprites carry from construction until an accent variant is set, as
// AccentSpritesCarryTheFactoryTintUntilTheAccentIsSet checks.
const juce::Colour kFactorySpriteAccent { 0xFFFC3C01 };

juce::Image filled (int width, int height, juce::Colour colour)
{
    // Starts as a cleared ARGB software image; every pixel is then overwritten with the requested
    // colour.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.setPixelColour (x, y, colour);
    return image;
}

// Mean lightness of the pixels with alpha of at least 128, as the tint counts them.
float meanOpaqueLightness (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = data.getPixelColour (x, y); c.getAlpha() >= 128)
            {
                sum += lightnessOf (c);
                ++count;
            }
    // Returns -1 when no pixel reaches alpha 128, which no real lightness can be.
    return count > 0 ? (float) (sum / count) : -1.0f;
}
} // namespace

using Keld3dTint = LookTest;

TEST_F (Keld3dTint, NullAndFullyTransparentSources)
{
    // A null source gives a null, invalid result.
    EXPECT_FALSE (Keld3dLookAndFeel::recolorPreservingLuminance ({}, juce::Colours::red).isValid());

    // A fully transparent 7 x 5 source must keep its size and stay fully transparent.
    const auto clear = Keld3dLookAndFeel::recolorPreservingLuminance (filled (7, 5, juce::Colours::transparentBlack),
                                                                      juce::Colour (0xFFFD3D01));
    ASSERT_TRUE (clear.isValid());
    EXPECT_EQ (clear.getBounds(), juce::Rectangle<int> (7, 5));
    const juce::Image::BitmapData data (clear, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ (data.getPixelColour (x, y).getAlpha(), 0);
}

TEST_F (Keld3dTint, FaintPixelsAreRecolouredButDoNotCountTowardsTheMean)
{
    // Left half opaque and dark, right half faint (alpha 100) and light.
    auto source = filled (8, 2, juce::Colour::greyLevel (0.2f));
    {
        juce::Image::BitmapData data (source, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < 2; ++y)
            for (int x = 4; x < 8; ++x)
                data.setPixelColour (x, y, juce::Colour::greyLevel (0.6f).withAlpha ((juce::uint8) 100));
    }

    // The tint has hue 0.3 and lightness 0.45. The opaque half gives a mean of 0.2, so each pixel
    // moves by 0.45 - 0.2: opaque 0.2 becomes 0.45, and faint 0.6 becomes 0.85.
    const auto tint = juce::Colour::fromHSL (0.3f, 0.8f, 0.45f, 1.0f);
    const auto result = Keld3dLookAndFeel::recolorPreservingLuminance (source, tint);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::readOnly);

    // The opaque pixels are the mean: they take the tint's lightness exactly.
    const auto opaque = out.getPixelColour (1, 1);
    EXPECT_EQ (opaque.getAlpha(), 255);
    // A tolerance of 1.5/255 allows for 8-bit rounding.
    EXPECT_NEAR (lightnessOf (opaque), 0.45f, 1.5f / 255.0f);
    EXPECT_NEAR (opaque.getHue(), 0.3f, 0.01f);

    // The faint ones keep their alpha and sit 0.4 above the mean (premultiplied storage costs a little).
    const auto faint = out.getPixelColour (6, 0);
    EXPECT_EQ (faint.getAlpha(), 100);
    EXPECT_NEAR (lightnessOf (faint), 0.85f, 4.0f / 255.0f);

    // With no pixel of alpha 128 or more the mean is 0.5.
    const auto onlyFaint = Keld3dLookAndFeel::recolorPreservingLuminance (
        filled (3, 3, juce::Colour::greyLevel (0.7f).withAlpha ((juce::uint8) 127)), tint);
    const auto c = juce::Image::BitmapData (onlyFaint, juce::Image::BitmapData::readOnly).getPixelColour (1, 1);
    EXPECT_EQ (c.getAlpha(), 127);
    EXPECT_NEAR (lightnessOf (c), 0.45f + 0.2f, 4.0f / 255.0f);
}

TEST_F (Keld3dTint, GreyTintGivesGreySpriteWhoseMeanIsTheGrey)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    const auto& key = look.sprites().key;
    ASSERT_TRUE (key.isValid());

    // A neutral grey has no hue or saturation to add, so every opaque output pixel must have equal
    // channels.
    const auto grey = juce::Colour (0xFF8A8A8A);
    const auto result = Keld3dLookAndFeel::recolorPreservingLuminance (key, grey);
    const juce::Image::BitmapData data (result, juce::Image::BitmapData::readOnly);
    // Every third pixel in each direction is sampled, and only fully opaque ones are checked.
    for (int y = 0; y < result.getHeight(); y += 3)
        for (int x = 0; x < result.getWidth(); x += 3)
            if (const auto c = data.getPixelColour (x, y); c.getAlpha() == 255)
            {
                EXPECT_EQ (c.getRed(), c.getGreen());
                EXPECT_EQ (c.getGreen(), c.getBlue());
            }
    // The tint maps the sprite's opaque mean onto the tint's lightness, so the mean must come out
    // at the grey's own lightness.
    EXPECT_NEAR (meanOpaqueLightness (result), lightnessOf (grey), 0.01f);
}

using Keld3dSprites = LookTest;

TEST_F (Keld3dSprites, AllTwentySevenLoadAtTheirSizes)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    const auto& s = look.sprites();
    // A freshly built look reports its skin loaded and starts in light mode.
    EXPECT_TRUE (look.skinLoaded());
    EXPECT_FALSE (look.isDarkMode());

    struct Expected
    {
        const juce::Image& image;
        int width, height;
    };
    const Expected table[] = {
        { s.knobLight, 216, 216 },
        { s.knobDark, 174, 174 },
        { s.pad, 256, 256 },
        { s.padSelected, 256, 256 },
        { s.padAccent, 256, 256 },
        { s.key, 256, 96 },
        { s.keyOn, 256, 96 },
        { s.keyHot, 256, 96 },
        { s.keyAccent, 256, 96 },
        { s.keyModule, 256, 96 },
        { s.keyHeader, 256, 96 },
        { s.triggerKey, 256, 96 },
        { s.padPristine, 256, 256 },
        { s.padSelectedPristine, 256, 256 },
        { s.keyOnPristine, 256, 96 },
        { s.switchOff, 54, 34 },
        { s.switchOn, 54, 34 },
        { s.thumb, 24, 36 },
        { s.knobSteppedDark, 216, 216 },
        { s.knobSteppedFluo, 216, 216 },
        { s.knobSteppedLight, 216, 216 },
        { s.knobNeedleDark, 256, 256 },
        { s.knobNeedleLight, 256, 256 },
        { s.faderCapDark, 120, 295 },
        { s.faderCapLight, 120, 290 },
        { s.faderCapDarkGreen, 120, 295 },
        { s.faderCapLightGreen, 120, 290 },
    };
    for (size_t i = 0; i < std::size (table); ++i)
    {
        // The table index tags any failure, since the entries have no names.
        SCOPED_TRACE (i);
        EXPECT_EQ (table[i].image.getWidth(), table[i].width);
        EXPECT_EQ (table[i].image.getHeight(), table[i].height);
    }

    // Pristine copies share the loaded pixels.
    EXPECT_TRUE (s.padPristine == s.pad);
    EXPECT_TRUE (s.keyOnPristine == s.keyOn);
    // padImage picks between pad and padSelected, and padAccentImage returns padAccent, all by
    // identity.
    EXPECT_TRUE (look.padImage (false) == s.pad);
    EXPECT_TRUE (look.padImage (true) == s.padSelected);
    EXPECT_TRUE (look.padAccentImage() == s.padAccent);
}

TEST_F (Keld3dSprites, AccentSpritesCarryTheFactoryTintUntilTheAccentIsSet)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    const auto& s = look.sprites();
    // s is the look's live sprite set, so each check reads the images as they currently are.
    EXPECT_TRUE (samePixels (s.keyAccent, Keld3dLookAndFeel::recolorPreservingLuminance (s.key, kFactorySpriteAccent)));
    EXPECT_TRUE (
        samePixels (s.padAccent, Keld3dLookAndFeel::recolorPreservingLuminance (s.padPristine, kFactorySpriteAccent)));
    // The module and header keys are the plain key tinted with two fixed greys.
    EXPECT_TRUE (
        samePixels (s.keyModule, Keld3dLookAndFeel::recolorPreservingLuminance (s.key, juce::Colour (0xFF929390))));
    EXPECT_TRUE (
        samePixels (s.keyHeader, Keld3dLookAndFeel::recolorPreservingLuminance (s.key, juce::Colour (0xFF3D3D3D))));

    // After setAccentVariant (false), both accent sprites are retinted from the theme's own
    // accent.
    look.setAccentVariant (false);
    const auto accent = vx::theme::kKelpwickTheme.accent;
    EXPECT_TRUE (samePixels (s.keyAccent, Keld3dLookAndFeel::recolorPreservingLuminance (s.key, accent)));
    EXPECT_TRUE (samePixels (s.padAccent, Keld3dLookAndFeel::recolorPreservingLuminance (s.padPristine, accent)));
    // The theme accent differs from the factory tint, so the retint changes pixels.
    EXPECT_FALSE (
        samePixels (s.keyAccent, Keld3dLookAndFeel::recolorPreservingLuminance (s.key, kFactorySpriteAccent)));
}

TEST_F (Keld3dSprites, SkinColoursRetintAndRemovingThemRestoresTheLoadedPixels)
{
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    look.setAccentVariant (false);
    const auto& s = look.sprites();
    // Copies of the image handles share pixel data, so they serve later to prove the loaded images
    // come back by identity.
    const auto loadedPad = s.pad, loadedPadSelected = s.padSelected, loadedKeyOn = s.keyOn;

    const vx::theme::SkinColours colours { juce::Colour (0xFF00FF88), juce::Colour (0xFF929390),
                                           juce::Colour (0xFF595454), juce::Colour (0xFF46474B),
                                           juce::Colour (0xFF979795) };
    look.setSkinColours (&colours);

    const auto tint = [] (const juce::Image& i, juce::Colour c)
    { return Keld3dLookAndFeel::recolorPreservingLuminance (i, c); };
    // The pad sprites are tinted from the pristine copies, not from the current pad.
    EXPECT_TRUE (samePixels (s.pad, tint (s.padPristine, colours.pads)));
    EXPECT_TRUE (samePixels (s.padSelected, tint (s.padSelectedPristine, colours.pads)));
    // The lit key comes from the plain key, not from the loaded lit key.
    EXPECT_TRUE (samePixels (s.keyOn, tint (s.key, colours.accent.darker (0.35f).withMultipliedSaturation (0.7f))));
    EXPECT_FALSE (
        samePixels (s.keyOn, tint (s.keyOnPristine, colours.accent.darker (0.35f).withMultipliedSaturation (0.7f))));
    EXPECT_TRUE (samePixels (s.keyModule, tint (s.key, colours.modules)));
    EXPECT_TRUE (samePixels (s.keyHeader, tint (s.key, colours.bay)));
    EXPECT_TRUE (samePixels (s.keyAccent, tint (s.key, colours.accent)));
    EXPECT_TRUE (samePixels (s.padAccent, tint (s.padPristine, colours.accent)));

    // The accent variant is ignored while a skin is applied: no sprite changes.
    const auto keyAccentWithSkin = s.keyAccent, padAccentWithSkin = s.padAccent;
    // The variant requested while a skin is applied is stored, and it takes effect once the skin
    // is removed.
    look.setAccentVariant (true);
    EXPECT_TRUE (s.keyAccent == keyAccentWithSkin);
    EXPECT_TRUE (s.padAccent == padAccentWithSkin);

    // Removing the skin: the loaded images themselves, and the accent the stored variant (green) asks for.
    look.setSkinColours (nullptr);
    // The same handles as at load, not retinted copies.
    EXPECT_TRUE (s.pad == loadedPad);
    EXPECT_TRUE (s.padSelected == loadedPadSelected);
    EXPECT_TRUE (s.keyOn == loadedKeyOn);
    EXPECT_TRUE (samePixels (s.keyModule, tint (s.key, juce::Colour (0xFF929390))));
    EXPECT_TRUE (samePixels (s.keyHeader, tint (s.key, juce::Colour (0xFF3D3D3D))));
    // The green theme's accent, from the variant stored at setAccentVariant (true) above.
    EXPECT_TRUE (samePixels (s.keyAccent, tint (s.key, vx::theme::kKelpwickThemeGreen.accent)));
}

TEST_F (Keld3dSprites, ComboTextColourFollowsModeAccentAndSkin)
{
    const auto mint = juce::Colour (0xFF3F6F68), orange = juce::Colour (0xFFFD3D01), fluo = juce::Colour (0xFF00FF88);
    const auto skin = skinWithAccent (fluo);

    struct Case
    {
        const char* name;
        std::function<void (Keld3dLookAndFeel&)> steps;
        juce::Colour expected;
    };
    // Light mode always gives mint, even with a skin. Dark mode gives orange, or the skin accent
    // while a skin is applied, and orange again once the skin is removed, whichever order the
    // calls come in.
    const Case cases[] = {
        { "light", [] (auto& l) { l.setDarkMode (false); }, mint },
        { "dark", [] (auto& l) { l.setDarkMode (true); }, orange },
        { "dark, accent set",
          [] (auto& l)
          {
              l.setDarkMode (true);
              l.setAccentVariant (false);
          },
          orange },
        { "dark, skin",
          [&] (auto& l)
          {
              l.setDarkMode (true);
              l.setSkinColours (&skin);
          },
          fluo },
        { "light, skin", [&] (auto& l) { l.setSkinColours (&skin); }, mint },
        { "skin, then dark",
          [&] (auto& l)
          {
              l.setSkinColours (&skin);
              l.setDarkMode (true);
          },
          fluo },
        { "dark, skin removed",
          [&] (auto& l)
          {
              l.setDarkMode (true);
              l.setSkinColours (&skin);
              l.setSkinColours (nullptr);
          },
          orange },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
        c.steps (look);
        EXPECT_EQ (look.findColour (juce::ComboBox::textColourId), c.expected);
        look.setSkinColours (nullptr);
    }

    // A skin holds the colour even when the accent variant is asked for.
    Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
    look.setDarkMode (true);
    look.setSkinColours (&skin);
    look.setAccentVariant (false);
    // setAccentVariant after the skin still leaves the combo text in the skin accent.
    EXPECT_EQ (look.findColour (juce::ComboBox::textColourId), fluo);
}
