#include "editor/WindowWarning.h"

#include "editor/EditorSkinMenu.h"
#include "engine/UserFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace vx::ui
{
namespace
{
    /** The pieces a line may be broken after: words, and within a word wider than a line (a long
        path) the parts up to each slash. */
    juce::StringArray breakablePieces (const juce::String& line, const juce::Font& font, float widest)
    {
        juce::StringArray pieces;
        auto rest = line;

        while (rest.isNotEmpty())
        {
            auto word = rest.upToFirstOccurrenceOf (" ", true, false);
            rest = rest.substring (word.length());

            while (font.getStringWidthFloat (word.trimEnd()) > widest)
            {
                const auto slash = word.indexOfChar (1, '/');

                if (slash < 0)
                    break;

                pieces.add (word.substring (0, slash + 1));
                word = word.substring (slash + 1);
            }

            pieces.add (word);
        }

        return pieces;
    }

    /** The message broken into lines no wider than widest, between words where it can be. */
    juce::String wrapped (const juce::String& message, const juce::Font& font, float widest)
    {
        juce::StringArray lines;

        for (const auto& line : juce::StringArray::fromLines (message))
        {
            juce::String current;

            for (const auto& piece : breakablePieces (line, font, widest))
            {
                if (current.isNotEmpty() && font.getStringWidthFloat ((current + piece).trimEnd()) > widest)
                {
                    lines.add (current.trimEnd());
                    current.clear();
                }

                current += piece;
            }

            lines.add (current.trimEnd());
        }

        return lines.joinIntoString ("\n");
    }

    /** The framework's warning box lays a long text out as wide as it lets the box be and then
        takes the room of its icon and edges from that width, so the longest lines run out past the
        box's right edge; and it narrows the layout, by up to half, to whichever width leaves its
        last two lines the most unequal, which leaves single words on lines of their own. Broken
        here into lines no wider than that half, the text is laid out as it stands, inside the box. */
    juce::String fittedToWarningBox (const juce::String& message)
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

        if (display == nullptr)
            return message;

        auto& looks = juce::LookAndFeel::getDefaultLookAndFeel();
        const auto font = looks.getAlertWindowMessageFont();
        const auto titleWidth = looks.getAlertWindowTitleFont().getStringWidth ("Kelpwick");
        const auto widestBox = (float) display->userArea.getWidth() * 0.7f;

        // The width the box first lays its text out at, as the framework works it out.
        const auto firstLayoutWidth = [&] (const juce::String& text)
        {
            const auto width = juce::jmax (font.getStringWidth (text), titleWidth);
            return juce::jmin (300.0f + 2.0f * (float) (int) std::sqrt (font.getHeight() * (float) width), widestBox);
        };

        // One line the box has room for is laid out as it stands.
        if (! message.containsAnyOf ("\r\n") && (float) font.getStringWidth (message) <= firstLayoutWidth (message))
            return message;

        auto text = message;

        // Broken lines make the whole text a little narrower, and so the first layout width too.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto widest = juce::jmin (firstLayoutWidth (text) / 2.0f, widestBox - 140.0f) - 10.0f;

            if (widest < 100.0f)
                return message;

            text = wrapped (message, font, widest);
        }

        return text;
    }
} // namespace

void showWindowWarning (const juce::String& message)
{
    if (vx::skin::skinWarningHandler)
    {
        vx::skin::skinWarningHandler (message);
        return;
    }

    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Kelpwick",
                                                 fittedToWarningBox (message), nullptr, nullptr);
}

void showLegacyFilesNotice()
{
    if (const auto notice = vx::userfolders::takeLegacyFilesNotice(); notice.isNotEmpty())
        showWindowWarning (notice);
}
} // namespace vx::ui
