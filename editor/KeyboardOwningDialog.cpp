#include "editor/KeyboardOwningDialog.h"

namespace vx::ui
{
KeyboardOwningDialog::KeyboardOwningDialog (const juce::String& title, const juce::String& message)
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon)
{
}

KeyboardOwningDialog::~KeyboardOwningDialog()
{
    for (auto* child : getChildren())
        child->removeKeyListener (this);
}

void KeyboardOwningDialog::setKeyboardOwner (juce::Component* field) { owner = field; }

std::unique_ptr<juce::ComponentTraverser> KeyboardOwningDialog::createKeyboardFocusTraverser()
{
    // The framework gives a window that gains the focus to its default component, which for an
    // AlertWindow is its first button: typed letters would go nowhere and Return would press Save.
    struct OwnerFirst : public juce::KeyboardFocusTraverser
    {
        explicit OwnerFirst (juce::Component* f) : field (f) {}

        juce::Component* getDefaultComponent (juce::Component* parent) override
        {
            if (field != nullptr && field->isShowing() && field->getWantsKeyboardFocus())
                return field;
            return juce::KeyboardFocusTraverser::getDefaultComponent (parent);
        }

        juce::Component* field;
    };

    return std::make_unique<OwnerFirst> (owner.getComponent());
}

void KeyboardOwningDialog::run (std::unique_ptr<KeyboardOwningDialog> dialog, Closed closed)
{
    // Held by the callback: a dialog still open when the program ends is deleted with it.
    auto* shown = dialog.get();
    auto held = std::make_shared<std::unique_ptr<KeyboardOwningDialog>> (std::move (dialog));
    shown->enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [held, closed] (int result)
                                {
                                    if (closed && *held != nullptr)
                                        closed (std::move (*held), result);
                                    held->reset();
                                }),
                            false);
    shown->giveKeyboardToOwner();
}

void KeyboardOwningDialog::giveKeyboardToOwner()
{
    if (! isShowing() || isCurrentlyBlockedByAnotherModalComponent())
        return;

    juce::Component* target = owner.getComponent();
    for (auto* child : getChildren())
        if (target == nullptr && dynamic_cast<juce::Button*> (child) != nullptr)
            target = child;

    if (target == nullptr || target->hasKeyboardFocus (false))
        return;

    target->grabKeyboardFocus();

    if (auto* field = dynamic_cast<juce::TextEditor*> (target); field != nullptr && field->hasKeyboardFocus (false))
        field->selectAll();
}

void KeyboardOwningDialog::broughtToFront()
{
    juce::AlertWindow::broughtToFront();
    // Also the notice that the server has mapped the window: the first moment it can take the focus.
    if (! hasKeyboardFocus (true))
        giveKeyboardToOwner();
}

void KeyboardOwningDialog::childrenChanged()
{
    juce::AlertWindow::childrenChanged();
    for (auto* child : getChildren())
    {
        child->removeKeyListener (this);
        child->addKeyListener (this);

        // The button's answer is kept here and its shortcut taken away: see the class notes.
        if (auto* button = dynamic_cast<juce::Button*> (child))
        {
            const bool answersReturn = button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey));
            const bool answersEscape = button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
            if (answersReturn)
                returnResult = button->getCommandID();
            if (answersEscape)
                escapeResult = button->getCommandID();
            if (answersReturn || answersEscape)
                button->clearShortcuts();
        }
    }
}

bool KeyboardOwningDialog::answer (const juce::KeyPress& key)
{
    if (! isCurrentlyModal (false))
        return false;

    if (key.isKeyCode (juce::KeyPress::returnKey) && returnResult >= 0)
    {
        exitModalState (returnResult);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        exitModalState (escapeResult);
        return true;
    }
    return false;
}

bool KeyboardOwningDialog::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Heard before the field itself: a combo box would take Return to open its list.
    return answer (key);
}

bool KeyboardOwningDialog::keyPressed (const juce::KeyPress& key)
{
    return answer (key) || juce::AlertWindow::keyPressed (key);
}
} // namespace vx::ui
