#pragma once

#include "editor/ActiveSliderDrags.h"
#include "editor/BufferVisualizer.h"
#include "editor/ChoiceBank.h"
#include "editor/EditorSizeConstrainer.h"
#include "editor/GestureGridView.h"
#include "editor/KelpwickLayout.h"
#include "editor/KeyboardOwningDialog.h"
#include "editor/ModulePanel.h"
#include "editor/MotionPanel.h"
#include "editor/NativeKeyboard.h"
#include "editor/PresetBrowserView.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/ContextMenuLookAndFeel.h"
#include "lookandfeel/Keld3dLookAndFeel.h"
#include "lookandfeel/SkinFile.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** Text colour of the hint under the pads that names the pad keys. */
inline const juce::Colour kKeysHintColour { 0xFF3F6F68 };

/** "CC 64" for a controller mapping, "Note C1" for a note mapping (128 + note). */
juce::String mappingDescription (int mapping);

/** The plug-in window: every control lives in one content component laid out in design units and scaled
    to the window as a whole. */
class KelpwickEditor
    : public juce::AudioProcessorEditor
    , public juce::Timer
{
public:
    explicit KelpwickEditor (KelpwickProcessor&);
    ~KelpwickEditor() override;

    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;
    void resized() override;
    void timerCallback() override;

    //==============================================================================
    /** A knob that opens its MIDI-learn menu on a right-click or Ctrl-click instead of starting a drag. */
    class MacroSlider : public juce::Slider
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override;
        std::function<void()> onRightClick;
    };

    /** A bank switch that opens the bank menu on a right-click or Ctrl-click instead of switching. */
    class BankButton : public juce::TextButton
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override;
        std::function<void()> onRightClick;
    };

    /** Reports press and release separately: the trigger is held like a pad. */
    class TriggerButton : public juce::TextButton
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        std::function<void (bool)> onPress;
    };

    /** The tempo display: a click is a tap, a vertical drag nudges the tempo. */
    class TempoLabel : public juce::Label
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        std::function<void()> onDragStart;
        std::function<void (int steps, bool shift)> onDrag;
        std::function<void (bool wasClick)> onRelease;

        /** A press that moves less than this is still a tap: a hand clicking in time shakes a little. */
        static constexpr float kClickSlop = 3.0f;

    private:
        bool movedBeyondClick = false;
    };

    struct BuiltinSkin
    {
        juce::String id, name;
        const char* data = nullptr;
        int size = 0;
    };

    struct MacroSpec
    {
        const char* paramId;
        const char* caption;
        const char* tooltip;
        float defaultValue;
    };
    static const std::array<MacroSpec, 4> kMacros;
    static const std::array<MacroSpec, 4> kMacros2;
    static const std::array<const char*, 4> kBankKeyNames;

    //==============================================================================
    // Layout and size rules.
    void layoutContent();
    void layoutContentLite();
    void layoutMacrosAndBanks (const vx::layout::Layout&);
    void applyLiteVisibility (bool lite);
    /** The content's uniform scale for the current window size (the smaller of the two axis ratios). */
    float contentScale() const;

    // Tempo screen.
    void setClockBpm (double bpm);
    void registerTempoTap();

    // Commands of the controls.
    int currentIntensity() const;
    void generateSelectedGesture();
    void clearSelectedGesture();
    void stepPreset (int delta);
    void updateFavButtonState();
    void refreshPresetList (const juce::String& nameToShow);
    void promptSavePreset();
    void performBankAction (int bank, int action);
    void showBankMenu (int bank);
    void showMacroLearnMenu (int target);
    /** The menus as they would open now: items follow the clipboard, the mapping and the learn state. */
    juce::PopupMenu createBankMenu (int bank) const;
    juce::PopupMenu createMacroLearnMenu (int target) const;
    /** The learn items' meaning, shared by the knobs' menu (ids 1..3) and the bank menu (ids 5..7). */
    enum LearnMenuChoice
    {
        learnChoice = 1,
        removeAssignmentChoice = 2,
        cancelLearnChoice = 3
    };
    void applyLearnMenuChoice (int target, int choice);

    // Computer keyboard.
    bool handleEditShortcut (const juce::KeyPress& key);
    void resyncBankKeyState();
    /** Posts the release of every pad key remembered as held and forgets them. */
    void releaseHeldPadKeys();
    /** Timer: lets held pad keys go once a modifier is down. */
    void releaseHeldPadKeysOnModifier();
    /** Pad keys down now that the window has not seen going down were typed elsewhere: they are
        remembered as held from typing, so that they start no Gesture and end none. */
    void takeHeldPadKeysAsTyped();
    /** The keyboard has come to the window, or to one of its controls, from outside it. */
    void keyboardArrived();

    // Preset browser.
    /** Shows the browser in front with its search field taking the typing; a pad key held lets its Gesture go. */
    void openPresetBrowser();
    /** Hides the browser; the keys play the pads again, apart from those still held from typing. */
    void closePresetBrowser();

    // Skins.
    static const std::vector<BuiltinSkin>& builtinSkins();
    void loadSkinFromState();
    void loadBuiltinSkin (const juce::String& id);
    void loadSkinFile (const juce::File& file, bool copyToSkinsFolder);
    void applySkin (const vx::skin::SkinDocument* document);
    void drawSkinImage (juce::Graphics& g, juce::Rectangle<float> area) const;
    void showSkinMenu();

    void configureStandaloneFrame (juce::DocumentWindow& window);

    /** Whether the timer may take the keyboard focus with the mouse at this screen position. */
    /** Something other than the pads reads the keys: a dialog or menu is open, text is being typed,
        or the preset browser is open. The window's hover focus then takes and gives back nothing. */
    bool keyboardIsSpokenFor() const;
    bool mayTakeKeyboardFocus (juce::Point<int> mouseScreenPosition) const;
    /** Whether the timer may give the focus it took back, with the mouse at this screen position. */
    bool mayGiveKeyboardBack (juce::Point<int> mouseScreenPosition) const;
    /** Whether the mouse at this screen position is over this window itself, not over another one on top. */
    bool isPointerOverWindow (juce::Point<int> mouseScreenPosition) const;

    //==============================================================================
    KelpwickProcessor& processorRef;
    Keld3dLookAndFeel lookAndFeel3d { vx::theme::kKelpwickTheme };
    std::optional<vx::skin::SkinDocument> skinDocument;
    juce::Image skinImage;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::Component content;
    GestureGridView gridView { processorRef };
    ModulePanel modulePanel { processorRef };
    MotionPanel motionPanel { processorRef };
    BufferVisualizer visualizer { processorRef };
    std::array<MacroSlider, 4> macroSliders;
    std::array<juce::Label, 4> macroLabels;
    std::array<MacroSlider, 4> macroSliders2;
    std::array<juce::Label, 4> macroLabels2;
    std::array<BankButton, 4> bankButtons;
    ContextMenuLookAndFeel menuLookAndFeel { vx::theme::kKelpwickTheme };
    TriggerButton triggerButton;
    juce::TextButton randomButton { "RANDOM" }, randomAllButton { "ALL" }, clearButton { "CLEAR" },
        clearAllButton { "CLEAR ALL" }, saveButton { "SAVE" },
        favouriteButton { juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85")) }, browseButton { "BROWSE" };
    PresetBrowserView presetBrowser { processorRef };
    juce::TextButton prevPresetButton { "<" }, nextPresetButton { ">" }, undoButton { "Undo" }, redoButton { "Redo" };
    juce::ComboBox presetBox;
    std::unique_ptr<ChoiceBank> intensityBank;
    juce::ToggleButton enabledToggle { "On" }, latchToggle { "Latch" }, keysToggle { "Keys" },
        linkToggle { "Ableton Link" };
    bool frameConfigured = false;
    juce::TextButton skinButton { "SKIN" };
    juce::File currentSkinFile;
    juce::String currentSkinKey;
    std::unique_ptr<juce::FileChooser> skinChooser;
    juce::ToggleButton darkToggle { "Dark" }, liteToggle { "Lite" }, spectrumToggle { "Spectrum" },
        motionToggle { "Motion" }, limitToggle { "Limit" }, divToggle { "Div" };
    juce::ComboBox lengthBox, quantBox;
    juce::Slider dryWetSlider, outputSlider;
    juce::Label titleLabel, selectedLabel, keysHintLabel, bigNameLabel, dryWetLabel, outputLabel, lengthLabel,
        quantLabel;
    TempoLabel tempoLabel;
    std::array<double, 4> tapIntervals {};
    int tapCount = 0;
    double lastTapTime = 0.0;
    double dragStartBpm = 120.0;
    bool bpmGestureOpen = false;
    int lastClockSource = -1;
    std::array<bool, 24> keyDownStates {};
    /** Pad keys still down from typing when the browser closed or when the keyboard came back to the window
        (from a dialog, another window): remembered as held, they neither start a Gesture nor end one as they
        come up. */
    std::array<bool, KelpwickProcessor::kNumPads> padKeysHeldFromTyping {};
    /** The window or one of its controls has the keyboard. */
    bool keyboardInWindow = false;
    int pendingSelection = -1;
    bool selectionPending = false;
    int rejectedNoteCountdown = 0;
    bool sizePersistenceEnabled = false;
    /** Raised once the window is built: what it stores from then on is the user's doing and the host is told
        of it; what building the window itself stores (a legacy skin brought up to date) is not. */
    bool settingsChangesAreTheUsers = false;
    vx::editor::EditorSizeConstrainer sizeConstrainer;
    /** The size a view switch asked for, while the host's answer to it may still come. */
    std::optional<vx::layout::EditorSize> viewSizeAsked;
    int viewSizeRequests = 0;
    static constexpr int kHostAnswerMilliseconds = 500;
    vx::ui::BorrowedKeyboardFocus borrowedFocus;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::unique_ptr<ButtonAttachment> enabledAttachment, linkAttachment, latchAttachment, limiterAttachment,
        repeatDivAttachment;
    std::unique_ptr<ComboBoxAttachment> lengthAttachment, quantAttachment;
    std::unique_ptr<SliderAttachment> dryWetAttachment, outputAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 4> macroAttachments, macroAttachments2;

private:
    void setSizeRules (bool lite, bool spectrum);
    /** Asks the host's window for the size of the view a switch has just shown. */
    void askForViewSize (vx::layout::EditorSize target);
    void askAgainIfTheHostAnsweredOtherwise();
    void liteSwitchClicked();
    void spectrumSwitchClicked();
    void motionSwitchClicked();
    /** Writes a setting the window keeps into the state tree; see vx::ui::storeWindowSetting. */
    void storeSetting (const juce::Identifier& id, const juce::var& value);
    void darkSwitchClicked();
    void triggerPressed (bool down);
    void loadPresetFromBox();
    /** The preset box follows the name the state holds, whatever replaced it, unless a pick or a step of
        the box is still on its way. */
    void showStoredPresetName();
    /** What the box showed when the window last set it or carried out its change. A box that shows anything
        else holds a pick or a step whose load still waits in the message queue, however many loads and
        ticks came before it: the tick leaves it alone, and the load decides what is in place. */
    juce::String presetBoxSettledText;
    void favouriteClicked();
    /** Runs the save dialog until it is cancelled or its preset saved. */
    void runSaveDialog (std::unique_ptr<vx::ui::KeyboardOwningDialog> dialog);
    /** Saves what the save dialog holds, first asking before another preset's file is replaced. */
    void saveFromDialog (std::unique_ptr<vx::ui::KeyboardOwningDialog> dialog);
    /** Shows a saved preset; after a failed save the dialog comes back saying why. */
    void finishSave (std::unique_ptr<vx::ui::KeyboardOwningDialog> dialog, const PresetManager::SaveResult& saved);
    void tempoDragStarted();
    void tempoDragged (int steps, bool shift);
    void tempoReleased (bool wasClick);
    void updateKeysHint();
    void updateGestureLabels();
    juce::Colour captionColourOnChassis() const;
    juce::Colour titleColourOnBays() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelpwickEditor)
};
