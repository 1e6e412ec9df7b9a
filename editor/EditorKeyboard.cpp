// Playing and managing Gestures from the computer keyboard while the window has the focus.
#include "editor/EditorSupport.h"
#include "editor/GesturePad.h"
#include "editor/NativeKeyboard.h"
#include "editor/PluginEditor.h"

#include <utility>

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

    // While the browser is open the typing is its own, wherever in the window the focus lies: on a pad
    // clicked beside it, on its list, or on the window given the keyboard back by a host.
    if (presetBrowser.isVisible())
        return presetBrowser.typeIntoSearch (key);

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

    // While the browser is open the keys are its own, wherever in the window the focus lies (its list, a pad
    // clicked beside it): none plays a pad.
    if (presetBrowser.isVisible() || vx::editor::isTextEntry (juce::Component::getCurrentlyFocusedComponent()))
        return false;

    auto& bank = processorRef.bank;
    bool handled = false;

    for (int pad = 0; pad < kNumPadKeys; ++pad)
    {
        const bool down = vx::ui::isKeyCurrentlyDown (bank.getPadKeyCode (pad));
        if (! keyChanged (keyDownStates[(size_t) pad], down))
            continue;

        handled = true;
        if (std::exchange (padKeysHeldFromTyping[(size_t) pad], false))
            continue;

        processorRef.engine.postUiEvent (pad, down);
        if (down)
            bank.selectSlot (pad);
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
            if (! std::exchange (padKeysHeldFromTyping[(size_t) pad], false))
                processorRef.engine.postUiEvent (pad, false);
        }
    }
}

void KelpwickEditor::openPresetBrowser()
{
    // From now on the keys type: a pad key held as the browser opens would never be seen coming up.
    releaseHeldPadKeys();

    presetBrowser.refresh();
    presetBrowser.setVisible (true);
    presetBrowser.toFront (false);

    // Typing goes to the search at once, without a click into it first.
    if (presetBrowser.isShowing())
        presetBrowser.searchBox.grabKeyboardFocus();
}

void KelpwickEditor::closePresetBrowser()
{
    if (! presetBrowser.isVisible())
        return;

    // When the search field had the focus the framework hands it to the content, which passes the keys on
    // to the window.
    presetBrowser.setVisible (false);

    // A letter still down was typed: it starts no Gesture now and ends none as it comes up.
    takeHeldPadKeysAsTyped();
    resyncBankKeyState();
}

void KelpwickEditor::takeHeldPadKeysAsTyped()
{
    for (int pad = 0; pad < kNumPadKeys; ++pad)
    {
        if (keyDownStates[(size_t) pad] || ! vx::ui::isKeyCurrentlyDown (processorRef.bank.getPadKeyCode (pad)))
            continue;

        keyDownStates[(size_t) pad] = true;
        padKeysHeldFromTyping[(size_t) pad] = true;
    }
}

void KelpwickEditor::keyboardArrived()
{
    if (std::exchange (keyboardInWindow, true))
        return;

    // A key already down went into the window or dialog that had the keyboard (the last letter of a name
    // typed into the save dialog, still held as Return closes it): the first key event here would
    // otherwise take it as pressed now.
    takeHeldPadKeysAsTyped();
    resyncBankKeyState();
}

void KelpwickEditor::focusGained (FocusChangeType)
{
    keyboardArrived();
    resyncBankKeyState();

    // A host that hands the keyboard back has the framework give it to the window itself (jalv does so
    // after every click into the window): while the browser is open, its search field shows it has it.
    if (presetBrowser.isShowing())
        presetBrowser.searchBox.grabKeyboardFocus();
}

void KelpwickEditor::focusLost (FocusChangeType)
{
    if (! hasKeyboardFocus (true))
        keyboardInWindow = false;

    // Key releases go to whoever has the focus now, so held pad keys are let go here.
    releaseHeldPadKeys();
    resyncBankKeyState();
}

void KelpwickEditor::focusOfChildComponentChanged (FocusChangeType cause)
{
    // After a pad click the content holds the focus: the window losing it must let held keys go as well.
    if (! hasKeyboardFocus (true))
        focusLost (cause);
    else
        keyboardArrived();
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
