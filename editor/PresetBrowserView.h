#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

class KelpwickProcessor;

/** The preset browser: a title, a search box, a category filter, a favourites filter, a Close
    button and the list of presets, each row with its favourite star, name and category.

    A click in the star column marks or unmarks the preset; a click further right loads it, with an
    undo snapshot taken only once the preset has been read and found loadable. The editor owns the
    view hidden, shows it, calls refresh() and reacts to the two callbacks. Message thread only. */
class PresetBrowserView
    : public juce::Component
    , public juce::ListBoxModel
{
public:
    explicit PresetBrowserView (KelpwickProcessor& processorToBrowse);
    ~PresetBrowserView() override;

    /** Rebuilds the list from the preset folder and the factory presets through the three filters. */
    void refresh();

    /** Called after a clicked preset was loaded, with its name. */
    std::function<void (const juce::String&)> onPresetLoaded;

    /** Called by the Close button. */
    std::function<void()> onClose;

    /** Called after a click in the star column marked or unmarked a preset, with its name. */
    std::function<void (const juce::String&)> onFavouriteChanged;

    /** Rows of the star column, in the row's own coordinates: a click at this x or left of it marks
        the preset instead of loading it. */
    static constexpr int kStarColumnRight = 27;

    void lookAndFeelChanged() override;
    /** Escape closes the browser as its Close button does, whichever of its controls has the focus. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** A key typed while the focus lies outside the search field: Escape closes, anything else is typed
        into the search field, which takes the focus. Returns whether the key was used. */
    bool typeIntoSearch (const juce::KeyPress& key);
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    /** The preset names shown, in list order. */
    const juce::StringArray& getShownPresets() const noexcept { return filtered; }

    KelpwickProcessor& processor;
    juce::Label titleLabel;
    juce::TextEditor searchBox;
    juce::ComboBox categoryBox;
    juce::ToggleButton favoritesToggle { "Favorites" };
    juce::ListBox list;
    juce::TextButton closeButton { "Close" };

private:
    void loadPresetWithUndo (const juce::String& name);

    /** The preset's category as PresetManager::getPresetCategory gives it, read again only when
        the preset's file changed (in time or size) since it was last read. A category is a full
        parse of a preset of up to a hundred kilobytes: read anew for every row painted and every
        preset filtered, a thousand presets took seconds. */
    juce::String categoryOf (const juce::String& name);

    struct CategoryEntry
    {
        juce::int64 modified = 0, size = 0; // of the user file; both 0 when there is none
        juce::String category;
    };

    juce::StringArray filtered;
    juce::File presetFolder;
    std::map<juce::String, CategoryEntry> categories;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserView)
};
