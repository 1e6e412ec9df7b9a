// What the window does on each tick: the Link session, the pads, following the playing Gesture, the keyboard
// focus, the header's texts and the MIDI-learn messages.
#include "editor/PluginEditor.h"

#include "editor/EditorSupport.h"
#include "editor/WindowStateIds.h"

#include "lookandfeel/Theme.h"

#include <algorithm>

using namespace vx::ui;
using namespace vx::editor;

namespace
{
juce::String tempoTooltip (int source)
{
    switch (source)
    {
        case KelpwickProcessor::clockHost:
            return "Tempo comes from the host";
        case KelpwickProcessor::clockMidi:
            return "Tempo follows the incoming MIDI clock";
        case KelpwickProcessor::clockLink:
            return "Ableton Link: Enabled. Tempo and phase are shared with the session; tap or drag to propose a tempo";
        default:
            return "Internal clock. Click to tap the tempo, drag to fine-tune (hold Shift for finer steps)";
    }
}

const char* tempoSuffix (int source)
{
    switch (source)
    {
        case KelpwickProcessor::clockHost:
            return " BPM";
        case KelpwickProcessor::clockMidi:
            return " SYN";
        case KelpwickProcessor::clockLink:
            return " LNK";
        default:
            return " TAP";
    }
}
} // namespace

bool KelpwickEditor::isPointerOverWindow (juce::Point<int> mouseScreenPosition) const
{
    if (! isShowing() || ! getLocalBounds().contains (getLocalPoint (nullptr, mouseScreenPosition)))
        return false;

    // Not over another window (a host's, a menu, a dialog) that happens to lie on top of this one.
    auto* underMouse = juce::Desktop::getInstance().findComponentAt (mouseScreenPosition);
    return underMouse != nullptr && (underMouse == this || isParentOf (underMouse));
}

bool KelpwickEditor::keyboardIsSpokenFor() const
{
    // A dialog, a menu or a combo box's list is open (in this window or any other): it reads the keys
    // until it closes. On X11 a dialog's window takes the focus only once the server has mapped it,
    // and under a window manager that comes a moment after it is shown: focus taken meanwhile would
    // leave the dialog's window focused with its name field deaf.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return true;

    // Text is being typed (the browser's search, any text field of any window).
    if (vx::editor::isTextEntry (juce::Component::getCurrentlyFocusedComponent()))
        return true;

    // The browser is open: its search field is where typing goes, even before it is clicked.
    return presetBrowser.isVisible();
}

bool KelpwickEditor::mayTakeKeyboardFocus (juce::Point<int> mouseScreenPosition) const
{
    if (! keysToggle.getToggleState() || keyboardIsSpokenFor() || ! isPointerOverWindow (mouseScreenPosition))
        return false;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
    {
        if (focused == this || isParentOf (focused))
            return false;
        // A focused control of another window keeps its focus.
        if (focused->getTopLevelComponent() != getTopLevelComponent())
            return false;
    }
    return true;
}

bool KelpwickEditor::mayGiveKeyboardBack (juce::Point<int> mouseScreenPosition) const
{
    if (! borrowedFocus.isBorrowed() || isPointerOverWindow (mouseScreenPosition))
        return false;

    // A menu or dialog of the window still reads the keys (Escape, Return); and a pad key still held
    // is let go here first, so that its Gesture does not stop as the pointer wanders off.
    if (keyboardIsSpokenFor())
        return false;
    return std::none_of (keyDownStates.begin(), keyDownStates.begin() + KelpwickProcessor::kNumPads,
                         [] (bool down) { return down; });
}

void KelpwickEditor::timerCallback()
{
    // The labels below take the accent of this window, not that of another window that ticked last.
    lookAndFeel3d.usePalette();
    releaseHeldPadKeysOnModifier();
    auto& p = processorRef;
    auto& bank = p.bank;

    p.serviceLink();

    if (linkToggle.isVisible())
    {
        juce::String text;
        if (p.link.enabled.load())
        {
            const auto peers = p.link.numPeers();
            text = "Ableton Link: Enabled. " + juce::String ((juce::int64) peers) + (peers == 1 ? " peer" : " peers")
                   + " on the network. Tempo and phase follow the session; tap or drag the tempo screen to propose a "
                     "tempo";
        }
        else
            text = "Ableton Link: Disabled. Turn on to sync tempo and phase with djay, Live or any Link-enabled app on "
                   "the same network";
        if (linkToggle.getTooltip() != text)
            linkToggle.setTooltip (text);
    }

    gridView.refresh();

    const int playing = p.engine.publishedActiveSlot.load();
    if (playing >= 0 && playing != pendingSelection)
    {
        pendingSelection = playing;
        selectionPending = true;
    }
    if (selectionPending && vx::ui::activeSliderDrags <= 0)
    {
        if (pendingSelection != bank.selectedSlot.load())
            bank.selectSlot (pendingSelection);
        selectionPending = false;
    }

    const auto mouse = juce::Desktop::getMousePosition();
    if (mayTakeKeyboardFocus (mouse))
    {
        borrowedFocus.rememberHolder (*this);
        grabKeyboardFocus();
    }
    else if (mayGiveKeyboardBack (mouse) && borrowedFocus.giveBack (*this))
    {
        // The framework learns of the focus leaving from the server's notice, and drops that notice when it
        // comes before the one of the focus arriving (a pointer passing quickly): without this it would go
        // on believing the window focused, and never take the focus again.
        giveAwayKeyboardFocus();
    }

    showStoredPresetName();
    undoButton.setEnabled (! p.undoStack.empty());
    redoButton.setEnabled (! p.redoStack.empty());

    const int activeBank = bank.activeBank.load();
    for (int k = 0; k < 4; ++k)
        bankButtons[(size_t) k].setToggleState (activeBank == k, juce::dontSendNotification);

    int source = p.clockSource.load();
    if (source < KelpwickProcessor::clockHost || source > KelpwickProcessor::clockLink)
        source = KelpwickProcessor::clockInternal;
    if (source != lastClockSource)
    {
        tempoLabel.setTooltip (tempoTooltip (source));
        lastClockSource = source;
    }

    const auto tempoText = p.midiLearnTarget.load() >= 0 ? juce::String ("MIDI LEARN")
                                                         : juce::String (p.displayBpm.load(), 1) + tempoSuffix (source);
    tempoLabel.setText (tempoText, juce::dontSendNotification);

    updateKeysHint();
    updateGestureLabels();
}

void KelpwickEditor::updateKeysHint()
{
    auto& p = processorRef;
    const int rejected = p.learnRejectedNote.exchange (-1);
    if (rejected >= 0)
    {
        int pad = -1;
        for (int i = 0; i < KelpwickProcessor::kNumPads && pad < 0; ++i)
            if (p.padNotes[(size_t) i].load() == rejected)
                pad = i;

        // By the time the message shows, the pad may have given the note up; the note alone still explains
        // why nothing was learned.
        keysHintLabel.setText ("Note " + noteName (rejected)
                                   + (pad >= 0 ? " already assigned to pad " + juce::String (pad + 1)
                                               : juce::String (" already assigned to a pad")),
                               juce::dontSendNotification);
        keysHintLabel.setColour (juce::Label::textColourId, vx::theme::accent);
        rejectedNoteCountdown = 40;
    }
    else if (rejectedNoteCountdown > 0 && --rejectedNoteCountdown == 0)
    {
        keysHintLabel.setText (kKeysHintText, juce::dontSendNotification);
        keysHintLabel.setColour (juce::Label::textColourId, kKeysHintColour);
    }
}

void KelpwickEditor::updateGestureLabels()
{
    auto& p = processorRef;
    auto& bank = p.bank;

    int slot = bank.selectedSlot.load();
    const int playing = p.engine.publishedActiveSlot.load();
    if (playing >= 0)
        slot = playing;

    const auto name = bank.getName (slot);
    const auto division = bank.getDivisionText (slot, 0);
    selectedLabel.setText (name + "  " + kMiddleDot + "  " + division.upToFirstOccurrenceOf ("[", false, false).trim(),
                           juce::dontSendNotification);

    int step = 0;
    if (auto* repeatDiv = p.apvts.getRawParameterValue ("macro.repeatDiv");
        repeatDiv != nullptr && repeatDiv->load() > 0.5f)
    {
        const int index = juce::jlimit (0, 3, bank.activeBank.load()) * 16 + juce::jlimit (0, 15, slot);
        const float repeat = bank.snapshots[(size_t) index][56].load (std::memory_order_relaxed);
        step = (int) std::round ((repeat - 50.0f) / 25.0f); // halves away from zero
    }

    bigNameLabel.setText (name + " " + bank.getDivisionText (slot, step), juce::dontSendNotification);
    bigNameLabel.setColour (juce::Label::textColourId,
                            p.engine.anyVoiceActive.load() ? vx::theme::accent : vx::theme::accent.withAlpha (0.55f));
}
