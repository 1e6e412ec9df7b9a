// Texts drawn in the window's fixed colours must still read when a skin changes what lies under them,
// and the module tags must read on the pad being edited. Judged on the rendered window: the strongest
// contrast between a text's pixels and what the same pixels show without the text.
#include "editor/PluginEditor.h"
#include "editor/SkinChoices.h"
#include "lookandfeel/ReadableText.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** A user skin with light bays, pads and keys, as users make them. */
const juce::String kLightUserSkin =
    R"({"format":"kelpwickskin","version":1,"name":"Paper","colours":{"accent":"#3050ff","chassis":"#e2e2e8",)"
    R"("bay":"#d8d8e0","pads":"#ffffff","modules":"#e2e2e8"},"image":null})";

struct Skin
{
    const char* name;
    juce::String builtinId; // empty: none
    juce::String fileText; // empty: none
};

const Skin kSkins[] = {
    { "no skin", {}, {} },
    { "Light Mint", "light-mint", {} },
    { "Fluo Green", "fluo-green", {} },
    { "Fluo Full", "fluo-full", {} },
    { "a light user skin", {}, kLightUserSkin },
};

/** The strongest contrast, over the pixels of `area` (in the editor) that the text changes, between
    what they show with the text and without it; 1 when the text changes nothing. */
float textContrast (KelpwickEditor& editor, juce::Rectangle<int> area, const std::function<void (bool)>& showText)
{
    showText (true);
    const auto with = editor.createComponentSnapshot (area, true, 1.0f);
    showText (false);
    const auto without = editor.createComponentSnapshot (area, true, 1.0f);
    showText (true);

    float strongest = 1.0f;

    for (int y = 0; y < with.getHeight(); ++y)
        for (int x = 0; x < with.getWidth(); ++x)
        {
            const auto a = with.getPixelAt (x, y).withAlpha (1.0f);
            const auto b = without.getPixelAt (x, y).withAlpha (1.0f);

            if (a != b)
                strongest = juce::jmax (strongest, vx::theme::contrastRatio (a, b));
        }

    return strongest;
}

juce::Rectangle<int> boundsInEditor (KelpwickEditor& editor, juce::Component& component)
{
    return editor.getLocalArea (&component, component.getLocalBounds());
}
} // namespace

TEST (ReadableText, ContrastRuleKeepsTheWindowsColourWhereItReadsAndPicksOneThatReadsElsewhere)
{
    using namespace vx::theme;
    EXPECT_NEAR (contrastRatio (juce::Colours::black, juce::Colours::white), 21.0f, 0.01f);
    EXPECT_NEAR (contrastRatio (juce::Colour (0xff777777), juce::Colour (0xff777777)), 1.0f, 1e-6f);

    // The window's own pair reads and is kept.
    EXPECT_EQ (readableTextOver (juce::Colour (0xff3d3d3d), juce::Colour (0xff9d9e9b)), juce::Colour (0xff9d9e9b));

    // The pairs a light skin makes.
    for (const auto& [surface, text] :
         { std::pair { 0xffffffffu, 0xff9d9e9bu }, std::pair { 0xffe2e2e8u, 0xff929390u },
           std::pair { 0xffd8d8e0u, 0xff9d9e9bu }, std::pair { 0xfffd3d01u, 0xb3fd3d01u } })
    {
        const auto chosen = readableTextOver (juce::Colour (surface), juce::Colour (text));
        const auto shown = juce::Colour (surface).overlaidWith (chosen);
        EXPECT_GE (contrastRatio (shown, juce::Colour (surface)), kMinTextContrast)
            << juce::String::toHexString ((int) text);
        EXPECT_EQ (chosen.getAlpha(), juce::Colour (text).getAlpha());
    }
}

TEST (ReadableText, FixedColourTextsReadOverWhatEverySkinPutsUnderThem)
{
    const auto skinFile = juce::File::createTempFile (vx::skin::kFileExtension);

    for (const auto& skin : kSkins)
    {
        SCOPED_TRACE (skin.name);
        KelpwickProcessor processor;

        if (skin.builtinId.isNotEmpty())
            processor.apvts.state.setProperty (vx::skin::kSkinProperty, vx::skin::kBuiltinPrefix + skin.builtinId,
                                               nullptr);

        // The selected pad carries a module tag; pad 1 shows its name unselected.
        processor.bank.snapshots[0][vx::fields::flangerOn].store (1.0f);
        processor.bank.writeSlotToTreeAt (0);
        processor.bank.selectSlot (0);

        std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
        auto& editor = *dynamic_cast<KelpwickEditor*> (created.get());

        if (skin.fileText.isNotEmpty())
        {
            ASSERT_TRUE (skinFile.replaceWithText (skin.fileText));
            editor.loadSkinFile (skinFile, false);
        }

        editor.timerCallback();
        editor.gridView.refresh();

        auto& selectedPad = editor.gridView.getPad (0);
        ASSERT_TRUE (selectedPad.isSelected());
        const auto padArea = boundsInEditor (editor, selectedPad);
        const auto& modulePage = editor.modulePanel.getPage (editor.modulePanel.getCurrentPage());
        auto* activeToggle = modulePage.activeToggle.get();
        auto* lockToggle = modulePage.lockToggle.get();

        struct Text
        {
            const char* name;
            juce::Rectangle<int> area;
            std::function<void (bool)> show;
        };

        const Text texts[] = {
            { "module tag on the selected pad", padArea,
              [&] (bool show)
              {
                  processor.bank.snapshots[0][vx::fields::flangerOn].store (show ? 1.0f : 0.0f);
                  selectedPad.repaint();
              } },
            { "name on an unselected pad", boundsInEditor (editor, editor.gridView.getPad (1)),
              [&] (bool show)
              {
                  processor.bank.getGesturesTree().getChild (1).setProperty ("name", show ? "Name" : "", nullptr);
                  editor.gridView.getPad (1).repaint();
              } },
            { "SKIN on its key", boundsInEditor (editor, editor.skinButton),
              [&] (bool show) { editor.skinButton.setButtonText (show ? "SKIN" : ""); } },
            { "SAVE on its key", boundsInEditor (editor, editor.saveButton),
              [&] (bool show) { editor.saveButton.setButtonText (show ? "SAVE" : ""); } },
            { "macro caption on its bay", boundsInEditor (editor, editor.macroLabels[0]),
              [&] (bool show) { editor.macroLabels[0].setText (show ? "REPEAT" : "", juce::dontSendNotification); } },
            { "ACTIVE on the modules' bay", boundsInEditor (editor, *activeToggle),
              [&] (bool show) { activeToggle->setButtonText (show ? "Active" : ""); } },
            { "LOCK on the modules' bay", boundsInEditor (editor, *lockToggle),
              [&] (bool show) { lockToggle->setButtonText (show ? "Lock" : ""); } },
            { "MOTION on the modules' bay", boundsInEditor (editor, editor.motionToggle),
              [&] (bool show) { editor.motionToggle.setButtonText (show ? "Motion" : ""); } },
        };

        for (const auto& text : texts)
            EXPECT_GE (textContrast (editor, text.area, text.show), vx::theme::kMinTextContrast) << text.name;

        // The skin colours are shared by every look in the process.
        editor.applySkin (nullptr);
    }

    skinFile.deleteFile();
}
