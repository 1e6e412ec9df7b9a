/*
 * Builds the module bay: twelve pages of controls, one per effect module, bound to processor
 * parameters, plus a grid of buttons that picks the page shown. For each page the constructor
 * makes an Active toggle attached to the module's enable parameter, a Lock toggle that writes the
 * bank's generate-lock bit, and a module button; it then adds the page's rows of combo boxes,
 * knobs, toggles and the gate pattern editor. showPage hides every component outside the current
 * page and lays out again. An 8 Hz timer, also called directly after a page, mode or look-and-feel
 * change, mirrors lock bits, enabled states and the button text colour from the processor.
 */
#include "editor/ModulePanel.h"

#include "editor/ActiveSliderDrags.h"
#include "editor/ParameterBinding.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/DrovakLookAndFeel.h"
#include "lookandfeel/Keld3dLookAndFeel.h"
#include "lookandfeel/Theme.h"

namespace
{
// Dark text for the module buttons on a light bay. It is their on-colour always, and their
// off-colour whenever no skin is active and dark mode is off.
const juce::Colour kModuleTextOnLight { 0xFF3D3D3D };

// -140 to +140 degrees around the top; the framework wants both ends as non-negative angles.
constexpr float kKnobStartAngle = juce::MathConstants<float>::twoPi - 2.443461f;
// 2.443461 rad is 140 degrees, so the knob turns from 220 to 500 degrees: a 280-degree sweep
// centred on the top.
constexpr float kKnobEndAngle = juce::MathConstants<float>::twoPi + 2.443461f;

// Pixel gap between module buttons, and between their rows.
constexpr int kGridGap = 7;
// Height of the strip above the well that holds the Active toggle, the page title and the Lock
// toggle.
constexpr int kHeaderHeight = 24;
// Upper limit on the height of a combo or pattern row; rows near the bottom of a small well get
// less.
constexpr int kLineRowHeight = 22;
// Width of the caption placed to the left of a line row's control.
constexpr int kCaptionWidth = 66;
} // namespace

// Table index is page index everywhere: pages[i], moduleButtons[i] and lock bit i all mean entry
// i. The constructor fills pages[0] to pages[11] by fixed position, so reordering this table needs
// the same change there.
const ModulePanel::PageInfo ModulePanel::kModulePages[12] = {
    { "Stutter", "stutter.on" }, { "Gate", "gate.on" },       { "Pitch", "pitch.on" }, { "Filter", "filter.on" },
    { "Crush", "crush.on" },     { "Tape", "tape.on" },       { "Delay", "delay.on" }, { "Reverb", "reverb.on" },
    { "Divide", "divide.on" },   { "Flanger", "flanger.on" }, { "Drive", "drive.on" }, { "Ring Mod", "ringmod.on" },
};

ModulePanel::ModulePanel (KelpwickProcessor& processorToUse) : processor (processorToUse), apvts (processorToUse.apvts)
{
    // Reserving all twelve pages up front keeps the emplace_back calls in the loop from
    // reallocating the vector.
    pages.reserve (std::size (kModulePages));

    for (int pageIndex = 0; pageIndex < (int) std::size (kModulePages); ++pageIndex)
    {
        const auto& info = kModulePages[pageIndex];
        auto& page = pages.emplace_back();
        page.name = info.name;
        page.enableId = info.enableId;

        page.activeToggle = std::make_unique<juce::ToggleButton> ("Active");
        addChildComponent (*page.activeToggle);
        // The attachment is made only when parameterForControl finds the id; otherwise the toggle
        // is shown but bound to nothing.
        if (vx::ui::parameterForControl (apvts, info.enableId, *page.activeToggle) != nullptr)
            buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
                apvts, info.enableId, *page.activeToggle));

        page.lockToggle = std::make_unique<juce::ToggleButton> ("Lock");
        page.lockToggle->setTooltip ("Locks this module: Random no longer modifies it");
        // The lambda captures the index rather than a reference into the vector. The toggle writes
        // only the bank's lock bit, and timerCallback reads the bits back, so a lock changed
        // elsewhere shows within one tick.
        page.lockToggle->onClick = [this, pageIndex]
        { processor.bank.setGenerateLock (pageIndex, pages[(size_t) pageIndex].lockToggle->getToggleState()); };
        addChildComponent (*page.lockToggle);

        // moduleButtons owns these buttons. Clicks do not toggle them: timerCallback sets the
        // toggle state that marks the current page.
        auto* button = moduleButtons.add (new juce::TextButton (info.name));
        button->setClickingTogglesState (false);
        button->getProperties().set ("drovakModuleButton", true);
        button->setColour (juce::TextButton::textColourOnId, kModuleTextOnLight);
        button->onClick = [this, pageIndex] { showPage (pageIndex); };
        addAndMakeVisible (button);
    }

    // Rows keep the order in which they are added, and resized relies on it: line rows stack from
    // the top in this order, and knobs fill columns from the left.
    auto& stutter = pages[0];
    addComboRow (stutter, "stutter.division", "Division");
    addComboRow (stutter, "stutter.divisionType", "Type");
    addSliderRow (stutter, "stutter.smoothing", "Smooth");
    addToggleRow (stutter, "stutter.reverse", "Reverse");

    auto& gate = pages[1];
    addComboRow (gate, "gate.division", "Division");
    addSliderRow (gate, "gate.depth", "Depth");
    addSliderRow (gate, "gate.attack", "Attack");
    addSliderRow (gate, "gate.release", "Release");
    // The pattern row has a caption but no control; resized places gatePattern in that row's line.
    addPatternRow (gate);

    auto& pitch = pages[2];
    addSliderRow (pitch, "pitch.semitones", "Pitch");
    addSliderRow (pitch, "pitch.glide", "Glide");

    auto& filter = pages[3];
    addComboRow (filter, "filter.type", "Type");
    addSliderRow (filter, "filter.cutoff", "Cutoff");
    addSliderRow (filter, "filter.resonance", "Reso");
    addSliderRow (filter, "filter.mod", "Mod");

    auto& crush = pages[4];
    addSliderRow (crush, "crush.bits", "Bits");
    addSliderRow (crush, "crush.rate", "Rate");
    addSliderRow (crush, "crush.mix", "Mix");

    addSliderRow (pages[5], "tape.curve", "Curve");

    auto& delay = pages[6];
    addComboRow (delay, "delay.division", "Division");
    addSliderRow (delay, "delay.feedback", "Feedback");
    addSliderRow (delay, "delay.filterFreq", "Filter");
    addSliderRow (delay, "delay.mix", "Mix");
    addToggleRow (delay, "delay.pingpong", "Ping-Pong");

    auto& reverb = pages[7];
    addSliderRow (reverb, "reverb.size", "Size");
    addSliderRow (reverb, "reverb.damp", "Damp");
    addSliderRow (reverb, "reverb.mix", "Mix");

    auto& divide = pages[8];
    addComboRow (divide, "divide.factor", "Factor");
    addComboRow (divide, "divide.bars", "Bars");
    addSliderRow (divide, "divide.smoothing", "Smooth");

    auto& flanger = pages[9];
    addSliderRow (flanger, "flanger.rate", "Rate");
    addSliderRow (flanger, "flanger.depth", "Depth");
    addSliderRow (flanger, "flanger.feedback", "Feedback");
    addSliderRow (flanger, "flanger.mix", "Mix");
    addToggleRow (flanger, "flanger.stereo", "Stereo");

    auto& drive = pages[10];
    addSliderRow (drive, "drive.amount", "Amount");
    addSliderRow (drive, "drive.tone", "Tone");
    addSliderRow (drive, "drive.mix", "Mix");

    auto& ringMod = pages[11];
    addSliderRow (ringMod, "ringmod.freq", "Freq");
    addSliderRow (ringMod, "ringmod.mix", "Mix");

    // Showing the first page lays it out and runs the timer's work once, so locks, lights and
    // colours are right before the first tick.
    showPage (0);
    startTimerHz (8);
}

ModulePanel::~ModulePanel()
{
    // Stops ticks before anything they touch is torn down.
    stopTimer();

    // Attachments go before the controls they listen to; then pages and rows from the last to the first.
    buttonAttachments.clear();
    comboAttachments.clear();
    sliderAttachments.clear();

    while (! pages.empty())
    {
        auto& rows = pages.back().rows;
        while (! rows.empty())
            rows.pop_back();
        pages.pop_back();
    }
}

//==============================================================================
void ModulePanel::addComboRow (Page& page, const char* paramId, const juce::String& caption)
{
    // The reference from emplace_back is used only before the next row is added to this page.
    auto& row = page.rows.emplace_back();
    row.caption = std::make_unique<juce::Label> (juce::String(), caption);
    row.caption->setColour (juce::Label::textColourId, vx::theme::screenText);
    addChildComponent (*row.caption);

    auto box = std::make_unique<juce::ComboBox>();
    if (auto* parameter = vx::ui::parameterForControl (apvts, paramId, *box))
    {
        // Items get ids from 1, matching the ComboBoxAttachment's mapping of choice index i to id
        // i + 1. The list must be filled before the attachment selects the current value.
        box->addItemList (parameter->getAllValueStrings(), 1);
        comboAttachments.push_back (
            std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, paramId, *box));
    }
    // Added hidden, like every row part; showPage decides visibility. Without a parameter the box
    // stays empty and unbound.
    addChildComponent (*box);
    row.control = std::move (box);
}

void ModulePanel::addSliderRow (Page& page, const char* paramId, const juce::String& caption)
{
    auto& row = page.rows.emplace_back();
    row.caption = std::make_unique<juce::Label> (juce::String(), caption);
    row.caption->setColour (juce::Label::textColourId, vx::theme::screenText);
    row.caption->setJustificationType (juce::Justification::centred);
    row.caption->setFont (juce::Font (10.5f));
    addChildComponent (*row.caption);

    row.value = std::make_unique<juce::Label>();
    row.value->setJustificationType (juce::Justification::centred);
    row.value->setFont (juce::Font ("Courier New", 10.5f, juce::Font::plain));
    row.value->setColour (juce::Label::textColourId, vx::theme::screenText);
    addChildComponent (*row.value);

    auto slider = std::make_unique<juce::Slider>();
    auto* knob = slider.get();
    auto* valueLabel = row.value.get();
    knob->getProperties().set ("drovakModuleKnob", true);
    knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob->setRotaryParameters (kKnobStartAngle, kKnobEndAngle, true);
    knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // Each drag start is paired with its end, so the shared counter goes back to its old value
    // once every knob drag has ended.
    knob->onDragStart = [] { ++vx::ui::activeSliderDrags; };
    knob->onDragEnd = [] { --vx::ui::activeSliderDrags; };
    // The label shows the value with one decimal, so 0.257 reads "0.3". The raw pointers stay
    // valid because the row owns both the knob and the label.
    knob->onValueChange = [knob, valueLabel]
    { valueLabel->setText (juce::String (knob->getValue(), 1), juce::dontSendNotification); };
    addChildComponent (*knob);
    row.control = std::move (slider);

    // The handler is set before attaching so that any value the attachment pushes updates the
    // label.
    if (vx::ui::parameterForControl (apvts, paramId, *knob) != nullptr)
        sliderAttachments.push_back (
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, paramId, *knob));

    // Called by hand as well, because the attachment may leave the value unchanged or may not
    // exist; the label would then start blank.
    knob->onValueChange();
}

void ModulePanel::addToggleRow (Page& page, const char* paramId, const juce::String& caption)
{
    auto& row = page.rows.emplace_back();
    auto button = std::make_unique<juce::TextButton> (caption);
    // resized recognises this row by its TextButton control, and places it in the top-right corner
    // of the well rather than as a line row.
    button->setClickingTogglesState (true);
    if (vx::ui::parameterForControl (apvts, paramId, *button) != nullptr)
        buttonAttachments.push_back (
            std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, paramId, *button));
    addChildComponent (*button);
    row.control = std::move (button);
}

void ModulePanel::addPatternRow (Page& page)
{
    auto& row = page.rows.emplace_back();
    row.caption = std::make_unique<juce::Label> (juce::String(), "Pattern");
    row.caption->setColour (juce::Label::textColourId, vx::theme::screenText);
    addChildComponent (*row.caption);

    // The editor is kept outside the rows; the row's null control is what marks where resized
    // should put it.
    gatePattern = std::make_unique<GatePatternEditor> (apvts.getParameter ("gate.pattern"));
    addChildComponent (*gatePattern);
}

//==============================================================================
void ModulePanel::showPage (int index)
{
    // Out-of-range indices are clamped: -1 shows page 0 and 20 shows page 11.
    currentPage = juce::jlimit (0, (int) pages.size() - 1, index);

    for (int i = 0; i < (int) pages.size(); ++i)
    {
        auto& page = pages[(size_t) i];
        const bool shown = i == currentPage;
        // Hidden pages keep their old bounds; only the current page is laid out again.
        page.activeToggle->setVisible (shown);
        page.lockToggle->setVisible (shown);

        for (auto& row : page.rows)
            for (juce::Component* part :
                 { (juce::Component*) row.caption.get(), row.control.get(), (juce::Component*) row.value.get() })
                if (part != nullptr)
                    part->setVisible (shown);
    }

    // Visibility of the gate editor is tied to kGatePage, because the editor is not part of any
    // row.
    if (gatePattern != nullptr)
        gatePattern->setVisible (currentPage == kGatePage);

    // Layout is needed because resized places only the current page. Calling timerCallback moves
    // the highlight to the new button at once instead of at the next tick.
    resized();
    timerCallback();
    repaint();
}

void ModulePanel::setDarkMode (bool dark)
{
    // Only a real change reapplies colours and repaints.
    if (dark == darkMode)
        return;

    darkMode = dark;

    // The labels copied vx::theme::screenText when they were made, so it is read again after the
    // mode changes.
    for (auto& page : pages)
        for (auto& row : page.rows)
            for (auto* label : { row.caption.get(), row.value.get() })
                if (label != nullptr)
                    label->setColour (juce::Label::textColourId, vx::theme::screenText);

    // The module buttons' text colour follows the mode too; waiting for the next tick would show the
    // first frame after a switch (or the window's first) with the other mode's text.
    timerCallback();
    repaint();
}

// A skin applied or removed changes the text colour of the module buttons without a change of mode.
void ModulePanel::lookAndFeelChanged()
{
    // Skipped while the constructor has not yet built the pages.
    if (! pages.empty())
        timerCallback();
}

juce::Colour ModulePanel::moduleButtonTextColour() const
{
    // With a skin, dark mode is ignored: a module colour whose perceived brightness is below 0.5
    // gets bayTextDark, otherwise the dark-grey light-bay text.
    if (vx::theme::skinActive)
        return vx::theme::skinColours.modules.getPerceivedBrightness() < 0.5f ? vx::theme::bayTextDark
                                                                              : kModuleTextOnLight;

    return darkMode ? vx::theme::bayTextDark : kModuleTextOnLight;
}

void ModulePanel::timerCallback()
{
    // The text colour below follows this window's skin, not that of another window that painted last.
    Keld3dLookAndFeel::usePaletteOf (*this);
    // Bit i locks page i; for example, 0b101 locks Stutter and Pitch.
    const int locks = processor.bank.getGenerateLocks();

    for (int i = 0; i < (int) pages.size(); ++i)
        pages[(size_t) i].lockToggle->setToggleState (((locks >> i) & 1) != 0, juce::dontSendNotification);

    const auto textColour = moduleButtonTextColour();

    for (int i = 0; i < moduleButtons.size() && i < (int) pages.size(); ++i)
    {
        // A null pointer means there is no such parameter; that button keeps its last look.
        const auto* enabled = apvts.getRawParameterValue (pages[(size_t) i].enableId);
        if (enabled == nullptr)
            continue;

        auto* button = moduleButtons[i];
        // Enable parameters are read as on above 0.5 of their raw value.
        const bool on = enabled->load() > 0.5f;

        // "drovakDim" marks a module that is switched on.
        if ((bool) button->getProperties().getWithDefault ("drovakDim", false) != on)
        {
            button->getProperties().set ("drovakDim", on);
            button->repaint();
        }

        button->setColour (juce::TextButton::textColourOffId, textColour);
        // dontSendNotification keeps this from firing onClick, which would call showPage again.
        button->setToggleState (i == currentPage, juce::dontSendNotification);
    }
}

//==============================================================================
void ModulePanel::paint (juce::Graphics& g)
{
    // The bay fills the whole component. The well and the title are drawn only once resized has
    // given them a non-empty area; the title is upper-cased, so "Ring Mod" shows as "RING MOD".
    g.setColour (darkMode ? vx::theme::bayDark : vx::theme::bayLight);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    if (screenArea.getWidth() > 0 && screenArea.getHeight() > 0)
        DrovakLookAndFeel::drawScreenBackground (g, screenArea.toFloat(), darkMode, 3.0f,
                                                 darkMode ? juce::Colours::transparentBlack : vx::theme::padGrey);

    if (titleArea.getWidth() > 0 && titleArea.getHeight() > 0
        && juce::isPositiveAndBelow (currentPage, (int) pages.size()))
    {
        g.setColour (vx::theme::accent);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (pages[(size_t) currentPage].name.toUpperCase(), titleArea, juce::Justification::centred, true);
    }
}

juce::TextButton* ModulePanel::toggleRowButton (const Page& page) const
{
    // Returns the first TextButton row; each page built here has at most one (Stutter, Delay and
    // Flanger).
    for (auto& row : page.rows)
        if (auto* button = dynamic_cast<juce::TextButton*> (row.control.get()))
            return button;

    return nullptr;
}

int ModulePanel::toggleRowButtonWidth (juce::TextButton& button) const
{
    // Measures the upper-cased text with the look and feel's font for a 22-pixel button. Text
    // narrower than 16 gives 36; otherwise the text width is capped at 70 and 20 is added, so 50
    // gives 70 and 90 gives 90.
    const auto font = button.getLookAndFeel().getTextButtonFont (button, 22);
    const int textWidth = juce::roundToInt (font.getStringWidthFloat (button.getButtonText().toUpperCase()));
    return textWidth < 16 ? 36 : juce::jmin (textWidth, 70) + 20;
}

void ModulePanel::resized()
{
    const auto bounds = getLocalBounds();
    const int X = bounds.getX(), Y = bounds.getY(), W = bounds.getWidth(), H = bounds.getHeight();

    // Module buttons: rows of four, each row centred.
    const int n = moduleButtons.size();
    // Rows hold four buttons at most: 12 buttons give 3 rows with base 4 and extra 0. 10 buttons
    // would give rows of 4, 3 and 3.
    const int gridRows = (n + 3) / 4;
    int gridHeight = 0;

    if (gridRows > 0)
    {
        const int base = n / gridRows, extra = n % gridRows;
        // Four buttons and three 7-pixel gaps span the width; W = 422 gives width 100.
        const int buttonWidth = (W - 21) / 4;
        // Leaves 191 pixels for the header and well, then shares the rest between rows. Buttons
        // are square up to that share but never under 34: with W = 422, H = 304 gives t = 30, so
        // height 34; H = 546 gives t = 111, so height 100.
        const int t = (H - kGridGap * gridRows - 191) / gridRows;
        const int buttonHeight = t < 34 ? 34 : juce::jmin (juce::jmax (buttonWidth, 34), t);

        int index = 0;
        for (int r = 0; r < gridRows; ++r)
        {
            const int k = base + (r < extra ? 1 : 0);
            // Centres k buttons: four of width 100 span 421, so on a 422-wide panel they start at
            // X + 0.
            const int firstX = X + (W - (k * buttonWidth + (k - 1) * kGridGap)) / 2;
            const int y = Y + r * (buttonHeight + kGridGap);

            for (int c = 0; c < k && index < n; ++c, ++index)
                moduleButtons[index]->setBounds (firstX + c * (buttonWidth + kGridGap), y, buttonWidth, buttonHeight);
        }

        // Capped at H so the space below never gets a negative height; 3 rows of 34 give 116.
        gridHeight = juce::jmin (H, gridRows * buttonHeight + (gridRows - 1) * kGridGap);
    }

    // Below the buttons come an 8-pixel gap, the header, a 6-pixel gap and then the screen well,
    // which takes the rest.
    auto rest = juce::Rectangle<int> (X, Y + gridHeight, W, H - gridHeight);
    rest.removeFromTop (8);
    auto header = rest.removeFromTop (kHeaderHeight);
    titleArea = header;
    rest.removeFromTop (6);
    screenArea = rest;

    if (! juce::isPositiveAndBelow (currentPage, (int) pages.size()))
        return;

    auto& page = pages[(size_t) currentPage];
    // The Lock toggle takes up to 64 pixels at the header's right and Active up to 72 at its left;
    // paint centres the title across the whole header.
    page.lockToggle->setBounds (header.withLeft (header.getRight() - juce::jmin (64, header.getWidth())));
    page.activeToggle->setBounds (header.withWidth (juce::jmin (72, header.getWidth())));

    // The well's inset: 9 pixels each side horizontally and 7 vertically, with sizes clamped at
    // zero for tiny wells.
    const auto inner =
        juce::Rectangle<int> (screenArea.getX() + 9, screenArea.getY() + 7, juce::jmax (0, screenArea.getWidth() - 18),
                              juce::jmax (0, screenArea.getHeight() - 14));

    auto* toggle = toggleRowButton (page);
    const int toggleWidth = toggle != nullptr ? juce::jmin (toggleRowButtonWidth (*toggle), inner.getWidth()) : 0;
    bool togglePlaced = false;

    // Line rows: combo boxes and the pattern, one under the other from the top of the well.
    int rowTop = inner.getY();
    int remaining = inner.getHeight();

    for (auto& row : page.rows)
    {
        // Skips knob rows (those with a value label) and the toggle row. What remains are combo
        // rows and the pattern row.
        if (row.value != nullptr || dynamic_cast<juce::TextButton*> (row.control.get()) != nullptr)
            continue;

        const int rh = juce::jmin (remaining, kLineRowHeight);
        auto line = juce::Rectangle<int> (inner.getX(), rowTop, inner.getWidth(), rh);

        if (row.caption != nullptr)
            row.caption->setBounds (line.removeFromLeft (juce::jmin (kCaptionWidth, line.getWidth())));

        // The toggle sits at the right of the first line row, inset 2 pixels top and bottom; that
        // row's control is shortened to leave an 8-pixel gap.
        if (toggle != nullptr && ! togglePlaced)
        {
            toggle->setBounds (inner.getRight() - toggleWidth, rowTop + 2, toggleWidth, juce::jmax (0, rh - 4));
            line.setRight (juce::jmax (line.getX(), inner.getRight() - toggleWidth - 8));
            togglePlaced = true;
        }

        if (row.control != nullptr)
            row.control->setBounds (line);
        else if (currentPage == kGatePage && gatePattern != nullptr)
            gatePattern->setBounds (line.getX(), rowTop + 1, line.getWidth(), rh - 2);

        // Each line row advances by its height plus 7. remaining shrinks with it, so late rows in
        // a short well get zero height instead of overflowing.
        rowTop += rh + 7;
        remaining = juce::jmax (0, remaining - (rh + 7));
    }

    // A page whose toggle found no line row, like Flanger, puts it at the top right of the well,
    // normally 18 pixels tall.
    if (toggle != nullptr && ! togglePlaced)
        toggle->setBounds (inner.getRight() - toggleWidth, screenArea.getY() + 9, toggleWidth,
                           juce::jmin (juce::jmax (inner.getHeight(), 4), 22) - 4);

    // Knob rows: up to four columns below room for two line rows.
    const int columnWidth = inner.getWidth() / 4;
    // Knobs start 65 pixels below the well top: the 7-pixel inset plus two line rows of 22 plus a
    // 7-pixel gap. The 58 taken from the height is those two rows.
    const int knobTop = screenArea.getY() + 65;
    const int knobAreaHeight = juce::jmax (inner.getHeight() - 58, 0);
    int column = 0;

    for (auto& row : page.rows)
    {
        if (row.value == nullptr)
            continue;

        // Each knob gets a column: a 14-pixel caption on top, a 14-pixel value at the bottom, and
        // a centred square knob of at most 58 pixels, limited by the height left and the column
        // width.
        auto area = juce::Rectangle<int> (inner.getX() + column * columnWidth, knobTop, columnWidth, knobAreaHeight);
        row.caption->setBounds (area.removeFromTop (juce::jmin (area.getHeight(), 14)));
        row.value->setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), 14)));
        const int side = juce::jmin (area.getHeight(), columnWidth, 58);
        row.control->setBounds (area.withSizeKeepingCentre (side, side));
        ++column;
    }
}
