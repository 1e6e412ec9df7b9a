// The warning box the window opens (old files that stayed behind, a refused skin), as it is drawn
// on the screen.

#include "XTestInput.h"
#include "editor/EditorSkinMenu.h"
#include "editor/WindowWarning.h"
#include "engine/UserFolders.h"
#include "support/RawFiles.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
namespace raw = kelpwick::testing::raw;

juce::AlertWindow* openWarningBox()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            return box;

    return nullptr;
}

/** The pixels of the text colour in the box's column of the given width at its right edge, between
    its title and its button. */
int textPixelsAtTheRightEdge (juce::AlertWindow& box, int columnWidth)
{
    const auto picture = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    const auto text = box.findColour (juce::AlertWindow::textColourId);
    const auto bottom = box.getHeight() * 3 / 4;
    int found = 0;

    for (int y = 30; y < bottom; ++y)
        for (int x = picture.getWidth() - columnWidth; x < picture.getWidth() - 2; ++x)
            if (std::abs (picture.getPixelAt (x, y).getPerceivedBrightness() - text.getPerceivedBrightness()) < 0.15f)
                ++found;

    return found;
}
} // namespace

TEST (WindowWarningBox, TheWordOnOldFilesLeftBehindStaysInsideItsBox)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display";

    // Presets that the user has other versions of: the first window says which stayed behind. (It
    // takes the keyboard focus, so this test runs alone.)
    const kelpwick::testing::TemporaryUserFolders folders;

    for (int i = 0; i < 8; ++i)
    {
        const auto name = "Evening Set, Second Half " + juce::String (i) + ".vexline";
        ASSERT_TRUE (
            raw::writeBytes (folders.oldPresets().getChildFile (name), "<VexlineState presetCategory=\"A\"/>"));
        ASSERT_TRUE (raw::writeBytes (folders.presetsFolder().getChildFile (name), "<VexlineState/>"));
    }

    vx::userfolders::moveLegacyFiles();
    vx::skin::skinWarningHandler = nullptr;
    vx::ui::showLegacyFilesNotice();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    auto* box = openWarningBox();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (juce::Desktop::getInstance().getDisplays().getTotalBounds (true).contains (box->getScreenBounds()));

    // No line runs out past the box's right edge, cut off by it.
    EXPECT_EQ (textPixelsAtTheRightEdge (*box, 12), 0);

    box->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
}
