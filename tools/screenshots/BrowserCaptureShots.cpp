// The preset browser and the capture view as the window shows them, light and dark, at their layout
// sizes: the browser with factory and user presets, marked favourites, a search and the favourites
// filter; the capture view with nothing captured, silence, a short history, a square wave, a sine and
// a drum loop, dimmed and with a Gesture sounding.
#include "Shots.h"

#include "editor/BufferVisualizer.h"
#include "editor/PluginEditor.h"
#include "editor/PresetBrowserView.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/Keld3dLookAndFeel.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
// Presets, favourites and mappings go to a folder of this run's own, never the user's.
class TemporaryHome
{
public:
    // Saves HOME, XDG_DATA_HOME and XDG_CONFIG_HOME before pointing them into the temporary
    // folder, so the destructor can put back exactly what was there.
    TemporaryHome()
    {
        folder.createDirectory();

        for (const auto* name : { "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME" })
        {
            const auto* value = std::getenv (name);
            // wasSet tells an unset variable apart from one set to an empty string, so the
            // destructor can unset the first instead of setting it empty.
            saved.push_back ({ name, value != nullptr, value != nullptr ? value : "" });
        }

        // The overwrite flag 1 replaces any current value. The two XDG children of the folder are
        // named here but not created.
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", folder.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", folder.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        // A variable that was set gets its old value back. One that was unset is removed again
        // rather than left pointing at the folder deleted below.
        for (const auto& variable : saved)
        {
            if (variable.wasSet)
                setenv (variable.name, variable.value.toRawUTF8(), 1);
            else
                unsetenv (variable.name);
        }

        // Removes the folder and everything the render saved into it, such as presets and
        // favourites.
        folder.deleteRecursively();
    }

private:
    struct Saved
    {
        const char* name;
        bool wasSet;
        juce::String value;
    };

    // createTempFile gives a name not yet used in the temp directory. The constructor then makes a
    // directory of it.
    juce::File folder = juce::File::createTempFile ("kelpwick-shots-home");
    std::vector<Saved> saved;
};

// The editor's look in the chosen mode, the process-wide default while a render runs.
struct EditorLook
{
    // Makes the look the process default before setting the mode. Passing nullptr to
    // setSkinColours leaves the factory colours in place.
    explicit EditorLook (bool dark) : look (vx::theme::kKelpwickTheme)
    {
        look.becomeDefaultLook();
        look.setDarkMode (dark);
        look.setSkinColours (nullptr);
    }

    // Drops the default when the render's scope ends, so the next shot does not inherit this look.
    ~EditorLook() { look.stopBeingDefaultLook(); }

    Keld3dLookAndFeel look;
};

// The chassis around a view, so its corners and outline can be judged against what it sits on.
class Backdrop : public juce::Component
{
public:
    // Puts the content at margin from the top-left and sizes itself to leave the same margin on
    // the right and bottom. A 1056 x 576 browser with margin 24 gives a 1104 x 624 backdrop. The
    // content is not owned, so the caller must remove it again.
    Backdrop (juce::Colour colourToUse, juce::Component& content, int margin) : colour (colourToUse)
    {
        addAndMakeVisible (content);
        content.setTopLeftPosition (margin, margin);
        setSize (content.getRight() + margin, content.getBottom() + margin);
    }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }

private:
    juce::Colour colour;
};

//==============================================================================
enum class BrowserScene
{
    everything,
    search,
    favourites,
    ambientFavourites
};

juce::Image browserShot (bool dark, BrowserScene scene, float scale = 1.0f)
{
    // Locals are destroyed in reverse order, so the processor and the look go before the home.
    // HOME still points at the temporary folder while the processor is torn down.
    TemporaryHome home;
    EditorLook editorLook (dark);
    KelpwickProcessor processor;
    auto& presets = processor.presetManager;

    struct UserPreset
    {
        const char* name;
        const char* category;
        bool favourite;
    };

    for (const auto& preset :
         { UserPreset { "Kick Chop 2", "Drum Fills", true }, UserPreset { "Night Bus", "Ambient", true },
           UserPreset { "My Riser", "Build Ups", false }, UserPreset { "Glass Bloom", "", false },
           UserPreset { "A very long preset name that does not fit into its column at all", "Live Performance",
                        false } })
    {
        // Saves each preset first and then sets its favourite flag by the same name. Two of the
        // five presets end up marked.
        presets.savePreset (preset.name, preset.category);
        presets.setFavorite (preset.name, preset.favourite);
    }

    // Marks three factory names as favourites too, so the favourites scenes list factory and user
    // presets side by side.
    for (const auto* factory : { "Half Light", "Gravel Pit", "Drovak Destructor" })
        presets.setFavorite (factory, true);

    PresetBrowserView browser (processor);
    browser.setSize (1056, 576);

    switch (scene)
    {
        case BrowserScene::everything:
            break;
        case BrowserScene::search:
            // Sets the search text with notification off, spaces included. Nothing filters until
            // refresh() below.
            browser.searchBox.setText ("  bloom ", false);
            break;
        case BrowserScene::favourites:
            browser.favoritesToggle.setToggleState (true, juce::dontSendNotification);
            break;
        case BrowserScene::ambientFavourites:
            browser.favoritesToggle.setToggleState (true, juce::dontSendNotification);
            // Selects the category silently, like the toggle and the search text. refresh() reads
            // all three at once.
            browser.categoryBox.setSelectedId (2 + 6, juce::dontSendNotification); // "Ambient"
            break;
    }

    browser.refresh();
    // Selects the third row, or the last row when the filter leaves fewer: with two rows, jmin (2,
    // 1) picks row 1.
    browser.list.selectRow (juce::jmin (2, browser.getNumRows() - 1));

    Backdrop backdrop (dark ? vx::theme::chassisDark : vx::theme::chassisLight, browser, 24);
    auto image = vx::shots::snapshot (backdrop, scale);
    // Detaches the browser before the locals are destroyed, because the backdrop only points at it
    // and does not own it.
    backdrop.removeChildComponent (&browser);
    return image;
}

/** The whole window with the browser just opened from its BROWSE button, with or without a search typed:
    the search field holds the keyboard (its outline and caret). Only a window on screen takes the focus,
    so this needs a display. */
juce::Image browserOpenedInWindow (bool dark, const juce::String& typed)
{
    // Without a primary display the window could not take focus, so the shot is an empty image.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return {};

    TemporaryHome home;
    KelpwickProcessor processor;
    // Dark mode goes onto the processor's state before the editor is built, instead of through an
    // EditorLook.
    processor.apvts.state.setProperty ("uiDarkMode", dark, nullptr);
    const auto pump = [] (int milliseconds)
    { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); };

    juce::Image image;
    {
        // Scoped so the editor is destroyed after the snapshot but before the processor and the
        // home.
        KelpwickEditor editor (processor);
        editor.setTopLeftPosition (0, 0);
        editor.addToDesktop (0);
        editor.setVisible (true);
        // The server maps the window in its own time, and gives no focus to a window it has not mapped.
        for (int i = 0; i < 100 && ! (editor.isShowing() && editor.getPeer() != nullptr); ++i)
            pump (20);
        // Waits up to 100 x 20 ms, 2 s in all, for the window to show with a peer, then a further
        // 200 ms.
        pump (200);

        editor.browseButton.triggerClick();
        auto& search = editor.presetBrowser.searchBox;
        // Waits up to another 2 s for the search field to gain focus. The shot is taken whether or
        // not focus ever arrives.
        for (int i = 0; i < 100 && ! search.hasKeyboardFocus (false); ++i)
            pump (20);

        // An empty string inserts nothing, leaving the field empty with only its focus outline and
        // caret.
        search.insertTextAtCaret (typed);
        pump (100);
        image = vx::shots::snapshot (editor);
        // Takes the window off the desktop while the editor still exists.
        editor.removeFromDesktop();
    }
    return image;
}

//==============================================================================
constexpr double kRate = 48000.0;

using Signal = std::function<float (uint64_t)>;

float drumLoop (uint64_t index)
{
    // 120 BPM: kicks on the beats, a snare on two and four, hats on the eighths.
    const auto beat = (double) index / (kRate * 0.5);
    const auto inBeat = (beat - std::floor (beat)) * 0.5;
    const auto inEighth = std::fmod (inBeat, 0.25);
    const auto beatNumber = (int) std::floor (beat) % 4;
    // Seeds the noise from the sample index, so every scene that uses this loop gets identical
    // hats and snares at the same index.
    juce::Random noise ((juce::int64) index * 7919);

    // The kick starts at three times 55 Hz, falls towards 55 Hz at rate 40, and its level decays
    // by exp(-9t).
    const auto kick =
        std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * inBeat * (1.0 + 2.0 * std::exp (-inBeat * 40.0)))
        * std::exp (-inBeat * 9.0);
    // Odd beat numbers, 1 and 3, are the second and fourth beats.
    const auto snare = (beatNumber % 2 == 1) ? (noise.nextFloat() * 2.0 - 1.0) * 0.7 * std::exp (-inBeat * 18.0) : 0.0;
    const auto hat = (noise.nextFloat() * 2.0 - 1.0) * 0.2 * std::exp (-inEighth * 120.0);
    return (float) (0.85 * kick + snare + hat);
}

// Shows one state of the capture view. signal is never called when samples is 0, and progress is
// published on voice 1.
struct CaptureScene
{
    const char* caption;
    uint64_t samples; // captured since the ring was prepared (0: never written)
    Signal signal;
    bool sounding;
    float progress;
};

const std::vector<CaptureScene>& captureScenes()
{
    // Built once and reused by every sheet. The square wave flips every 2400 samples, 10 Hz at 48
    // kHz. The sine's period of 9600 samples is 5 Hz.
    static const std::vector<CaptureScene> scenes {
        { "nothing captured yet", 0, {}, false, 0.0f },
        { "silence", (uint64_t) (kRate * 5), [] (uint64_t) { return 0.0f; }, false, 0.0f },
        { "short history (0.6 s)", (uint64_t) (kRate * 0.6), drumLoop, false, 0.0f },
        { "square wave, full scale, sounding", (uint64_t) (kRate * 5),
          [] (uint64_t i) { return (i / 2400) % 2 == 0 ? 1.0f : -1.0f; }, true, 0.3f },
        { "sine 0.6, dimmed", (uint64_t) (kRate * 5),
          [] (uint64_t i)
          { return 0.6f * (float) std::sin ((double) i * 2.0 * juce::MathConstants<double>::pi / 9600.0); },
          false, 0.0f },
        { "drum loop, dimmed", (uint64_t) (kRate * 8), drumLoop, false, 0.0f },
        { "drum loop, Gesture sounding", (uint64_t) (kRate * 8), drumLoop, true, 0.62f },
    };
    return scenes;
}

void capture (KelpwickProcessor& processor, const CaptureScene& scene)
{
    // Prepares the ring again for each scene, so samples count from this scene alone. Its length
    // is kCaptureSeconds times 48000 frames on one channel.
    processor.captureBuffer.prepare (1, (int) (KelpwickProcessor::kCaptureSeconds * kRate));
    std::vector<float> block (512);

    for (uint64_t done = 0; done < scene.samples;)
    {
        // Writes 512-sample blocks with a shorter last one. The 0.6 s scene is 28800 samples,
        // which is 56 full blocks and then 128.
        const auto n = (int) juce::jmin<uint64_t> (block.size(), scene.samples - done);

        for (int i = 0; i < n; ++i)
            block[(size_t) i] = scene.signal (done + (uint64_t) i);

        const float* channels[] = { block.data() };
        processor.captureBuffer.write (channels, 1, n);
        done += (uint64_t) n;
    }

    // Publishes voice 1 as the current voice with the scene's progress, and sets sounding as the
    // engine's active flag.
    processor.engine.anyVoiceActive.store (scene.sounding);
    processor.engine.currentVoice.store (1);
    processor.engine.voices[1].publishedProgress.store (scene.progress);
}

// Every scene at the full view's size (360 x 192) and the compact strip's (498 x 90), on the bay
// colour, with captions.
juce::Image captureSheet (bool dark, float scale)
{
    EditorLook editorLook (dark);
    KelpwickProcessor processor;
    const auto& scenes = captureScenes();

    // Lays out two columns, full view and compact strip. The width is 16+360+16+498+16 = 906, each
    // row is 18+192+16 = 226 tall, and seven scenes give a height of 16 + 7 x 226 = 1598.
    constexpr int margin = 16, caption = 18, fullW = 360, fullH = 192, liteW = 498, liteH = 90;
    const auto cellH = caption + fullH + margin;
    const auto width = margin + fullW + margin + liteW + margin;
    const auto height = margin + (int) scenes.size() * cellH;

    juce::Image sheet (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (sheet);
    // The image is allocated at the scaled size, while everything is laid out in unscaled units
    // through the transform.
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (dark ? vx::theme::bayDark : vx::theme::bayLight);

    for (size_t i = 0; i < scenes.size(); ++i)
    {
        const auto& scene = scenes[i];
        // Loads each scene into the one shared processor before drawing both views of that row.
        capture (processor, scene);
        const auto y = margin + (int) i * cellH;

        // Captions use bayTextDark in both modes.
        g.setColour (vx::theme::bayTextDark);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.drawText (scene.caption, margin, y, width - 2 * margin, caption - 4, juce::Justification::centredLeft);

        for (const auto& [x, w, h] :
             { std::tuple { margin, fullW, fullH }, std::tuple { margin + fullW + margin, liteW, liteH } })
        {
            // Builds a fresh view for each cell, so it reads only the state just captured.
            BufferVisualizer view (processor);
            view.setDarkMode (dark);
            view.setSize (w, h);
            // Restores the origin and clip after each view, so the second view is placed from the
            // sheet's origin.
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (x, y + caption);
            g.reduceClipRegion (0, 0, w, h);
            // Paints the view straight into the sheet's graphics, with no window or peer.
            view.paintEntireComponent (g, false);
        }
    }

    return sheet;
}
} // namespace

KELPWICK_SHOT (browser_all_light) { return browserShot (false, BrowserScene::everything); }
KELPWICK_SHOT (browser_all_dark) { return browserShot (true, BrowserScene::everything); }
KELPWICK_SHOT (browser_search_light) { return browserShot (false, BrowserScene::search); }
KELPWICK_SHOT (browser_search_dark) { return browserShot (true, BrowserScene::search); }
KELPWICK_SHOT (browser_favourites_light) { return browserShot (false, BrowserScene::favourites); }
KELPWICK_SHOT (browser_favourites_dark) { return browserShot (true, BrowserScene::favourites); }
KELPWICK_SHOT (browser_ambient_favourites_dark) { return browserShot (true, BrowserScene::ambientFavourites); }
KELPWICK_SHOT (browser_opened_in_window_light) { return browserOpenedInWindow (false, {}); }
KELPWICK_SHOT (browser_opened_in_window_dark) { return browserOpenedInWindow (true, {}); }
KELPWICK_SHOT (browser_opened_in_window_typed_dark) { return browserOpenedInWindow (true, "li"); }
KELPWICK_SHOT (browser_all_dark_largest_window)
{
    // Renders about 1.27 times the normal size.
    return browserShot (true, BrowserScene::everything, 1778.0f / 1396.0f);
}
KELPWICK_SHOT (capture_light) { return captureSheet (false, 1.0f); }
KELPWICK_SHOT (capture_dark) { return captureSheet (true, 1.0f); }
// Renders at the same ratio of about 1.27 as the largest browser shot.
KELPWICK_SHOT (capture_dark_largest_window) { return captureSheet (true, 1778.0f / 1396.0f); }
