#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vx::ui
{
/** A dialog window (the framework's AlertWindow) that hands the keyboard to one of its fields as
    soon as its window can take it, and that Return answers from any of its fields.

    On X11 a new window cannot take the input focus until the server has mapped it, and under a
    window manager that happens a moment after it was shown: a focus request made while showing
    it comes to nothing. The request is therefore made again when the window is mapped, and when
    the window gains the focus with nothing in it focused, the field is what the framework picks
    (an AlertWindow would pick its first button). A combo box would open its list on Return; here
    Return presses the dialog's Return button wherever the focus is.

    Return and Escape answer as the key goes down, and only then. The framework's buttons also
    answer a shortcut as its key comes up, and a key that comes up in another window (the question
    its going down has just opened) leaves the button believing the key still held: the next key to
    come up in this dialog, Escape included, would then press it.

    Runs modally and asynchronously through run(): the dialog is handed to `closed` with its
    result, which owns it from then on and may run it again (run (std::move (dialog), ...)). */
class KeyboardOwningDialog
    : public juce::AlertWindow
    , private juce::KeyListener
{
public:
    using Closed = std::function<void (std::unique_ptr<KeyboardOwningDialog> dialog, int result)>;

    KeyboardOwningDialog (const juce::String& title, const juce::String& message);
    ~KeyboardOwningDialog() override;

    /** The field that owns the keyboard while the dialog shows (its text selected when it is a text
        field); without one, the dialog's first button. */
    void setKeyboardOwner (juce::Component* field);

    /** Shows the dialog modally and hands the keyboard to its field; `closed` is called with the dialog
        and the result once it closes. */
    static void run (std::unique_ptr<KeyboardOwningDialog> dialog, Closed closed);

    /** Gives the keyboard to the owner field now, when the window can take it. */
    void giveKeyboardToOwner();

private:
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void broughtToFront() override;
    void childrenChanged() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool answer (const juce::KeyPress& key);

    juce::Component::SafePointer<juce::Component> owner;
    int returnResult = -1, escapeResult = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardOwningDialog)
};
} // namespace vx::ui
