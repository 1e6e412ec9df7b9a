// Two plug-in instances with their windows open in one host: each window keeps its own skin, whatever
// the other paints or ticks, and the one left open keeps its fonts and colours when the other closes,
// in either order. Meant to run under AddressSanitizer too, where a look used after its window has
// gone is a crash.
#include "support/EditorPictures.h"

#include "editor/SkinChoices.h"
#include "lookandfeel/Theme.h"

using namespace kelpwick::testing;

namespace
{
juce::String typefaceOfPlainText() { return juce::Font (13.0f).getTypefacePtr()->getName(); }

/** A skin file in the skins folder, named by what "uiSkin" stores for it. */
juce::String skinFile (const juce::String& name, const juce::String& colours)
{
    const auto file = vx::skin::skinsDirectory().getChildFile (name + ".kelpwickskin");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (R"({"format":"kelpwickskin","version":1,"name":")" + name + R"(","colours":)" + colours
                          + R"(,"image":null})");
    return file.getFileName();
}

/** One plug-in instance: its processor, opened with a skin, and its window. */
struct Instance
{
    explicit Instance (const juce::String& skin)
    {
        processor.apvts.state.setProperty (vx::skin::kSkinProperty, skin, nullptr);
    }

    void open() { window = std::make_unique<ShownEditor> (processor); }
    void close() { window.reset(); }

    /** The window alone in the process: what it shows when nothing else is open. */
    juce::Image pictureAlone()
    {
        open();
        auto picture = window->picture();
        close();
        return picture;
    }

    /** The window's own chassis, right of the title. */
    juce::Colour chassisIn (const juce::Image& picture) const
    {
        const auto s = (*window)->contentScale();
        return picture.getPixelAt (juce::roundToInt (300.0f * s), juce::roundToInt (6.0f * s));
    }

    KelpwickProcessor processor;
    std::unique_ptr<ShownEditor> window;
};

void expectShowsAsAlone (Instance& instance, const juce::Image& alone, const juce::String& label)
{
    // Painted in full: the other window's painting and ticking came between.
    (*instance.window)->repaint();
    const auto now = instance.window->picture();
    const auto differing = differingPixels (now, alone, instance.window->animatedAreas());
    EXPECT_EQ (differing, 0) << label << ": " << differing << " pixels differ from the window alone";
    if (differing != 0)
    {
        keepPicture (now, label);
        keepPicture (alone, label + " (alone)");
    }
}
} // namespace

TEST (TwoEditors, EachShowsItsOwnSkinAndTheOneLeftOpenKeepsItsLookWhenTheOtherCloses)
{
    const auto embeddedTypeface = juce::String ("Chakra Petch");

    // Skins that differ in every colour, the chassis too (the built-in ones share the factory chassis).
    const auto dusk = skinFile (
        "Dusk", R"({"accent":"#ffcc00","chassis":"#4a4060","bay":"#2a2238","pads":"#503060","modules":"#807090"})");
    const auto moss = skinFile (
        "Moss", R"({"accent":"#00aaff","chassis":"#8fa878","bay":"#506040","pads":"#40583a","modules":"#c0d0a0"})");

    // The second window in the host's factory look, or in a skin of its own.
    for (const auto& otherSkin : { juce::String(), moss })
    {
        for (bool laterClosesFirst : { true, false })
        {
            const auto label =
                (otherSkin.isEmpty() ? juce::String ("beside a factory window") : juce::String ("beside another skin"))
                + (laterClosesFirst ? ", the later closed first" : ", the earlier closed first");
            SCOPED_TRACE (label);

            Instance a (dusk), b (otherSkin);
            const auto aAlone = a.pictureAlone();
            const auto bAlone = b.pictureAlone();

            a.open();
            b.open();
            a.window->settle();
            b.window->settle();
            EXPECT_NE (a.chassisIn (aAlone), b.chassisIn (bAlone)) << "the two skins must differ to tell them apart";
            expectShowsAsAlone (a, aAlone, label + ", A beside B");
            expectShowsAsAlone (b, bAlone, label + ", B beside A");
            a.window->settle();
            expectShowsAsAlone (b, bAlone, label + ", B after A ticked");

            auto& closing = laterClosesFirst ? b : a;
            auto& staying = laterClosesFirst ? a : b;
            closing.close();
            staying.window->settle();

            EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &(*staying.window)->lookAndFeel3d);
            EXPECT_EQ (typefaceOfPlainText(), embeddedTypeface);
            expectShowsAsAlone (staying, laterClosesFirst ? aAlone : bAlone, label + ", left open");

            staying.close();
            EXPECT_EQ (dynamic_cast<Keld3dLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
            EXPECT_NE (typefaceOfPlainText(), embeddedTypeface);
        }
    }

    vx::skin::skinsDirectory().deleteRecursively();
}
