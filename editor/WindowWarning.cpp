#include "editor/WindowWarning.h"

#include "editor/EditorSkinMenu.h"
#include "engine/UserFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vx::ui
{
void showWindowWarning (const juce::String& message)
{
    if (vx::skin::skinWarningHandler)
    {
        vx::skin::skinWarningHandler (message);
        return;
    }

    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Kelpwick", message, nullptr,
                                                 nullptr);
}

void showLegacyFilesNotice()
{
    if (const auto notice = vx::userfolders::takeLegacyFilesNotice(); notice.isNotEmpty())
        showWindowWarning (notice);
}
} // namespace vx::ui
