#include "editor/PresetBrowserView.h"

#include "engine/PluginProcessor.h"
#include "lookandfeel/DrovakLookAndFeel.h"
#include "lookandfeel/StarPath.h"
#include "lookandfeel/Theme.h"

namespace
{
constexpr int kRowHeight = 26;
constexpr int kAllCategoriesId = 1;
constexpr int kFirstCategoryId = 2;

constexpr int kPadding = 14;
constexpr int kHeaderHeight = 24;
constexpr int kFilterRowHeight = 26;
constexpr int kGap = 8;
constexpr int kTitleWidth = 100;
constexpr int kCloseWidth = 70;
constexpr int kSearchGap = 6;
constexpr int kFavouritesWidth = 80;

constexpr float kCornerSize = 10.0f;

// Neutral colour roles (vx::theme::kNeutrals).
constexpr int kMainText = 0;
constexpr int kSecondaryText = 1;
constexpr int kPanel = 6;
constexpr int kListBackground = 13;

/** The favourite mark of a row. The embedded typefaces have no star glyph, so the star is drawn as a
    five-pointed outline the size a 15-point glyph would have, centred in the area. */
void drawStar (juce::Graphics& g, juce::Rectangle<float> area)
{
    constexpr float outerRadius = 6.5f;
    constexpr float innerRadius = outerRadius * 0.42f;
    const auto centre = area.getCentre().translated (0.0f, 0.5f);

    g.fillPath (vx::ui::starPath (centre, outerRadius, innerRadius, 0.0f));
}
} // namespace

PresetBrowserView::PresetBrowserView (KelpwickProcessor& processorToBrowse) : processor (processorToBrowse)
{
    titleLabel.setText ("Presets", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, vx::theme::accent);
    addAndMakeVisible (titleLabel);

    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.onTextChange = [this] { refresh(); };
    // Escape goes on to the view, which closes.
    searchBox.setEscapeAndReturnKeysConsumed (false);
    addAndMakeVisible (searchBox);

    categoryBox.addItem ("All categories", kAllCategoriesId);

    for (size_t i = 0; i < PresetManager::kCategories.size(); ++i)
        categoryBox.addItem (PresetManager::kCategories[i], kFirstCategoryId + (int) i);

    categoryBox.setSelectedId (kAllCategoriesId, juce::dontSendNotification);
    categoryBox.onChange = [this] { refresh(); };
    addAndMakeVisible (categoryBox);

    favoritesToggle.onClick = [this] { refresh(); };
    addAndMakeVisible (favoritesToggle);

    list.setRowHeight (kRowHeight);
    list.setModel (this);
    addAndMakeVisible (list);

    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    lookAndFeelChanged();
}

PresetBrowserView::~PresetBrowserView() { list.setModel (nullptr); }

void PresetBrowserView::lookAndFeelChanged()
{
    const auto* neutrals = DrovakLookAndFeel::neutralsFor (*this);

    searchBox.setTextToShowWhenEmpty ("Search...", neutrals[kSecondaryText]);
    list.setColour (juce::ListBox::backgroundColourId, neutrals[kListBackground]);

    // The looks leave the text box and the scroll bar in the framework's blue-grey; give them the
    // panel's own colours so they sit with the rest.
    searchBox.setColour (juce::TextEditor::backgroundColourId, vx::theme::kKelpwickTheme.screenBot);
    searchBox.setColour (juce::TextEditor::textColourId, neutrals[kMainText]);
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, vx::theme::accent.withAlpha (0.7f));
    searchBox.setColour (juce::TextEditor::highlightColourId, vx::theme::accent.withAlpha (0.35f));
    searchBox.setColour (juce::CaretComponent::caretColourId, vx::theme::accent);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, neutrals[kSecondaryText].withAlpha (0.45f));
    titleLabel.setColour (juce::Label::textColourId, vx::theme::accent);
    repaint();
}

bool PresetBrowserView::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    if (onClose)
        onClose();
    return true;
}

bool PresetBrowserView::typeIntoSearch (const juce::KeyPress& key)
{
    if (keyPressed (key))
        return true;

    // A key the search field had and did not use (Return) stays unused.
    if (searchBox.hasKeyboardFocus (false))
        return false;

    searchBox.grabKeyboardFocus();
    return searchBox.keyPressed (key);
}

void PresetBrowserView::refresh()
{
    auto& presets = processor.presetManager;

    const auto query = searchBox.getText().trim();
    const auto categoryId = categoryBox.getSelectedId();
    const juce::String category =
        categoryId < kFirstCategoryId
            ? juce::String()
            : juce::String (PresetManager::kCategories[(size_t) juce::jlimit (
                0, (int) PresetManager::kCategories.size() - 1, categoryId - kFirstCategoryId)]);
    const auto favouritesOnly = favoritesToggle.getToggleState();

    // The selection stays on the same preset when the list changes under it.
    const auto selectedName = filtered[list.getSelectedRow()];

    // One read of the favourites file for the whole list, and the category asked last, only of
    // names the cheaper tests kept.
    const auto favourites = favouritesOnly ? presets.loadFavorites() : juce::StringArray();
    const auto names = presets.listPresets();
    presetFolder = presets.getPresetDirectory();

    // Categories of presets no longer listed are forgotten.
    for (auto entry = categories.begin(); entry != categories.end();)
        entry = names.contains (entry->first) ? std::next (entry) : categories.erase (entry);

    filtered.clearQuick();

    for (const auto& name : names)
    {
        if (query.isNotEmpty() && ! name.containsIgnoreCase (query))
            continue;

        if (favouritesOnly && ! favourites.contains (name))
            continue;

        if (category.isNotEmpty() && categoryOf (name) != category)
            continue;

        filtered.add (name);
    }

    list.updateContent();

    if (const auto row = filtered.indexOf (selectedName); selectedName.isNotEmpty() && row >= 0)
        list.selectRow (row, true, true);
    else
        list.deselectAllRows();

    list.repaint();
}

void PresetBrowserView::paint (juce::Graphics& g)
{
    const auto* neutrals = DrovakLookAndFeel::neutralsFor (*this);
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (neutrals[kPanel]);
    g.fillRoundedRectangle (bounds, kCornerSize);

    g.setColour (vx::theme::accent.withAlpha (0.5f));
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, std::max (0.0f, bounds.getWidth() - 1.0f),
                            std::max (0.0f, bounds.getHeight() - 1.0f), kCornerSize, 1.5f);
}

void PresetBrowserView::resized()
{
    auto inner = getLocalBounds().reduced (kPadding);
    inner.setSize (std::max (0, inner.getWidth()), std::max (0, inner.getHeight()));

    auto header = inner.removeFromTop (kHeaderHeight);
    titleLabel.setBounds (header.removeFromLeft (kTitleWidth));
    closeButton.setBounds (header.removeFromRight (kCloseWidth));

    inner.removeFromTop (kGap);
    auto filterRow = inner.removeFromTop (kFilterRowHeight);
    const auto innerWidth = inner.getWidth();
    searchBox.setBounds (filterRow.removeFromLeft (std::min (innerWidth, innerWidth / 2 - 4)));
    filterRow.removeFromLeft (kSearchGap);
    favoritesToggle.setBounds (filterRow.removeFromRight (kFavouritesWidth));
    categoryBox.setBounds (filterRow.getX(), filterRow.getY() + 1, std::max (0, filterRow.getWidth()),
                           std::max (0, filterRow.getHeight() - 2));

    inner.removeFromTop (kGap);
    list.setBounds (inner);
}

int PresetBrowserView::getNumRows() { return filtered.size(); }

void PresetBrowserView::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, filtered.size()))
        return;

    const auto& name = filtered.getReference (row);
    const auto& presets = processor.presetManager;
    const auto* neutrals = DrovakLookAndFeel::neutralsFor (*this);

    if (rowIsSelected)
    {
        g.setColour (vx::theme::accent.withAlpha (0.18f));
        g.fillRect (0, 0, width, height);
    }

    g.setColour (presets.isFavorite (name) ? vx::theme::accent : neutrals[kSecondaryText].withAlpha (0.4f));
    drawStar (g, juce::Rectangle<int> (4, 0, 20, height).toFloat());

    g.setColour (neutrals[kMainText]);
    g.setFont (13.0f);
    g.drawText (name, juce::Rectangle<int> (30, 0, std::max (0, width - 180), height), juce::Justification::centredLeft,
                true);

    g.setColour (neutrals[kSecondaryText]);
    g.setFont (11.0f);
    g.drawText (categoryOf (name), juce::Rectangle<int> (width - 150, 0, 142, height),
                juce::Justification::centredRight, true);
}

void PresetBrowserView::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // Any button: a right-click or Ctrl-click does what a plain click does.
    if (! juce::isPositiveAndBelow (row, filtered.size()))
        return;

    const auto name = filtered[row];

    if (event.x <= kStarColumnRight)
    {
        auto& presets = processor.presetManager;
        presets.setFavorite (name, ! presets.isFavorite (name));
        list.repaint();
        if (onFavouriteChanged)
            onFavouriteChanged (name);
        return;
    }

    loadPresetWithUndo (name);
}

void PresetBrowserView::loadPresetWithUndo (const juce::String& name)
{
    // A click on a preset whose file vanished or no longer parses leaves the undo and redo histories alone.
    const auto loaded = processor.loadPresetWithUndo (name);

    if (! loaded)
    {
        refresh();
        return;
    }

    if (onPresetLoaded)
        onPresetLoaded (name);
}

juce::String PresetBrowserView::categoryOf (const juce::String& name)
{
    // The user file that loading the preset would read; it hides the factory preset of that name.
    // Both figures are 0 when there is no such file.
    const auto file = PresetManager::userPresetFileIn (presetFolder, name);
    const auto modified = file.getLastModificationTime().toMilliseconds();
    const auto size = file.getSize();

    if (const auto found = categories.find (name);
        found != categories.end() && found->second.modified == modified && found->second.size == size)
        return found->second.category;

    // The whole preset is read, so that one whose body is broken has no category, as it has no sound.
    auto category = processor.presetManager.getPresetCategory (name);
    categories[name] = { modified, size, category };
    return category;
}
