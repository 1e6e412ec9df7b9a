#pragma once

#include "editor/GatePatternEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelpwickProcessor;

/** The module bay: twelve module buttons and, below them, the page of controls of the module clicked
    last, with its Active switch (the module's on-parameter) and its Lock switch (the module's bit in
    the bank's lock mask, which randomising and clearing spare). Every control is bound to a parameter,
    so an edit reaches the selected Gesture through the bank's parameter listener. The panel follows
    the parameters and the lock mask by polling eight times a second. */
class ModulePanel
    : public juce::Component
    , public juce::Timer
{
public:
    struct PageInfo
    {
        const char* name;
        const char* enableId;
    };

    /** Page order is the module order of the lock mask: page i is lock bit i. */
    static const PageInfo kModulePages[12];

    static constexpr int kGatePage = 1;

    explicit ModulePanel (KelpwickProcessor& processor);
    ~ModulePanel() override;

    /** Shows a page (clamped into range), presses its button and releases the others at once. */
    void showPage (int index);

    /** The display well stays dark in both modes; only the bay around it changes. */
    void setDarkMode (bool dark);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void lookAndFeelChanged() override;

    //==============================================================================
    struct Row
    {
        std::unique_ptr<juce::Label> caption; // null for a toggle row
        std::unique_ptr<juce::Component> control; // ComboBox, Slider or TextButton; null for the pattern row
        std::unique_ptr<juce::Label> value; // knob rows only
    };

    struct Page
    {
        juce::String name;
        const char* enableId = nullptr;
        std::unique_ptr<juce::ToggleButton> activeToggle;
        std::unique_ptr<juce::ToggleButton> lockToggle;
        std::vector<Row> rows;
    };

    int getCurrentPage() const noexcept { return currentPage; }
    int getNumPages() const noexcept { return (int) pages.size(); }
    const Page& getPage (int index) const { return pages[(size_t) index]; }
    juce::TextButton* getModuleButton (int index) const noexcept { return moduleButtons[index]; }
    GatePatternEditor* getGatePatternEditor() const noexcept { return gatePattern.get(); }
    juce::Rectangle<int> getScreenArea() const noexcept { return screenArea; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }

private:
    void addComboRow (Page& page, const char* paramId, const juce::String& caption);
    void addSliderRow (Page& page, const char* paramId, const juce::String& caption);
    void addToggleRow (Page& page, const char* paramId, const juce::String& caption);
    void addPatternRow (Page& page);

    juce::TextButton* toggleRowButton (const Page& page) const;
    int toggleRowButtonWidth (juce::TextButton& button) const;
    juce::Colour moduleButtonTextColour() const;

    juce::Rectangle<int> screenArea;
    juce::Rectangle<int> titleArea;
    KelpwickProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    std::vector<Page> pages;
    juce::OwnedArray<juce::TextButton> moduleButtons;
    std::unique_ptr<GatePatternEditor> gatePattern;
    int currentPage = 0;
    bool darkMode = false;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePanel)
};
