// Costs of the capture view's paint and of the preset browser's list.
//
// The capture view: one paint at the largest window (1778 x 963, the view's 360 x 192 design units
// scaled by 1778 / 1396) with 12 s of a drum loop in the ring, dimmed and with a Gesture sounding, on
// the software renderer; and the heap allocations a paint makes.
// The preset browser, with 1,000 generated preset files beside the factory ones: a search keystroke,
// a category filter, the favourites filter, and a paint of the rows the list shows.

#include "bench/AudioThreadHooks.h"
#include "editor/BufferVisualizer.h"
#include "editor/PresetBrowserView.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/Keld3dLookAndFeel.h"
#include "tests/support/ThrowawayHome.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>


namespace
{
using Clock = std::chrono::steady_clock;

/** Milliseconds per call: the fastest of several runs of `repeats` calls each. */
template <typename Function>
double millisecondsPerCall (int repeats, Function&& function)
{
    // Starts far above any real timing, so the first run always replaces it.
    auto best = 1.0e9;

    // Keeping the fastest of five runs drops runs slowed by other work on the machine.
    for (int run = 0; run < 5; ++run)
    {
        const auto start = Clock::now();

        for (int i = 0; i < repeats; ++i)
            function();

        // Time per call is the run's length divided by repeats: 20 calls in 30 ms give 1.5 ms.
        best = std::min (best, std::chrono::duration<double, std::milli> (Clock::now() - start).count() / repeats);
    }

    return best;
}

// The beat counter advances every rate * 0.5 samples, which is 24000 at 48 kHz. inBeat is half the
// beat fraction, in [0, 0.5). At index 36000, beat is 1.5 and inBeat is 0.25, so fmod gives 0 and
// the hat is at full level.
float drumLoop (uint64_t index, double rate)
{
    const auto beat = (double) index / (rate * 0.5);
    const auto inBeat = (beat - std::floor (beat)) * 0.5;
    // Seeding from the index gives the same sample for the same index, in any order of calls.
    juce::Random noise ((juce::int64) index * 7919);
    const auto kick = std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * inBeat) * std::exp (-inBeat * 9.0);
    const auto hat = (noise.nextFloat() * 2.0 - 1.0) * 0.2 * std::exp (-std::fmod (inBeat, 0.25) * 120.0);
    return (float) (0.85 * kick + hat);
}

void benchCaptureView()
{
    constexpr double rate = 48000.0;
    KelpwickProcessor processor;
    processor.captureBuffer.prepare (2, (int) (KelpwickProcessor::kCaptureSeconds * rate));

    std::vector<float> block (512);

    // 12 s at 48 kHz is 576000 samples, exactly 1125 blocks of 512.
    for (uint64_t done = 0; done < (uint64_t) (rate * 12.0); done += block.size())
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = drumLoop (done + i, rate);

        const float* channels[] = { block.data() };
        processor.captureBuffer.write (channels, 1, (int) block.size());
    }

    // About 1.2736, so the image is 459 x 245 px: 360 and 192 scaled, then rounded.
    constexpr float scale = 1778.0f / 1396.0f;
    // The view keeps its 360 x 192 design size. The graphics transform does the scaling, so paint
    // works in design units.
    BufferVisualizer view (processor);
    view.setSize (360, 192);
    juce::Image image (juce::Image::ARGB, juce::roundToInt (360 * scale), juce::roundToInt (192 * scale), true,
                       juce::SoftwareImageType());

    juce::Graphics g (image);
    const auto paint = [&]
    {
        // Restores the transform after each paint. Without this, addTransform would compound on
        // the shared context, giving scale squared on the second paint.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paint (g);
    };

    // What the display well alone costs in allocations, to tell the waveform's share.
    KelpwickProcessor idle;
    BufferVisualizer well (idle);
    well.setSize (360, 192);
    // The counter is reset here, and the hook counts only while this thread's flag is set.
    countedAllocations.store (0);
    countingThisThread = true;
    {
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale (scale));
        well.paint (g);
    }
    // Cleared before printf so the printing's own allocations are not counted.
    countingThisThread = false;
    std::printf ("capture view paint with nothing captured: %ld allocations\n", countedAllocations.load());

    // false paints the dimmed, light state and true paints the sounding, dark one.
    for (const auto sounding : { false, true })
    {
        view.setDarkMode (sounding);
        // The engine's flags are written directly with no audio processed, so the view paints a
        // sounding Gesture at 40 % progress.
        processor.engine.anyVoiceActive.store (sounding);
        processor.engine.voices[0].publishedProgress.store (0.4f);
        const auto ms = millisecondsPerCall (200, paint);

        // Allocations are counted over one extra paint, separate from the timed runs.
        countedAllocations.store (0);
        countingThisThread = true;
        paint();
        countingThisThread = false;

        std::printf ("capture view paint, %s, %d x %d px: %.3f ms, %ld allocations\n",
                     sounding ? "Gesture sounding, dark" : "dimmed, light", image.getWidth(), image.getHeight(), ms,
                     countedAllocations.load());
    }
}

void benchPresetBrowser()
{
    KelpwickProcessor processor;
    auto& presets = processor.presetManager;
    const auto folder = presets.getPresetDirectory();

    // 1,000 user presets: the state a save writes, under varied names and categories.
    processor.presetManager.savePreset ("Template", "Ambient");
    // The saved state becomes the template text. The file is then deleted so that it is not listed
    // among the presets.
    const auto text = folder.getChildFile ("Template.vexline").loadFileAsString();
    folder.getChildFile ("Template.vexline").deleteFile();
    juce::Random random (7);
    const char* words[] = { "Dust", "Glass", "Night", "Tape", "Bloom", "Riser", "Chop", "Drift", "Static", "Velvet" };

    // 100 word pairs repeat, but the trailing index keeps all 1,000 names distinct.
    for (int i = 0; i < 1000; ++i)
    {
        // Seed 7 gives the same categories and names on every run.
        const auto category =
            PresetManager::kCategories[(size_t) random.nextInt ((int) PresetManager::kCategories.size())];
        const auto name =
            juce::String (words[random.nextInt (10)]) + " " + words[random.nextInt (10)] + " " + juce::String (i);
        // Only the category attribute is rewritten. If the saved text lacks that exact string,
        // every file keeps the template's category.
        folder.getChildFile (name + ".vexline")
            .replaceWithText (
                text.replace ("presetCategory=\"Ambient\"", juce::String ("presetCategory=\"") + category + "\""));

        // Indices 0, 10 and so on to 990 give 100 favourites.
        if (i % 10 == 0)
            presets.setFavorite (name, true);
    }

    PresetBrowserView browser (processor);
    browser.setSize (1056, 576);
    browser.refresh();
    std::printf ("preset browser: %d presets listed\n", browser.getNumRows());

    // Times refresh alone with whatever filters the controls hold. The printed row count is the
    // one left by the last refresh.
    const auto timeRefresh = [&] (const char* what, int repeats)
    {
        const auto ms = millisecondsPerCall (repeats, [&] { browser.refresh(); });
        std::printf ("preset browser refresh, %s: %.2f ms (%d rows)\n", what, ms, browser.getNumRows());
    };

    // false sends no change message, so nothing refreshes until the timing calls refresh.
    browser.searchBox.setText ("gl", false);
    timeRefresh ("search keystroke", 20);

    browser.searchBox.setText ("", false);
    timeRefresh ("no filter", 20);

    browser.favoritesToggle.setToggleState (true, juce::dontSendNotification);
    timeRefresh ("favourites only", 20);
    // Turned back off so the later timings are not limited to favourites.
    browser.favoritesToggle.setToggleState (false, juce::dontSendNotification);

    {
        // A browser that has read no category yet.
        PresetBrowserView fresh (processor);
        fresh.setSize (1056, 576);
        // Timed once, not as the fastest of several runs, since only the first refresh finds no
        // category read yet.
        fresh.categoryBox.setSelectedId (2 + 6, juce::dontSendNotification);
        const auto start = Clock::now();
        fresh.refresh();
        std::printf ("preset browser first refresh with category Ambient: %.2f ms (%d rows)\n",
                     std::chrono::duration<double, std::milli> (Clock::now() - start).count(), fresh.getNumRows());
    }

    browser.categoryBox.setSelectedId (2 + 6, juce::dontSendNotification);
    timeRefresh ("category Ambient", 5);
    browser.searchBox.setText ("gl", false);
    timeRefresh ("category Ambient and a search", 5);
    // Id 1 and an empty search undo the filters, and refresh updates the rows before the paint.
    browser.categoryBox.setSelectedId (1, juce::dontSendNotification);
    browser.searchBox.setText ("", false);
    browser.refresh();

    juce::Image image (juce::Image::ARGB, 1056, 576, true, juce::SoftwareImageType());
    const auto ms = millisecondsPerCall (5,
                                         [&]
                                         {
                                             // A new context per call, so no saved state carries
                                             // over between paints.
                                             juce::Graphics g (image);
                                             // true makes the paint ignore the component's alpha
                                             // level.
                                             browser.paintEntireComponent (g, true);
                                         });
    std::printf ("preset browser paint with its visible rows: %.2f ms\n", ms);

    // Deletes every file directly in the preset folder, not only the 1,000 generated ones.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        file.deleteFile();
}
} // namespace

int main()
{
    // Never the user's own preset folder.
    const kelpwick::testing::ThrowawayHome home ("kelpwick-bench-home");

    {
        // Declared after home, so the GUI shuts down while the throwaway home still exists.
        juce::ScopedJuceInitialiser_GUI juce;
        Keld3dLookAndFeel look (vx::theme::kKelpwickTheme);
        // Components built after this call draw with this look. Dropping it as the default before
        // look is destroyed leaves no default pointing at a dead object.
        look.becomeDefaultLook();

        benchCaptureView();
        benchPresetBrowser();

        look.stopBeingDefaultLook();
    }

    return 0;
}
