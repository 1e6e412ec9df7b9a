// Playing and managing Gestures from the computer keyboard while the window has the focus.
#include "editor/EditorSupport.h"
#include "editor/GesturePad.h"
#include "editor/NativeKeyboard.h"
#include "editor/PluginEditor.h"

namespace
{
constexpr int kNumPadKeys = 16;
constexpr int kFirstBankKey = 16;
constexpr int kKeyW = 20;
constexpr int kKeyX = 21;
constexpr int kKeyC = 22;
constexpr int kKeyV = 23;

constexpr int kBankKeyCodes[4] = { 0x40, 0x26, 0xE9, 0x22 }; // @ & é "
constexpr int kCapitalEAcute = 0xC9;

constexpr double kGainStepDb = 2.0;
constexpr double kMinGainDb = -24.0;
constexpr double kMaxGainDb = 6.0;

bool bankKeyDown (int bank)
{
    if (vx::ui::isKeyCurrentlyDown (kBankKeyCodes[bank]))
        return true;
    return bank == 2 && vx::ui::isKeyCurrentlyDown (kCapitalEAcute);
}

bool anyModifierHeld()
{
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    return mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown();
}

/** Updates a remembered key state; true on a change. */
bool keyChanged (bool& remembered, bool down)
{
    if (remembered == down)
        return false;
    remembered = down;
    return true;
}
} // namespace

bool KelpwickEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isCtrlDown())
        return handleEditShortcut (key);
    return keyStateChanged (true);
}

bool KelpwickEditor::handleEditShortcut (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    int action = 0;
    if (code == 'R' || code == 'r')
        action = 1;
    else if (code == juce::KeyPress::backspaceKey)
        action = 2;
    else if (code == 'C' || code == 'c')
        action = 3;
    else if (code == 'V' || code == 'v')
        action = 4;
    else
        return false;

    auto* underMouse = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

    if (auto* pad = dynamic_cast<GesturePad*> (underMouse))
    {
        pad->performAction (action);
        return true;
    }

    for (int k = 0; k < 4; ++k)
        if (underMouse == &bankButtons[(size_t) k])
            performBankAction (k, action);

    return true;
}

bool KelpwickEditor::keyStateChanged (bool)
{
    if (anyModifierHeld() || ! keysToggle.getToggleState())
    {
        // A held pad key that can no longer be seen going up is let go now: a Hold Gesture would
        // otherwise play on with nothing left to stop it.
        releaseHeldPadKeys();
        for (int k = 0; k < 4; ++k)
            keyDownStates[(size_t) (kFirstBankKey + k)] = false;
        return false;
    }

    if (vx::editor::isTextEntry (juce::Component::getCurrentlyFocusedComponent()))
        return false;

    auto& bank = processorRef.bank;
    bool handled = false;

    for (int pad = 0; pad < kNumPadKeys; ++pad)
    {
        const bool down = vx::ui::isKeyCurrentlyDown (bank.getPadKeyCode (pad));
        if (! keyChanged (keyDownStates[(size_t) pad], down))
            continue;

        processorRef.engine.postUiEvent (pad, down);
        if (down)
            bank.selectSlot (pad);
        handled = true;
    }

    for (int k = 0; k < 4; ++k)
    {
        if (! keyChanged (keyDownStates[(size_t) (kFirstBankKey + k)], bankKeyDown (k)))
            continue;

        handled = true;
        if (keyDownStates[(size_t) (kFirstBankKey + k)])
            processorRef.switchBank (k);
    }

    for (const auto& [index, code, step] : { std::tuple { kKeyW, 'W', 3 }, std::tuple { kKeyX, 'X', 1 } })
    {
        if (! keyChanged (keyDownStates[(size_t) index], vx::ui::isKeyCurrentlyDown (code)))
            continue;

        handled = true;
        if (keyDownStates[(size_t) index])
            processorRef.switchBank ((bank.activeBank.load() + step) % 4);
    }

    for (const auto& [index, code, sign] : { std::tuple { kKeyC, 'C', -1.0 }, std::tuple { kKeyV, 'V', 1.0 } })
    {
        if (! keyChanged (keyDownStates[(size_t) index], vx::ui::isKeyCurrentlyDown (code)))
            continue;

        handled = true;
        if (keyDownStates[(size_t) index])
            outputSlider.setValue (juce::jlimit (kMinGainDb, kMaxGainDb, outputSlider.getValue() + sign * kGainStepDb),
                                   juce::sendNotificationSync);
    }

    return handled;
}

void KelpwickEditor::modifierKeysChanged (const juce::ModifierKeys&)
{
    // The framework reports a modifier on its own, not as a key state change: without this a pad key
    // held while Shift goes down would keep its Gesture playing until the key came up again.
    if (anyModifierHeld())
    {
        keyStateChanged (false);
        return;
    }

    // A key pressed together with the modifier that has just gone up was part of a shortcut: the C
    // still held after Ctrl+C must not step the gain, nor an X switch the bank.
    resyncBankKeyState();
}

void KelpwickEditor::releaseHeldPadKeysOnModifier()
{
    // A modifier change reaches the component under the mouse, and a knob there keeps it to itself;
    // the timer catches what the notification missed.
    const bool anyHeld = std::any_of (keyDownStates.begin(), keyDownStates.begin() + kNumPadKeys, [] (bool b) { return b; });
    if (anyHeld && anyModifierHeld())
        keyStateChanged (false);
}

void KelpwickEditor::releaseHeldPadKeys()
{
    for (int pad = 0; pad < kNumPadKeys; ++pad)
    {
        if (keyDownStates[(size_t) pad])
        {
            keyDownStates[(size_t) pad] = false;
            processorRef.engine.postUiEvent (pad, false);
        }
    }
}

void KelpwickEditor::focusGained (FocusChangeType)
{
    resyncBankKeyState();
}

void KelpwickEditor::focusLost (FocusChangeType)
{
    // Key releases go to whoever has the focus now, so held pad keys are let go here.
    releaseHeldPadKeys();
    resyncBankKeyState();
}

void KelpwickEditor::focusOfChildComponentChanged (FocusChangeType cause)
{
    // After a pad click the content holds the focus: the window losing it must let held keys go as well.
    if (! hasKeyboardFocus (true))
        focusLost (cause);
}

void KelpwickEditor::resyncBankKeyState()
{
    for (int k = 0; k < 4; ++k)
        keyDownStates[(size_t) (kFirstBankKey + k)] = bankKeyDown (k);

    keyDownStates[kKeyW] = vx::ui::isKeyCurrentlyDown ('W');
    keyDownStates[kKeyX] = vx::ui::isKeyCurrentlyDown ('X');
    keyDownStates[kKeyC] = vx::ui::isKeyCurrentlyDown ('C');
    keyDownStates[kKeyV] = vx::ui::isKeyCurrentlyDown ('V');
}
