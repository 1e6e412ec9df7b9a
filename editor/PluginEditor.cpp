// How the window is built: its controls, their captions, tooltips and attachments, and what it undoes when it closes.
#include "editor/PluginEditor.h"

#include "editor/EditorSupport.h"
#include "editor/NativeKeyboard.h"
#include "editor/WindowStateIds.h"
#include "editor/WindowWarning.h"

#include "lookandfeel/Theme.h"

#include <cmath>

using namespace vx::ui;
using namespace vx::editor;

namespace
{
// Half the macro knobs' sweep in radians: each knob turns from minus this value to plus it, a
// sweep symmetric about the top of the knob, and stops at both ends.
constexpr float kRotaryLimit = 2.4434609f;

/** A stored switch as read from a state tree that may hold anything: only booleans, numbers and the
    texts "true"/"false"/"1"/"0" count; everything else gives the default. */
bool readFlag (const juce::ValueTree& state, const juce::Identifier& id, bool fallback)
{
    // A missing property gives the default straight away. Only a value that is present is looked
    // at by type.
    const auto* stored = state.getPropertyPointer (id);
    if (stored == nullptr)
        return fallback;
    // Integers count by being non-zero: a stored 2 reads as on, 0 as off.
    if (stored->isBool() || stored->isInt() || stored->isInt64())
        return static_cast<bool> (*stored);
    // A double counts by being non-zero unless it is NaN or infinite, which gives the default. For
    // example, 0.5 reads as on, 0.0 as off and NaN as the default.
    if (stored->isDouble())
        return std::isfinite (static_cast<double> (*stored)) ? static_cast<double> (*stored) != 0.0 : fallback;
    if (stored->isString())
    {
        // Surrounding spaces are dropped and case is ignored for the words, so " TRUE " reads as
        // on. A text such as "yes" or "2" falls through to the default.
        const auto text = stored->toString().trim();
        if (text.equalsIgnoreCase ("true") || text == "1")
            return true;
        if (text.equalsIgnoreCase ("false") || text == "0")
            return false;
    }
    // Also reached by any other var type, such as an array, an object or a string that matched
    // none of the four texts.
    return fallback;
}

// Ctrl-click counts the same as a right-click, so the popup menus can be opened with a one-button
// mouse.
bool isPopupClick (const juce::MouseEvent& e) { return e.mods.isRightButtonDown() || e.mods.isCtrlDown(); }
} // namespace

// The first macro row. Each default value is what a double-click puts the knob back to. This row's
// knobs are MIDI-learn targets 0 to 3, in this order.
const std::array<KelpwickEditor::MacroSpec, 4> KelpwickEditor::kMacros { {
    { "macro.repeat", "REPEAT",
      "Length of the stutter fragments, +/-2 octaves (50 = neutral). Div: steps by x4 x2 x1 x1/2 x1/4", 50.0f },
    { "macro.movement", "MOVEMENT", "Amount of modulation (curves + filter sweep)", 50.0f },
    { "macro.space", "SPACE", "Delay and reverb send level", 50.0f },
    { "macro.destroy", "DESTROY", "Destruction: progressive bitcrush", 0.0f },
} };

// The second row of knobs, bound to module parameters rather than macros. These are MIDI-learn
// targets 4 to 7, in this order.
const std::array<KelpwickEditor::MacroSpec, 4> KelpwickEditor::kMacros2 { {
    { "ringmod.freq", "RING FREQ", "Ring mod frequency (Ring Mod module)", 220.0f },
    { "pitch.semitones", "PITCH", "Pitch in semitones (Pitch module)", -12.0f },
    { "delay.mix", "DELAY D/W", "Delay dry/wet (Delay module)", 35.0f },
    { "filter.cutoff", "FILTER CUT", "Cutoff frequency (Filter module)", 1200.0f },
} };

// Shown only in the bank buttons' tooltips, at the same index as the bank: index 0 is Bank 1.
const std::array<const char*, 4> KelpwickEditor::kBankKeyNames { "@", "&", "accented e", "\"" };

//==============================================================================
void KelpwickEditor::MacroSlider::mouseDown (const juce::MouseEvent& e)
{
    // A popup click with no menu handler set falls through to the ordinary slider behaviour and
    // starts a drag.
    if (isPopupClick (e) && onRightClick)
    {
        // Returning here keeps the slider from seeing the press at all, so the value does not jump
        // to the click and no drag starts.
        onRightClick();
        return;
    }
    juce::Slider::mouseDown (e);
}

void KelpwickEditor::BankButton::mouseDown (const juce::MouseEvent& e)
{
    // As with the knobs: the bank menu takes the popup click, and the button never sees the press,
    // so no bank switch happens.
    if (isPopupClick (e) && onRightClick)
    {
        onRightClick();
        return;
    }
    juce::TextButton::mouseDown (e);
}

void KelpwickEditor::TriggerButton::mouseDown (const juce::MouseEvent& e)
{
    // The base class runs first so the button shows as pressed before the press is reported. Any
    // mouse button reports a press, since none is filtered out here.
    juce::TextButton::mouseDown (e);
    if (onPress)
        onPress (true);
}

void KelpwickEditor::TriggerButton::mouseUp (const juce::MouseEvent& e)
{
    // The release is reported on every mouse-up, even one outside the button. A held trigger
    // therefore always ends when the mouse lets go.
    juce::TextButton::mouseUp (e);
    if (onPress)
        onPress (false);
}

//==============================================================================
KelpwickEditor::KelpwickEditor (KelpwickProcessor& p) : juce::AudioProcessorEditor (p), processorRef (p)
{
    // Both are references: the parameters the controls attach to, and the tree the window reads
    // its own settings from.
    auto& apvts = processorRef.apvts;
    const auto& state = processorRef.bank.liveState();

    // The view switches are read first because they decide which stored width applies. The compact
    // view and the full view each keep their own width.
    const bool lite = readFlag (state, kUiLiteMode, false);
    const bool spectrum = readFlag (state, kUiLiteSpectrum, true);
    const int width = lite ? readWidth (state, kUiLiteWidth, vx::layout::kDefaultLiteWidth)
                           : readWidth (state, kUiWidth, vx::layout::kDefaultWidth);

    setLookAndFeel (&lookAndFeel3d);
    // Another window's look, when one is open, takes over again when this one closes.
    lookAndFeel3d.becomeDefaultLook();
    // Becoming the default has just told every other open window to restyle, in its own colours.
    lookAndFeel3d.usePalette();

    // A pad click hands the focus to the content: it keeps it itself rather than passing it on to its
    // first control, where Return would switch the effect off.
    content.setWantsKeyboardFocus (true);
    // Every control is a child of the content and not of the editor itself. This lets the content
    // be laid out in design units and scaled as a whole.
    addAndMakeVisible (content);
    content.addAndMakeVisible (gridView);
    content.addAndMakeVisible (modulePanel);
    content.addAndMakeVisible (motionPanel);
    content.addAndMakeVisible (visualizer);

    // Item ids start at 1 because a ComboBox uses id 0 to mean nothing is selected. The items
    // follow the order of the parameter's value strings, which is what the attachment maps choice
    // indices to. An unknown id leaves the box empty.
    auto addComboWithCaption = [this, &apvts] (juce::ComboBox& box, juce::Label& caption, const juce::String& text,
                                               const juce::String& tooltip, const juce::String& paramId)
    {
        if (auto* param = apvts.getParameter (paramId))
            box.addItemList (param->getAllValueStrings(), 1);
        box.setTooltip (tooltip);
        content.addAndMakeVisible (box);
        caption.setText (text, juce::dontSendNotification);
        caption.setColour (juce::Label::textColourId, vx::theme::kNeutrals[1]);
        caption.setFont (juce::Font (12.0f));
        content.addAndMakeVisible (caption);
    };

    // Each caption has its text set but no colour or font, unlike the combo captions.
    auto addSliderWithCaption = [this] (juce::Slider& slider, juce::Label& caption, const juce::String& text)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 58, 20);
        // These calls keep a count shared with the other controls: each drag start raises it and
        // each drag end lowers it. A start and its end must therefore always come in pairs.
        slider.onDragStart = [] { ++vx::ui::activeSliderDrags; };
        slider.onDragEnd = [] { --vx::ui::activeSliderDrags; };
        content.addAndMakeVisible (slider);
        caption.setText (text, juce::dontSendNotification);
        content.addAndMakeVisible (caption);
    };

    titleLabel.setText ("Kelpwick", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (30.0f, juce::Font::bold));
    // A named flag kept in the label's property set, which styling code can look up. The same
    // pattern recurs below with the LED, star, trigger and header flags.
    titleLabel.getProperties().set ("drovakEmboss", true);
    content.addAndMakeVisible (titleLabel);

    tempoLabel.setColour (juce::Label::textColourId, tempoLabel.findColour (juce::ComboBox::textColourId));
    tempoLabel.setFont (juce::Font ("Courier New", 11.0f, juce::Font::bold));
    tempoLabel.setJustificationType (juce::Justification::centred);
    // The label only tells what the mouse did. The editor's tempo methods decide what a tap or a
    // drag means.
    tempoLabel.onDragStart = [this] { tempoDragStarted(); };
    tempoLabel.onDrag = [this] (int steps, bool shift) { tempoDragged (steps, shift); };
    tempoLabel.onRelease = [this] (bool wasClick) { tempoReleased (wasClick); };
    content.addAndMakeVisible (tempoLabel);

    selectedLabel.setColour (juce::Label::textColourId, vx::theme::accent);
    selectedLabel.setFont (juce::Font ("Courier New", 12.0f, juce::Font::bold));
    content.addAndMakeVisible (selectedLabel);

    keysHintLabel.setText (kKeysHintText, juce::dontSendNotification);
    keysHintLabel.setColour (juce::Label::textColourId, kKeysHintColour);
    keysHintLabel.setFont (juce::Font (9.0f));
    keysHintLabel.setJustificationType (juce::Justification::centredRight);
    content.addAndMakeVisible (keysHintLabel);

    enabledToggle.setTooltip ("Global bypass");
    enabledToggle.getProperties().set ("drovakLed", true);
    content.addAndMakeVisible (enabledToggle);
    // Unlike the length and quantize boxes, this attachment is made without first checking that
    // the parameter exists.
    enabledAttachment = std::make_unique<ButtonAttachment> (apvts, "global.enabled", enabledToggle);

    addComboWithCaption (lengthBox, lengthLabel, "Length", "Gesture duration", "global.gestureLength");
    // A box whose parameter is missing stays unattached and empty, rather than being bound to
    // nothing.
    if (apvts.getParameter ("global.gestureLength") != nullptr)
        lengthAttachment = std::make_unique<ComboBoxAttachment> (apvts, "global.gestureLength", lengthBox);
    addComboWithCaption (quantBox, quantLabel, "Quant", "Triggering waits for the next grid boundary",
                         "global.quantize");
    if (apvts.getParameter ("global.quantize") != nullptr)
        quantAttachment = std::make_unique<ComboBoxAttachment> (apvts, "global.quantize", quantBox);

    latchToggle.setTooltip ("Hold length only. Releasing: OFF = stops immediately, ON = the Gesture finishes the "
                            "current bar. Fixed lengths always play out in full");
    content.addAndMakeVisible (latchToggle);
    latchAttachment = std::make_unique<ButtonAttachment> (apvts, "global.latch", latchToggle);

    keysToggle.setTooltip (
        "Plugin keyboard shortcuts to play the pads (QZSE/DFTG/YHUJ/KOLP). W/X = previous/next bank, C/V = output "
        "gain -2/+2 dB. TURN OFF if Ableton's computer MIDI keyboard is active (M key in Live), otherwise double "
        "triggering");
    // This switch is not a parameter. It lives in the window's state tree, defaults to on, and is
    // written back on every click.
    keysToggle.setToggleState (readFlag (state, kUiKeysEnabled, true), juce::dontSendNotification);
    keysToggle.onClick = [this]
    {
        storeSetting (kUiKeysEnabled, keysToggle.getToggleState());
        // Switching the keys off while a pad key is held would otherwise leave that Gesture
        // playing with no key-up to end it.
        if (! keysToggle.getToggleState())
            releaseHeldPadKeys();
    };
    content.addAndMakeVisible (keysToggle);

    content.addAndMakeVisible (linkToggle);
    linkAttachment = std::make_unique<ButtonAttachment> (apvts, "link.enabled", linkToggle);
    // The attachment exists either way, and the switch is only hidden when the window does not run
    // standalone.
    linkToggle.setVisible (runsStandalone (processorRef));

    skinButton.setTooltip ("Pick a skin file (.kelpwickskin) made on drovak.audio, or go back to the factory look. "
                           "Visual only, no effect on the sound");
    skinButton.onClick = [this] { showSkinMenu(); };
    content.addAndMakeVisible (skinButton);

    darkToggle.setTooltip (
        "Switches the chassis and the 5 bays to dark styling -- visual only, no effect on the sound");
    // The dark switch is set from the state before the styles below read it, so the first paint
    // already uses the stored mode.
    darkToggle.setToggleState (readFlag (state, kUiDarkMode, false), juce::dontSendNotification);
    darkToggle.onClick = [this] { darkSwitchClicked(); };
    content.addAndMakeVisible (darkToggle);
    // The look and the three panels each take the mode from the switch, so that all four start out
    // agreeing.
    lookAndFeel3d.setDarkMode (darkToggle.getToggleState());
    modulePanel.setDarkMode (darkToggle.getToggleState());
    motionPanel.setDarkMode (darkToggle.getToggleState());
    visualizer.setDarkMode (darkToggle.getToggleState());
    // All three looks are set the same way, including the menu look owned by the grid view.
    lookAndFeel3d.setAccentVariant (false);
    menuLookAndFeel.setAccentVariant (false);
    gridView.getMenuLookAndFeel().setAccentVariant (false);

    liteToggle.setTooltip ("Switches to the compact LITE view (pads, banks and engine knobs only) -- visual only, no "
                           "effect on the sound");
    liteToggle.setToggleState (lite, juce::dontSendNotification);
    liteToggle.onClick = [this] { liteSwitchClicked(); };
    content.addAndMakeVisible (liteToggle);

    spectrumToggle.setTooltip ("Shows/hides the reduced engine spectrum in the LITE view");
    spectrumToggle.setToggleState (spectrum, juce::dontSendNotification);
    spectrumToggle.onClick = [this] { spectrumSwitchClicked(); };
    content.addAndMakeVisible (spectrumToggle);
    // At this point only the controls created so far exist. The second call further down covers
    // those added later.
    applyLiteVisibility (lite);

    motionToggle.setTooltip ("Turn off to hide the MOTION bay and expand MODULES in its place");
    // Defaults to off, so a state without this setting starts with the MOTION bay hidden.
    motionToggle.setToggleState (readFlag (state, kUiMotionEnabled, false), juce::dontSendNotification);
    motionToggle.onClick = [this] { motionSwitchClicked(); };
    content.addAndMakeVisible (motionToggle);

    for (int k = 0; k < 4; ++k)
    {
        auto& button = bankButtons[(size_t) k];
        button.setButtonText ("Bank " + juce::String (k + 1));
        // A click must not flip the button's own toggle state. The click only asks the processor
        // to switch banks.
        button.setClickingTogglesState (false);
        button.setTooltip ("Bank " + juce::String (k + 1) + ": 16 independent Gestures. Key "
                           + juce::String (kBankKeyNames[(size_t) k])
                           + " (subject to the KEYS button). Switching bank STOPS the current Gesture");
        // k is captured by value, so each button switches to its own bank, 0 to 3.
        button.onClick = [this, k] { processorRef.switchBank (k); };
        button.onRightClick = [this, k] { showBankMenu (k); };
        content.addAndMakeVisible (button);
    }

    bigNameLabel.setJustificationType (juce::Justification::centred);
    bigNameLabel.setFont (juce::Font (26.0f, juce::Font::bold));
    bigNameLabel.setColour (juce::Label::textColourId, vx::theme::accent);
    content.addAndMakeVisible (bigNameLabel);

    randomButton.setTooltip ("Randomizes the SELECTED Gesture only (or right-click a pad) - the others stay "
                             "untouched. Undoable");
    randomButton.onClick = [this] { generateSelectedGesture(); };
    randomAllButton.setTooltip ("Randomizes all 16 Gestures at once (start from scratch)");
    randomAllButton.onClick = [this]
    {
        // The snapshot is taken before the change, so Undo brings back the Gestures as they were
        // before randomizing.
        processorRef.captureUndoSnapshot();
        processorRef.bank.generateAll (currentIntensity());
    };
    clearButton.setTooltip ("Resets the SELECTED Gesture; Ctrl+Backspace over a pad, or Clear in its right-click menu, "
                            "resets that pad's. Locked modules are spared. Undoable");
    clearButton.onClick = [this] { clearSelectedGesture(); };
    clearAllButton.setTooltip (
        "Resets all 16 Gestures and stops everything playing (start from scratch, no randomness)");
    clearAllButton.onClick = [this]
    {
        // Same order as for randomizing: snapshot, reset, then a stop request to the engine, so
        // nothing keeps playing the cleared Gestures.
        processorRef.captureUndoSnapshot();
        processorRef.bank.clearAll();
        processorRef.engine.requestStop (-1);
    };
    for (auto* b : { &randomButton, &randomAllButton, &clearButton, &clearAllButton })
        content.addAndMakeVisible (*b);

    // The bank reads the current choice through the first function and stores a pick through the
    // second. The pick is an index from 0 to 2 into the three names.
    intensityBank = std::make_unique<ChoiceBank> (
        [this] { return currentIntensity(); },
        [this] (int index) { storeSetting (kGenerateIntensity, index); },
        juce::StringArray { "SUBTLE", "CREATIVE", "EXTREME" });
    intensityBank->setTooltip ("Randomization intensity (Random)");
    content.addAndMakeVisible (*intensityBank);

    undoButton.setTooltip ("Undoes the last operation (Random, preset, A/B)");
    // The views follow the state they show: nothing to repaint here, whatever the command replaced.
    undoButton.onClick = [this] { processorRef.undoState(); };
    redoButton.setTooltip ("Redoes the undone operation");
    redoButton.onClick = [this] { processorRef.redoState(); };
    content.addAndMakeVisible (undoButton);
    content.addAndMakeVisible (redoButton);

    presetBox.setTextWhenNothingSelected ("Presets...");
    presetBox.setTooltip ("Load a preset (full state: 4 banks of 16 Gestures + macros)");
    presetBox.onChange = [this] { loadPresetFromBox(); };
    content.addAndMakeVisible (presetBox);

    saveButton.setTooltip ("Save the full state as a preset");
    saveButton.onClick = [this] { promptSavePreset(); };
    favouriteButton.setClickingTogglesState (true);
    favouriteButton.setColour (juce::TextButton::buttonOnColourId, vx::theme::accent);
    favouriteButton.setTooltip ("Mark/unmark the shown preset as favorite");
    favouriteButton.getProperties().set ("drovakStar", true);
    favouriteButton.onClick = [this] { favouriteClicked(); };
    prevPresetButton.onClick = [this] { stepPreset (-1); };
    nextPresetButton.onClick = [this] { stepPreset (+1); };
    for (auto* b : { &saveButton, &favouriteButton, &prevPresetButton, &nextPresetButton })
        content.addAndMakeVisible (*b);

    browseButton.setTooltip ("Preset browser: search, categories, favorites");
    browseButton.onClick = [this] { openPresetBrowser(); };
    content.addAndMakeVisible (browseButton);

    intensityBank->applyHeaderStyle();
    // Bank buttons are cast to their base class because the braced list must hold one pointer
    // type.
    for (auto* b :
         { &randomButton, &randomAllButton, &clearButton, &clearAllButton, &skinButton, &saveButton, &favouriteButton,
           &browseButton, &undoButton, &redoButton, &prevPresetButton, &nextPresetButton,
           static_cast<juce::TextButton*> (&bankButtons[0]), static_cast<juce::TextButton*> (&bankButtons[1]),
           static_cast<juce::TextButton*> (&bankButtons[2]), static_cast<juce::TextButton*> (&bankButtons[3]) })
    {
        b->getProperties().set ("drovakHeaderButton", true);
        b->setColour (juce::TextButton::textColourOffId, kHeaderTextOff);
    }

    // Added as a hidden child: only openPresetBrowser shows it. Its load and favourite callbacks
    // keep the box and the star in step with what the browser changed.
    presetBrowser.onClose = [this] { closePresetBrowser(); };
    presetBrowser.onPresetLoaded = [this] (const juce::String& name) { refreshPresetList (name); };
    presetBrowser.onFavouriteChanged = [this] (const juce::String&) { updateFavButtonState(); };
    content.addChildComponent (presetBrowser);

    // The list is filled with the name the state holds, so the box opens on the current preset.
    refreshPresetList (state.getProperty (kCurrentPresetName).toString());

    triggerButton.setButtonText ("TRIGGER");
    triggerButton.setTooltip ("Triggers the selected Gesture (automatable) -- held like a pad, not a click-toggle");
    triggerButton.getProperties().set ("drovakStyle", "trigger");
    // Press and release go separately to triggerPressed, which is what makes the trigger behave
    // like a held pad.
    triggerButton.onPress = [this] (bool down) { triggerPressed (down); };
    content.addAndMakeVisible (triggerButton);

    // The row's first learn target is offset by firstTarget, so the rows share one numbering: 0 to
    // 3 for the first and 4 to 7 for the second.
    auto buildMacroRow = [this, &apvts] (const std::array<MacroSpec, 4>& specs, std::array<MacroSlider, 4>& sliders,
                                         std::array<juce::Label, 4>& labels,
                                         std::array<std::unique_ptr<SliderAttachment>, 4>& attachments, int firstTarget,
                                         int textBoxWidth)
    {
        for (size_t k = 0; k < 4; ++k)
        {
            auto& knob = sliders[k];
            const auto& spec = specs[k];
            knob.getProperties().set ("drovakFlatBody", true);
            knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            knob.setRotaryParameters (-kRotaryLimit, kRotaryLimit, true);
            knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, 16);
            // Set before the attachment exists. The attachment gives the slider the parameter's
            // range, and the default is a value in that range.
            knob.setDoubleClickReturnValue (true, spec.defaultValue);
            knob.setTooltip (spec.tooltip);
            knob.onDragStart = [] { ++vx::ui::activeSliderDrags; };
            knob.onDragEnd = [] { --vx::ui::activeSliderDrags; };
            // Computed outside the lambda so that each knob's menu is bound to its own fixed
            // target.
            const int target = firstTarget + (int) k;
            knob.onRightClick = [this, target] { showMacroLearnMenu (target); };
            content.addAndMakeVisible (knob);
            attachments[k] = std::make_unique<SliderAttachment> (apvts, spec.paramId, knob);

            auto& caption = labels[k];
            caption.setText (spec.caption, juce::dontSendNotification);
            caption.setJustificationType (juce::Justification::centred);
            caption.setFont (juce::Font (12.0f, juce::Font::bold));
            content.addAndMakeVisible (caption);
        }
    };
    // The second row gets a wider text box, 64 instead of 58.
    buildMacroRow (kMacros, macroSliders, macroLabels, macroAttachments, 0, 58);
    buildMacroRow (kMacros2, macroSliders2, macroLabels2, macroAttachments2, 4, 64);

    addSliderWithCaption (dryWetSlider, dryWetLabel, "Dry/Wet");
    // A double-click puts dry/wet back to 100 and output back to 0.
    dryWetSlider.setDoubleClickReturnValue (true, 100.0);
    dryWetAttachment = std::make_unique<SliderAttachment> (apvts, "global.dryWet", dryWetSlider);
    addSliderWithCaption (outputSlider, outputLabel, "Output");
    outputSlider.setDoubleClickReturnValue (true, 0.0);
    outputAttachment = std::make_unique<SliderAttachment> (apvts, "global.outputGain", outputSlider);

    limitToggle.setTooltip ("Safety output limiter (-0.2 dBFS)");
    limitToggle.getProperties().set ("drovakLed", true);
    content.addAndMakeVisible (limitToggle);
    limiterAttachment = std::make_unique<ButtonAttachment> (apvts, "global.limiter", limitToggle);

    divToggle.setTooltip ("Repeat in division steps (x4 x2 x1 x1/2 x1/4) instead of a continuous stretch");
    content.addAndMakeVisible (divToggle);
    repeatDivAttachment = std::make_unique<ButtonAttachment> (apvts, "macro.repeatDiv", divToggle);

    // Controls added after the view switch was first applied came in visible; hide those the compact view
    // does not show before anything is drawn or can take the focus.
    applyLiteVisibility (lite);

    setWantsKeyboardFocus (true);
    // Done once the window exists, before any key can reach it.
    vx::ui::reportHeldKeysWithoutReleases();
    // The second argument makes the listener hear every nested child as well. A click on any
    // control therefore makes the focus the window's own.
    addMouseListener (&borrowedFocus, true);
    setResizable (true, true);
    // The size rules go in before the constrainer is installed and the first size is set, so that
    // first size is already clamped to the current view.
    setSizeRules (lite, spectrum);
    setConstrainer (&sizeConstrainer);
    // Runs while the settings flag is still down, so a skin brought up to date here is not
    // reported to the host as the user's change.
    loadSkinFromState();
    sendLookAndFeelChange();
    const auto size =
        lite ? vx::layout::clampedLiteEditorSize (width, spectrum) : vx::layout::clampedEditorSize (width);
    setSize (size.width, size.height);
    // Both flags are raised only after the first size and the skin are in place. Building the
    // window thus stores no size as the user's and tells the host of no change.
    sizePersistenceEnabled = true;
    settingsChangesAreTheUsers = true;
    // The timer starts last, ticking every 50 ms, once everything it reads exists.
    startTimerHz (20);

    // Files this start could not bring over from older versions' folders: the first window says so.
    vx::ui::showLegacyFilesNotice();
}

KelpwickEditor::~KelpwickEditor()
{
    // The timer is stopped first, so no tick can run on a window that is being taken apart.
    stopTimer();
    removeMouseListener (&borrowedFocus);
    // A window closed under a held pad key would never see the key go up.
    releaseHeldPadKeys();
    // The look stops being the default before it is detached. The member look is destroyed after
    // this body, so no component may still point at it.
    lookAndFeel3d.stopBeingDefaultLook();
    setLookAndFeel (nullptr);
}
