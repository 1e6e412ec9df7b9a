#include "editor/PluginEditor.h"

#include "editor/HeldKeyRepeat.h"
#include "editor/WindowStateIds.h"

#include "lookandfeel/Theme.h"

#include <cmath>

using namespace vx::ui;

namespace
{
const juce::String kMiddleDot = juce::String::fromUTF8 ("\xc2\xb7");
const juce::String kKeysHintText = "QZSE DFTG YHUJ KOLP  " + kMiddleDot + "  MIDI C1-D#2";

constexpr float kRotaryLimit = 2.4434609f;
const juce::Colour kHeaderTextOff { 0xFF929390 };

/** A stored switch as read from a state tree that may hold anything: only booleans, numbers and the
    texts "true"/"false"/"1"/"0" count; everything else gives the default. */
bool readFlag (const juce::ValueTree& state, const juce::Identifier& id, bool fallback)
{
    const auto* stored = state.getPropertyPointer (id);
    if (stored == nullptr)
        return fallback;
    if (stored->isBool() || stored->isInt() || stored->isInt64())
        return static_cast<bool> (*stored);
    if (stored->isDouble())
        return std::isfinite (static_cast<double> (*stored)) ? static_cast<double> (*stored) != 0.0 : fallback;
    if (stored->isString())
    {
        const auto text = stored->toString().trim();
        if (text.equalsIgnoreCase ("true") || text == "1")
            return true;
        if (text.equalsIgnoreCase ("false") || text == "0")
            return false;
    }
    return fallback;
}

int readWidth (const juce::ValueTree& state, const juce::Identifier& id, int fallback)
{
    return vx::layout::widthFromStoredValue (state.getProperty (id), fallback);
}

juce::String noteName (int note) { return juce::MidiMessage::getMidiNoteName (note, true, true, 3); }

bool isPopupClick (const juce::MouseEvent& e) { return e.mods.isRightButtonDown() || e.mods.isCtrlDown(); }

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

bool runsStandalone (const juce::AudioProcessor& p)
{
    return p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}
} // namespace

juce::String mappingDescription (int mapping)
{
    if (mapping >= 128)
        return "Note " + noteName (mapping - 128);
    return "CC " + juce::String (mapping);
}

const std::array<KelpwickEditor::MacroSpec, 4> KelpwickEditor::kMacros { {
    { "macro.repeat", "REPEAT",
      "Length of the stutter fragments, +/-2 octaves (50 = neutral). Div: steps by x4 x2 x1 x1/2 x1/4", 50.0f },
    { "macro.movement", "MOVEMENT", "Amount of modulation (curves + filter sweep)", 50.0f },
    { "macro.space", "SPACE", "Delay and reverb send level", 50.0f },
    { "macro.destroy", "DESTROY", "Destruction: progressive bitcrush", 0.0f },
} };

const std::array<KelpwickEditor::MacroSpec, 4> KelpwickEditor::kMacros2 { {
    { "ringmod.freq", "RING FREQ", "Ring mod frequency (Ring Mod module)", 220.0f },
    { "pitch.semitones", "PITCH", "Pitch in semitones (Pitch module)", -12.0f },
    { "delay.mix", "DELAY D/W", "Delay dry/wet (Delay module)", 35.0f },
    { "filter.cutoff", "FILTER CUT", "Cutoff frequency (Filter module)", 1200.0f },
} };

const std::array<const char*, 4> KelpwickEditor::kBankKeyNames { "@", "&", "accented e", "\"" };

//==============================================================================
void KelpwickEditor::MacroSlider::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e) && onRightClick)
    {
        onRightClick();
        return;
    }
    juce::Slider::mouseDown (e);
}

void KelpwickEditor::BankButton::mouseDown (const juce::MouseEvent& e)
{
    if (isPopupClick (e) && onRightClick)
    {
        onRightClick();
        return;
    }
    juce::TextButton::mouseDown (e);
}

void KelpwickEditor::TriggerButton::mouseDown (const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown (e);
    if (onPress)
        onPress (true);
}

void KelpwickEditor::TriggerButton::mouseUp (const juce::MouseEvent& e)
{
    juce::TextButton::mouseUp (e);
    if (onPress)
        onPress (false);
}

void KelpwickEditor::TempoLabel::mouseDown (const juce::MouseEvent& e)
{
    juce::Label::mouseDown (e);
    movedBeyondClick = false;
    if (onDragStart)
        onDragStart();
}

void KelpwickEditor::TempoLabel::mouseDrag (const juce::MouseEvent& e)
{
    // Until the press has moved beyond a click's wobble it is a tap: neither the tempo nudged by a
    // pixel nor the tap lost. (The framework's own test also calls a slow click a drag.)
    movedBeyondClick = movedBeyondClick || e.getDistanceFromDragStart() >= kClickSlop;
    if (movedBeyondClick && onDrag)
        onDrag (-e.getDistanceFromDragStartY(), e.mods.isShiftDown());
}

void KelpwickEditor::TempoLabel::mouseUp (const juce::MouseEvent& e)
{
    juce::Label::mouseUp (e);
    if (onRelease)
        onRelease (! movedBeyondClick);
}

void KelpwickEditor::TempoLabel::paint (juce::Graphics& g)
{
    if (auto* flat = dynamic_cast<DrovakLookAndFeel*> (&getLookAndFeel()))
        flat->drawScreenPanel (g, getLocalBounds().toFloat());
    juce::Label::paint (g);
}

//==============================================================================
KelpwickEditor::KelpwickEditor (KelpwickProcessor& p) : juce::AudioProcessorEditor (p), processorRef (p)
{
    auto& apvts = processorRef.apvts;
    const auto& state = apvts.state;

    const bool lite = readFlag (state, kUiLiteMode, false);
    const bool spectrum = readFlag (state, kUiLiteSpectrum, true);
    const int width = lite ? readWidth (state, kUiLiteWidth, vx::layout::kDefaultLiteWidth)
                           : readWidth (state, kUiWidth, vx::layout::kDefaultWidth);

    setLookAndFeel (&lookAndFeel3d);
    DrovakLookAndFeel::installAsDefault (&lookAndFeel3d);

    // A pad click hands the focus to the content: it keeps it itself rather than passing it on to its
    // first control, where Return would switch the effect off.
    content.setWantsKeyboardFocus (true);
    addAndMakeVisible (content);
    content.addAndMakeVisible (gridView);
    content.addAndMakeVisible (modulePanel);
    content.addAndMakeVisible (motionPanel);
    content.addAndMakeVisible (visualizer);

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

    auto addSliderWithCaption = [this] (juce::Slider& slider, juce::Label& caption, const juce::String& text)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 58, 20);
        slider.onDragStart = [] { ++vx::ui::activeSliderDrags; };
        slider.onDragEnd = [] { --vx::ui::activeSliderDrags; };
        content.addAndMakeVisible (slider);
        caption.setText (text, juce::dontSendNotification);
        content.addAndMakeVisible (caption);
    };

    titleLabel.setText ("Kelpwick", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (30.0f, juce::Font::bold));
    titleLabel.getProperties().set ("drovakEmboss", true);
    content.addAndMakeVisible (titleLabel);

    tempoLabel.setColour (juce::Label::textColourId, tempoLabel.findColour (juce::ComboBox::textColourId));
    tempoLabel.setFont (juce::Font ("Courier New", 11.0f, juce::Font::bold));
    tempoLabel.setJustificationType (juce::Justification::centred);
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
    enabledAttachment = std::make_unique<ButtonAttachment> (apvts, "global.enabled", enabledToggle);

    addComboWithCaption (lengthBox, lengthLabel, "Length", "Gesture duration", "global.gestureLength");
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
    keysToggle.setToggleState (readFlag (state, kUiKeysEnabled, true), juce::dontSendNotification);
    keysToggle.onClick = [this]
    {
        processorRef.apvts.state.setProperty (kUiKeysEnabled, keysToggle.getToggleState(), nullptr);
        if (! keysToggle.getToggleState())
            releaseHeldPadKeys();
    };
    content.addAndMakeVisible (keysToggle);

    content.addAndMakeVisible (linkToggle);
    linkAttachment = std::make_unique<ButtonAttachment> (apvts, "link.enabled", linkToggle);
    linkToggle.setVisible (runsStandalone (processorRef));

    skinButton.setTooltip ("Pick a skin file (.kelpwickskin) made on drovak.audio, or go back to the factory look. "
                           "Visual only, no effect on the sound");
    skinButton.onClick = [this] { showSkinMenu(); };
    content.addAndMakeVisible (skinButton);

    darkToggle.setTooltip (
        "Switches the chassis and the 5 bays to dark styling -- visual only, no effect on the sound");
    darkToggle.setToggleState (readFlag (state, kUiDarkMode, false), juce::dontSendNotification);
    darkToggle.onClick = [this] { darkSwitchClicked(); };
    content.addAndMakeVisible (darkToggle);
    lookAndFeel3d.setDarkMode (darkToggle.getToggleState());
    modulePanel.setDarkMode (darkToggle.getToggleState());
    motionPanel.setDarkMode (darkToggle.getToggleState());
    visualizer.setDarkMode (darkToggle.getToggleState());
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
    applyLiteVisibility (lite);

    motionToggle.setTooltip ("Turn off to hide the MOTION bay and expand MODULES in its place");
    motionToggle.setToggleState (readFlag (state, kUiMotionEnabled, false), juce::dontSendNotification);
    motionToggle.onClick = [this] { motionSwitchClicked(); };
    content.addAndMakeVisible (motionToggle);

    for (int k = 0; k < 4; ++k)
    {
        auto& button = bankButtons[(size_t) k];
        button.setButtonText ("Bank " + juce::String (k + 1));
        button.setClickingTogglesState (false);
        button.setTooltip ("Bank " + juce::String (k + 1) + ": 16 independent Gestures. Key "
                           + juce::String (kBankKeyNames[(size_t) k])
                           + " (subject to the KEYS button). Switching bank STOPS the current Gesture");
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
        processorRef.captureUndoSnapshot();
        processorRef.bank.generateAll (currentIntensity());
        modulePanel.repaint();
        gridView.repaint();
    };
    clearButton.setTooltip ("Resets the SELECTED Gesture (Backspace key, or Alt + right-click a pad). Locked "
                            "modules are spared. Undoable");
    clearButton.onClick = [this] { clearSelectedGesture(); };
    clearAllButton.setTooltip (
        "Resets all 16 Gestures and stops everything playing (start from scratch, no randomness)");
    clearAllButton.onClick = [this]
    {
        processorRef.captureUndoSnapshot();
        processorRef.bank.clearAll();
        processorRef.engine.requestStop (-1);
        modulePanel.repaint();
        gridView.repaint();
    };
    for (auto* b : { &randomButton, &randomAllButton, &clearButton, &clearAllButton })
        content.addAndMakeVisible (*b);

    intensityBank = std::make_unique<ChoiceBank> (
        [this] { return currentIntensity(); },
        [this] (int index) { processorRef.apvts.state.setProperty (kGenerateIntensity, index, nullptr); },
        juce::StringArray { "SUBTLE", "CREATIVE", "EXTREME" });
    intensityBank->setTooltip ("Randomization intensity (Random)");
    content.addAndMakeVisible (*intensityBank);

    undoButton.setTooltip ("Undoes the last operation (Random, preset, A/B)");
    undoButton.onClick = [this]
    {
        processorRef.undoState();
        modulePanel.repaint();
        gridView.repaint();
    };
    redoButton.setTooltip ("Redoes the undone operation");
    redoButton.onClick = [this]
    {
        processorRef.redoState();
        modulePanel.repaint();
        gridView.repaint();
    };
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
    browseButton.onClick = [this]
    {
        presetBrowser.refresh();
        presetBrowser.setVisible (true);
        presetBrowser.toFront (false);
    };
    content.addAndMakeVisible (browseButton);

    intensityBank->applyHeaderStyle();
    for (auto* b :
         { &randomButton, &randomAllButton, &clearButton, &clearAllButton, &skinButton, &saveButton, &favouriteButton,
           &browseButton, &undoButton, &redoButton, &prevPresetButton, &nextPresetButton,
           static_cast<juce::TextButton*> (&bankButtons[0]), static_cast<juce::TextButton*> (&bankButtons[1]),
           static_cast<juce::TextButton*> (&bankButtons[2]), static_cast<juce::TextButton*> (&bankButtons[3]) })
    {
        b->getProperties().set ("drovakHeaderButton", true);
        b->setColour (juce::TextButton::textColourOffId, kHeaderTextOff);
    }

    presetBrowser.onClose = [this] { presetBrowser.setVisible (false); };
    presetBrowser.onPresetLoaded = [this] (const juce::String& name)
    {
        refreshPresetList (name);
        modulePanel.repaint();
        gridView.repaint();
    };
    content.addChildComponent (presetBrowser);

    refreshPresetList (state.getProperty (kCurrentPresetName).toString());

    triggerButton.setButtonText ("TRIGGER");
    triggerButton.setTooltip ("Triggers the selected Gesture (automatable) -- held like a pad, not a click-toggle");
    triggerButton.getProperties().set ("drovakStyle", "trigger");
    triggerButton.onPress = [this] (bool down) { triggerPressed (down); };
    content.addAndMakeVisible (triggerButton);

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
            knob.setDoubleClickReturnValue (true, spec.defaultValue);
            knob.setTooltip (spec.tooltip);
            knob.onDragStart = [] { ++vx::ui::activeSliderDrags; };
            knob.onDragEnd = [] { --vx::ui::activeSliderDrags; };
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
    buildMacroRow (kMacros, macroSliders, macroLabels, macroAttachments, 0, 58);
    buildMacroRow (kMacros2, macroSliders2, macroLabels2, macroAttachments2, 4, 64);

    addSliderWithCaption (dryWetSlider, dryWetLabel, "Dry/Wet");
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
    vx::ui::reportHeldKeysWithoutReleases();
    setResizable (true, true);
    setSizeRules (lite, spectrum);
    loadSkinFromState();
    sendLookAndFeelChange();
    const auto size =
        lite ? vx::layout::clampedLiteEditorSize (width, spectrum) : vx::layout::clampedEditorSize (width);
    setSize (size.width, size.height);
    sizePersistenceEnabled = true;
    startTimerHz (20);
}

KelpwickEditor::~KelpwickEditor()
{
    stopTimer();
    // A window closed under a held pad key would never see the key go up.
    releaseHeldPadKeys();
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel3d)
        DrovakLookAndFeel::installAsDefault (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
// Layout and size rules

void KelpwickEditor::setSizeRules (bool lite, bool spectrum)
{
    using namespace vx::layout;
    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio (! lite ? kFullAspect : (spectrum ? kLiteSpectrumAspect : kLiteAspect));

    if (! lite)
        setResizeLimits (kFullMinWidth, kFullMinHeight, kFullMaxWidth, kFullMaxHeight);
    else
        setResizeLimits (kLiteMinWidth, kLiteMinHeight, kLiteMaxWidth,
                         spectrum ? kLiteSpectrumMaxHeight : kLiteMaxHeight);
}

float KelpwickEditor::contentScale() const
{
    using namespace vx::layout;
    const bool lite = liteToggle.getToggleState();
    const int designWidth = lite ? kLiteWidth : kFullWidth;
    const int designHeight = lite ? (spectrumToggle.getToggleState() ? kLiteSpectrumHeight : kLiteHeight) : kFullHeight;
    return juce::jmin ((float) getWidth() / (float) designWidth, (float) getHeight() / (float) designHeight);
}

void KelpwickEditor::resized()
{
    using namespace vx::layout;
    const bool lite = liteToggle.getToggleState();
    const int designWidth = lite ? kLiteWidth : kFullWidth;
    const int designHeight = lite ? (spectrumToggle.getToggleState() ? kLiteSpectrumHeight : kLiteHeight) : kFullHeight;

    content.setTransform ({});
    content.setBounds (0, 0, designWidth, designHeight);
    content.setTransform (juce::AffineTransform::scale (contentScale()));

    if (lite)
        layoutContentLite();
    else
        layoutContent();

    if (sizePersistenceEnabled)
    {
        auto& state = processorRef.apvts.state;
        state.setProperty (lite ? kUiLiteWidth : kUiWidth, getWidth(), nullptr);
        state.setProperty (lite ? kUiLiteHeight : kUiHeight, getHeight(), nullptr);
    }
}

void KelpwickEditor::layoutContent()
{
    const bool motion = motionToggle.getToggleState();
    const auto l = vx::layout::compute (motion);

    enabledToggle.setBounds (l.onSwitch);
    titleLabel.setBounds (l.title);
    lengthLabel.setBounds (l.lengthCaption);
    lengthBox.setBounds (l.lengthBox);
    quantLabel.setBounds (l.quantCaption);
    quantBox.setBounds (l.quantBox);
    darkToggle.setBounds (l.darkSwitch);
    skinButton.setBounds (l.skinButton);
    liteToggle.setBounds (l.liteSwitch);
    latchToggle.setBounds (l.latchSwitch);
    keysToggle.setBounds (l.keysSwitch);
    tempoLabel.setBounds (l.tempo);
    linkToggle.setBounds (l.linkSwitch);
    prevPresetButton.setBounds (l.prevPreset);
    nextPresetButton.setBounds (l.nextPreset);
    presetBox.setBounds (l.presetBox);
    saveButton.setBounds (l.save);
    favouriteButton.setBounds (l.favourite);
    browseButton.setBounds (l.browse);
    undoButton.setBounds (l.undo);
    redoButton.setBounds (l.redo);
    intensityBank->setBounds (l.intensity);
    randomButton.setBounds (l.random);
    randomAllButton.setBounds (l.randomAll);
    clearButton.setBounds (l.clear);
    clearAllButton.setBounds (l.clearAll);
    layoutMacrosAndBanks (l);
    selectedLabel.setBounds (l.selectedName);
    keysHintLabel.setBounds (l.keysHint);
    gridView.setBounds (l.grid);
    divToggle.setBounds (l.divSwitch);
    bigNameLabel.setBounds (l.bigName);
    visualizer.setBounds (l.visualizer);
    triggerButton.setBounds (l.trigger);
    modulePanel.setBounds (l.modulePanel);
    motionPanel.setBounds (l.motionPanel);
    motionToggle.setBounds (l.motionSwitch);
    dryWetLabel.setBounds (l.dryWetCaption);
    dryWetSlider.setBounds (l.dryWet);
    outputLabel.setBounds (l.outputCaption);
    outputSlider.setBounds (l.output);
    limitToggle.setBounds (l.limitSwitch);
    presetBrowser.setBounds (l.presetBrowser);

    motionPanel.setVisible (motion);
}

void KelpwickEditor::layoutMacrosAndBanks (const vx::layout::Layout& l)
{
    for (size_t k = 0; k < 4; ++k)
    {
        bankButtons[k].setBounds (l.banks[k]);
        macroLabels[k].setBounds (l.macroCaptions[k]);
        macroSliders[k].setBounds (l.macros[k]);
        macroLabels2[k].setBounds (l.macroCaptions2[k]);
        macroSliders2[k].setBounds (l.macros2[k]);
    }
}

void KelpwickEditor::layoutContentLite()
{
    const bool spectrum = spectrumToggle.getToggleState();
    const auto l = vx::layout::computeLite (spectrum);

    titleLabel.setBounds (l.title);
    darkToggle.setBounds (l.darkSwitch);
    skinButton.setBounds (l.skinButton);
    liteToggle.setBounds (l.liteSwitch);
    spectrumToggle.setBounds (l.spectrumSwitch);
    layoutMacrosAndBanks (l);
    if (spectrum)
        visualizer.setBounds (l.visualizer);
    gridView.setBounds (l.grid);
    dryWetLabel.setBounds (l.dryWetCaption);
    dryWetSlider.setBounds (l.dryWet);
}

void KelpwickEditor::applyLiteVisibility (bool lite)
{
    for (auto* c : std::initializer_list<juce::Component*> {
             &enabledToggle,   &lengthLabel,   &lengthBox,        &quantLabel,       &quantBox,           &latchToggle,
             &keysToggle,      &tempoLabel,    &prevPresetButton, &nextPresetButton, &presetBox,          &saveButton,
             &favouriteButton, &browseButton,  &undoButton,       &redoButton,       intensityBank.get(), &randomButton,
             &randomAllButton, &clearButton,   &clearAllButton,   &selectedLabel,    &keysHintLabel,      &divToggle,
             &bigNameLabel,    &triggerButton, &modulePanel,      &motionPanel,      &motionToggle,       &outputLabel,
             &outputSlider,    &limitToggle })
        if (c != nullptr)
            c->setVisible (! lite);

    linkToggle.setVisible (! lite && runsStandalone (processorRef));
    skinButton.setVisible (true);
    dryWetLabel.setVisible (true);
    dryWetSlider.setVisible (true);
    spectrumToggle.setVisible (lite);
    visualizer.setVisible (! lite || spectrumToggle.getToggleState());
}

void KelpwickEditor::liteSwitchClicked()
{
    const bool lite = liteToggle.getToggleState();
    auto& state = processorRef.apvts.state;
    state.setProperty (kUiLiteMode, lite, nullptr);

    applyLiteVisibility (lite);

    const bool spectrum = spectrumToggle.getToggleState();
    const auto target = lite ? vx::layout::clampedLiteEditorSize (
                            readWidth (state, kUiLiteWidth, vx::layout::kDefaultLiteWidth), spectrum)
                             : vx::layout::clampedEditorSize (readWidth (state, kUiWidth, vx::layout::kDefaultWidth));

    sizePersistenceEnabled = false;
    setSizeRules (lite, spectrum);
    setSize (target.width, target.height);
    sizePersistenceEnabled = true;

    // Some hosts answer a size request later with a size of their own; ask once more when they settle.
    juce::Component::SafePointer<KelpwickEditor> safeThis (this);
    juce::MessageManager::callAsync (
        [safeThis, target]
        {
            if (safeThis != nullptr && (safeThis->getWidth() != target.width || safeThis->getHeight() != target.height))
                safeThis->setSize (target.width, target.height);
        });

    lookAndFeelChanged();
    repaint();
}

void KelpwickEditor::spectrumSwitchClicked()
{
    const bool spectrum = spectrumToggle.getToggleState();
    auto& state = processorRef.apvts.state;
    state.setProperty (kUiLiteSpectrum, spectrum, nullptr);
    visualizer.setVisible (spectrum);

    if (liteToggle.getToggleState())
    {
        setSizeRules (true, spectrum);
        const auto size = vx::layout::clampedLiteEditorSize (
            readWidth (state, kUiLiteWidth, vx::layout::kDefaultLiteWidth), spectrum);
        setSize (size.width, size.height);
    }
    repaint();
}

void KelpwickEditor::motionSwitchClicked()
{
    processorRef.apvts.state.setProperty (kUiMotionEnabled, motionToggle.getToggleState(), nullptr);
    resized();
    repaint();
}

//==============================================================================
// Painting and the window frame

juce::Colour KelpwickEditor::titleColourOnBays() const
{
    using namespace vx::theme;
    if (skinActive)
        return skinColours.bay.getPerceivedBrightness() < 0.5f ? bayTextDark : juce::Colour (0xFF3D3D3D);
    return darkToggle.getToggleState() ? bayTextDark : chassisLight;
}

juce::Colour KelpwickEditor::captionColourOnChassis() const
{
    using namespace vx::theme;
    if (darkToggle.getToggleState())
        return chassisTextDark;
    if (skinActive)
        return skinColours.chassis.getPerceivedBrightness() < 0.5f ? chassisTextDark : juce::Colour (0xFF3D3D3D);
    return bayLight;
}

void KelpwickEditor::paint (juce::Graphics& g)
{
    using namespace vx::theme;
    const bool dark = darkToggle.getToggleState();
    const auto bounds = getLocalBounds().toFloat();

    if (frameConfigured)
    {
        juce::Path clip;
        clip.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 10.0f, 10.0f,
                                  false, false, true, true);
        g.reduceClipRegion (clip);
    }

    const bool onChassis = skinDocument.has_value() && skinDocument->imageOnChassis;
    const bool onBays = skinDocument.has_value() && skinDocument->imageOnBays;

    g.fillAll (dark ? chassisDark : chassisLight);
    if (onChassis)
        drawSkinImage (g, bounds);

    // The bays and texts use the content's own uniform scale, so they stay on the controls they frame
    // when a host ignores the aspect ratio; the uncovered strip shows plain chassis.
    const float s = contentScale();
    auto scaled = [s] (float x, float y, float w, float h)
    { return juce::Rectangle<float> (x * s, y * s, w * s, h * s); };
    // The capture view and the pads repaint many times a second; what lies outside their area is skipped.
    auto drawBay = [&] (juce::Rectangle<float> area)
    {
        if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            return;
        g.setColour (dark ? bayDark : bayLight);
        g.fillRoundedRectangle (area, 4.0f);
        if (onBays)
            drawSkinImage (g, area);
    };

    if (liteToggle.getToggleState())
    {
        const bool spectrum = spectrumToggle.getToggleState();
        const auto l = vx::layout::computeLite (spectrum);
        drawBay (scaled (15, 50, 506, 264));
        if (spectrum)
        {
            const auto v = l.visualizer.expanded (4);
            drawBay (scaled ((float) v.getX(), (float) v.getY(), (float) juce::jmax (0, v.getWidth()),
                             (float) juce::jmax (0, v.getHeight())));
        }
        const int padTop = l.banks[0].getY() - 4;
        drawBay (scaled (15.0f, (float) padTop, 506.0f, (float) (l.grid.getBottom() + 4 - padTop)));
        juce::Rectangle<int> output;
        for (auto r : { l.dryWetCaption, l.dryWet })
            if (! r.isEmpty())
                output = output.isEmpty() ? r : output.getUnion (r);
        drawBay (output.expanded (4).toFloat() * s);
        return;
    }

    const bool motion = motionToggle.getToggleState();
    drawBay (scaled (19, 114, 516, 570));
    drawBay (scaled (546, 114, 379, 570));
    drawBay (scaled (937, 114, 439, motion ? 328.0f : 570.0f));
    if (motion)
        drawBay (scaled (937, 454, 439, 230));
    drawBay (scaled (19, 699, 1357, 40));

    const auto titleColour = titleColourOnBays();
    g.setColour (titleColour);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    auto drawTitle = [&] (const char* text, float x, float y, float w)
    {
        const int left = juce::roundToInt (x * s + 9.0f);
        const int right = juce::roundToInt ((x + w) * s);
        const juce::Rectangle<int> area (left, juce::roundToInt (y * s), juce::jmax (0, right - left),
                                         juce::roundToInt (16.0f * s));
        if (g.clipRegionIntersects (area))
            g.drawText (text, area, juce::Justification::centredLeft, true);
    };
    drawTitle ("GESTURES", 19, 114, 90);
    drawTitle ("ENGINE", 546, 114, 90);
    drawTitle ("MODULES", 937, 114, 110);
    if (motion)
        drawTitle ("MOTION", 937, 455, 100);
    drawTitle ("OUTPUT", 19, 699, 110);

    const auto subtitleArea = scaled (1000, 703, 364, 34).toNearestInt();
    if (g.clipRegionIntersects (subtitleArea))
    {
        g.setColour (titleColour.withAlpha (dark ? 0.6f : 0.75f));
        g.setFont (juce::Font (11.0f));
        g.drawText ("16 GESTURES  " + kMiddleDot + "  12 MODULES  " + kMiddleDot + "  MOTION PER GESTURE", subtitleArea,
                    juce::Justification::centredRight, true);
    }
}

void KelpwickEditor::lookAndFeelChanged()
{
    const auto c = captionColourOnChassis();
    for (auto* label : { &titleLabel, &lengthLabel, &quantLabel })
        label->setColour (juce::Label::textColourId, c);
    for (auto* toggle :
         { &enabledToggle, &latchToggle, &keysToggle, &linkToggle, &darkToggle, &liteToggle, &spectrumToggle })
        toggle->setColour (juce::ToggleButton::textColourId, c);

    tempoLabel.setColour (juce::Label::textColourId, tempoLabel.findColour (juce::ComboBox::textColourId));
    selectedLabel.setColour (juce::Label::textColourId, vx::theme::accent);
    favouriteButton.setColour (juce::TextButton::buttonOnColourId, vx::theme::accent);
}

void KelpwickEditor::parentHierarchyChanged()
{
    if (frameConfigured || ! runsStandalone (processorRef))
        return;

    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* window = dynamic_cast<juce::DocumentWindow*> (parent))
        {
            configureStandaloneFrame (*window);
            return;
        }
}

void KelpwickEditor::configureStandaloneFrame (juce::DocumentWindow& window)
{
    frameConfigured = true;

    // Restyling can make the wrapper rebuild its native window, which passes through the smallest
    // size: keep the window's size, and do not store the passing one as the user's choice.
    const auto sizeBefore = getLocalBounds();
    const juce::ScopedValueSetter<bool> keepStoredSize (sizePersistenceEnabled, false);
    window.setTitleBarHeight (26);
    window.setTitleBarTextCentred (true);

    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText().equalsIgnoreCase ("Options"))
            {
                button->setButtonText ("OPTIONS");
                button->getProperties().set ("drovakHeaderButton", true);
                button->setColour (juce::TextButton::textColourOffId, kHeaderTextOff);
            }

    setOpaque (false);
    window.setOpaque (false);
    window.setBackgroundColour (juce::Colours::transparentBlack);
    window.setDropShadowEnabled (false);
    window.setDropShadowEnabled (true);
    if (getLocalBounds() != sizeBefore)
        setSize (sizeBefore.getWidth(), sizeBefore.getHeight());
    window.repaint();
}

//==============================================================================
// The timer

bool KelpwickEditor::mayTakeKeyboardFocus (juce::Point<int> mouseScreenPosition) const
{
    if (! keysToggle.getToggleState() || ! isShowing())
        return false;

    if (! getLocalBounds().contains (getLocalPoint (nullptr, mouseScreenPosition)))
        return false;

    // The mouse must be over this window itself, not over another window (a host's, a menu, a dialog) that
    // happens to lie on top of it.
    auto* underMouse = juce::Desktop::getInstance().findComponentAt (mouseScreenPosition);
    if (underMouse == nullptr || (underMouse != this && ! isParentOf (underMouse)))
        return false;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
    {
        if (focused == this || isParentOf (focused))
            return false;
        if (dynamic_cast<juce::TextEditor*> (focused) != nullptr)
            return false;
        // A focused control of another window keeps its focus.
        if (focused->getTopLevelComponent() != getTopLevelComponent())
            return false;
    }
    return true;
}

void KelpwickEditor::timerCallback()
{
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

    if (mayTakeKeyboardFocus (juce::Desktop::getMousePosition()))
        grabKeyboardFocus();

    undoButton.setEnabled (! p.undoStack.empty());
    redoButton.setEnabled (! p.redoStack.empty());

    const int activeBank = bank.activeBank.load();
    for (int k = 0; k < 4; ++k)
        bankButtons[(size_t) k].setToggleState (activeBank == k, juce::dontSendNotification);
    if (activeBank != lastShownBank)
    {
        lastShownBank = activeBank;
        gridView.refresh();
        gridView.repaint();
        modulePanel.repaint();
    }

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

//==============================================================================
// Tempo screen

void KelpwickEditor::tempoDragStarted()
{
    const int source = processorRef.clockSource.load();
    if (source != KelpwickProcessor::clockInternal && source != KelpwickProcessor::clockLink)
        return;

    dragStartBpm = processorRef.displayBpm.load();
    if (auto* param = processorRef.apvts.getParameter ("clock.bpm"))
    {
        param->beginChangeGesture();
        bpmGestureOpen = true;
    }
}

void KelpwickEditor::tempoDragged (int steps, bool shift)
{
    const int source = processorRef.clockSource.load();
    if (source != KelpwickProcessor::clockInternal && source != KelpwickProcessor::clockLink)
        return;
    setClockBpm (dragStartBpm + steps * (shift ? 0.01 : 0.2));
}

void KelpwickEditor::tempoReleased (bool wasClick)
{
    const int source = processorRef.clockSource.load();
    if (wasClick && (source == KelpwickProcessor::clockInternal || source == KelpwickProcessor::clockLink))
        registerTempoTap();

    if (bpmGestureOpen)
    {
        if (auto* param = processorRef.apvts.getParameter ("clock.bpm"))
            param->endChangeGesture();
        bpmGestureOpen = false;
    }
}

void KelpwickEditor::registerTempoTap()
{
    const int source = processorRef.clockSource.load();
    if (source != KelpwickProcessor::clockInternal && source != KelpwickProcessor::clockLink)
        return;

    const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    if (lastTapTime <= 0.0 || now - lastTapTime > 2.0)
    {
        tapCount = 0;
        lastTapTime = now;
        return;
    }

    const double interval = now - lastTapTime;
    if (tapCount < 4)
        tapIntervals[(size_t) tapCount++] = interval;
    else
    {
        std::rotate (tapIntervals.begin(), tapIntervals.begin() + 1, tapIntervals.end());
        tapIntervals[3] = interval;
    }
    lastTapTime = now;

    double sum = 0.0;
    for (int i = 0; i < tapCount; ++i)
        sum += tapIntervals[(size_t) i];
    if (sum > 0.0)
    {
        const double bpm = 60.0 / (sum / tapCount);
        if (bpm >= 40.0 && bpm <= 240.0)
            setClockBpm (bpm);
    }
}

void KelpwickEditor::setClockBpm (double bpm)
{
    bpm = juce::jlimit (40.0, 240.0, bpm);
    if (processorRef.clockSource.load() == KelpwickProcessor::clockLink)
    {
        processorRef.link.setTempo (bpm);
        return;
    }
    if (auto* param = processorRef.apvts.getParameter ("clock.bpm"))
        param->setValueNotifyingHost (param->convertTo0to1 ((float) bpm));
}

//==============================================================================
// Commands

void KelpwickEditor::darkSwitchClicked()
{
    const bool dark = darkToggle.getToggleState();
    processorRef.apvts.state.setProperty (kUiDarkMode, dark, nullptr);
    lookAndFeel3d.setDarkMode (dark);
    modulePanel.setDarkMode (dark);
    motionPanel.setDarkMode (dark);
    visualizer.setDarkMode (dark);
    lookAndFeelChanged();
    repaint();
}

void KelpwickEditor::triggerPressed (bool down)
{
    if (auto* param = processorRef.apvts.getParameter ("stutter.trigger"))
        param->setValueNotifyingHost (down ? 1.0f : 0.0f);
    triggerButton.setToggleState (down, juce::dontSendNotification);
}
