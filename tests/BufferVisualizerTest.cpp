#include "editor/BufferVisualizer.h"
#include "XTestInput.h"
#include "engine/PluginProcessor.h"
#include "lookandfeel/Theme.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr int kHeight = 100; // centre line at y 50, half-height 48

/** A capture view on a processor whose ring the test fills itself, painted into images. A pixel
    counts as drawn when it differs from the same view painted before anything was captured. */
class BufferVisualizerTest : public ::testing::Test
{
protected:
    void SetUp() override { view.setDarkMode (true); }

    /** Prepares a one-channel ring of the given capacity and writes count samples of the signal
        (a function of the absolute index) into it, in blocks as the audio thread would. */
    void capture (int capacity, uint64_t count, const std::function<float (uint64_t)>& signal)
    {
        processor.captureBuffer.prepare (1, capacity);
        std::vector<float> block (4096);

        for (uint64_t done = 0; done < count;)
        {
            const auto n = (int) std::min<uint64_t> (block.size(), count - done);

            for (int i = 0; i < n; ++i)
                block[(size_t) i] = signal (done + (uint64_t) i);

            const float* channels[] = { block.data() };
            processor.captureBuffer.write (channels, 1, n);
            done += (uint64_t) n;
        }
    }

    juce::Image render (int width)
    {
        view.setSize (width, kHeight);
        juce::Image image (juce::Image::ARGB, width, kHeight, true);
        juce::Graphics g (image);
        view.paint (g);
        return image;
    }

    juce::Image renderBackground (int width)
    {
        KelpwickProcessor silent;
        BufferVisualizer empty (silent);
        empty.setDarkMode (view.isDarkMode());
        empty.setSize (width, kHeight);
        juce::Image image (juce::Image::ARGB, width, kHeight, true);
        juce::Graphics g (image);
        empty.paint (g);
        return image;
    }

    /** The rows drawn in a column, as the first and one past the last drawn row (both 0 when none). */
    static std::pair<int, int> drawnRows (const juce::Image& image, const juce::Image& background, int column)
    {
        int first = -1, last = -1;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            if (image.getPixelAt (column, y) != background.getPixelAt (column, y))
            {
                if (first < 0)
                    first = y;

                last = y;
            }
        }

        return first < 0 ? std::pair<int, int> { 0, 0 } : std::pair<int, int> { first, last + 1 };
    }

    KelpwickProcessor processor;
    BufferVisualizer view { processor };
};

void expectColour (juce::Colour actual, juce::Colour expected, const juce::String& what)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2) << what;
}
} // namespace

TEST_F (BufferVisualizerTest, ColumnHeightsFollowTheSignal)
{
    struct Case
    {
        const char* what;
        std::function<float (uint64_t)> signal;
        int firstRow, endRow; // expected in every column
    };

    // With a 100-pixel height a full-scale column spans 50 - 48 to 50 + 48 + 1; anti-aliased ends
    // land on whole pixels, so the rows drawn are exact.
    const std::vector<Case> cases {
        { "silence: a one-pixel centre line", [] (uint64_t) { return 0.0f; }, 50, 51 },
        { "full-scale square", [] (uint64_t i) { return i % 2 == 0 ? 1.0f : -1.0f; }, 2, 99 },
        { "beyond full scale clamps", [] (uint64_t i) { return i % 2 == 0 ? 3.0f : -7.0f; }, 2, 99 },
        { "half-scale square", [] (uint64_t i) { return i % 2 == 0 ? 0.5f : -0.5f; }, 26, 75 },
        { "only above the centre", [] (uint64_t i) { return i % 2 == 0 ? 0.5f : 0.0f; }, 26, 51 },
        { "not a number is passed over", [] (uint64_t i) { return i % 2 == 0 ? std::nanf ("") : 0.5f; }, 26, 51 },
    };

    const auto background = renderBackground (200);

    for (const auto& c : cases)
    {
        // 12 s of 1 kHz in the ring, 2.4 s (2400 samples) shown over 200 columns of 12 samples.
        capture (12000, 30000, c.signal);
        const auto image = render (200);

        for (int column = 0; column < 200; ++column)
        {
            ASSERT_EQ (drawnRows (image, background, column), std::make_pair (c.firstRow, c.endRow))
                << c.what << ", column " << column;
        }
    }
}

TEST_F (BufferVisualizerTest, AShortHistoryIsSpreadOverTheWholeWidth)
{
    const auto background = renderBackground (100);

    // 400 samples of a 12 s ring: the first half silent, then full scale; 4 samples per column.
    capture (5000, 400, [] (uint64_t i) { return i < 200 ? 0.0f : 1.0f; });
    auto image = render (100);
    EXPECT_EQ (drawnRows (image, background, 49), std::make_pair (50, 51));
    EXPECT_EQ (drawnRows (image, background, 50), std::make_pair (2, 51));
    EXPECT_EQ (drawnRows (image, background, 99), std::make_pair (2, 51));

    // Fewer samples than columns: one sample per column, the rest read as silence.
    capture (5000, 30, [] (uint64_t) { return 1.0f; });
    image = render (100);
    EXPECT_EQ (drawnRows (image, background, 29), std::make_pair (2, 51));
    EXPECT_EQ (drawnRows (image, background, 30), std::make_pair (50, 51));

    // Prepared but nothing written yet: the display well alone.
    capture (5000, 0, [] (uint64_t) { return 1.0f; });
    image = render (100);
    EXPECT_EQ (drawnRows (image, background, 10), std::make_pair (0, 0));
}

TEST_F (BufferVisualizerTest, EachColumnReadsEveryStepOfItsOwnSamples)
{
    // 2.4 s at 48 kHz over 400 columns: 288 samples a column, read every 36th. Every sample the
    // view reads is +1 and every other one of the shown span -1, so the columns rise to the top
    // and never fall below the centre; the older audio before the span is -1 throughout.
    constexpr uint64_t total = 200000, span = 115200;
    constexpr uint64_t start = total - span;

    capture (576000, total, [] (uint64_t i) { return i >= start && (i - start) % 288 % 36 == 0 ? 1.0f : -1.0f; });

    const auto background = renderBackground (400);
    const auto image = render (400);

    for (int column : { 0, 1, 199, 399 })
        EXPECT_EQ (drawnRows (image, background, column), std::make_pair (2, 51)) << "column " << column;
}

TEST_F (BufferVisualizerTest, BrightWithAPlayheadOnlyWhileAGestureSounds)
{
    capture (12000, 30000, [] (uint64_t) { return 0.0f; });
    const auto background = renderBackground (200);
    const auto accent = vx::theme::accent;
    const auto atCentre = [] (const juce::Image& image, int x) { return image.getPixelAt (x, 50); };

    // Dimmed, and no playhead: only the centre line differs from the well.
    processor.engine.anyVoiceActive.store (false);
    processor.engine.voices[1].publishedProgress.store (0.5f);
    processor.engine.currentVoice.store (1);
    auto image = render (200);
    expectColour (atCentre (image, 100), background.getPixelAt (100, 50).interpolatedWith (accent, 0.45f), "dimmed");
    EXPECT_EQ (drawnRows (image, background, 100), std::make_pair (50, 51));

    struct Case
    {
        float progress;
        std::vector<int> playheadColumns;
    };

    processor.engine.anyVoiceActive.store (true);

    for (const auto& c : { Case { 0.5f, { 99, 100 } }, Case { 0.0f, { 0 } }, Case { 1.0f, { 199 } } })
    {
        processor.engine.voices[1].publishedProgress.store (c.progress);
        image = render (200);
        const auto what = "progress " + juce::String (c.progress);

        for (int column : c.playheadColumns)
        {
            const auto expected = background.getPixelAt (column, 20).interpolatedWith (vx::theme::screenText, 0.8f);
            expectColour (image.getPixelAt (column, 20), expected, what + ", column " + juce::String (column));
            EXPECT_EQ (drawnRows (image, background, column), std::make_pair (0, kHeight)) << what;
        }

        // The waveform beside the playhead is in the full accent.
        expectColour (atCentre (image, 50), accent, what);
        EXPECT_EQ (drawnRows (image, background, 150), std::make_pair (50, 51)) << what;
    }

    // The voice the engine names is the one whose progress counts.
    processor.engine.currentVoice.store (0);
    processor.engine.voices[0].publishedProgress.store (0.25f);
    image = render (200);
    EXPECT_EQ (drawnRows (image, background, 49), std::make_pair (0, kHeight));
    EXPECT_EQ (drawnRows (image, background, 99), std::make_pair (50, 51));
}

TEST (BufferVisualizerAfterTheHostStops, AViewOpenedLaterShowsWhatTheRingHolds)
{
    // The host plays a square wave, then stops calling processBlock; only then is a view made.
    KelpwickProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 300; ++block)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (channel, i, (i / 64) % 2 == 0 ? 1.0f : -1.0f);

        processor.processBlock (buffer, midi);
    }

    BufferVisualizer view (processor);
    view.setSize (200, kHeight);
    juce::Image image (juce::Image::ARGB, 200, kHeight, true);
    juce::Graphics g (image);
    view.paint (g);

    KelpwickProcessor idle;
    BufferVisualizer well (idle);
    well.setSize (200, kHeight);
    juce::Image background (juce::Image::ARGB, 200, kHeight, true);
    juce::Graphics gb (background);
    well.paint (gb);

    for (int column : { 0, 100, 199 })
    {
        EXPECT_NE (image.getPixelAt (column, 3), background.getPixelAt (column, 3)) << column;
        EXPECT_NE (image.getPixelAt (column, 97), background.getPixelAt (column, 97)) << column;
    }
}

// Under the thread sanitizer (this suite's name is in its filter): views come and go and paint on
// this thread while the audio thread writes the ring and plays Gestures.
TEST (ThreadCrossing, CaptureViewsPaintWhileBlocksRun)
{
    KelpwickProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> running { true };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi, press;
            press.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
            juce::Random random (3);
            int block = 0;

            while (running.load())
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

                processor.processBlock (buffer, ++block % 200 == 0 ? press : midi);
            }
        });

    juce::Image image (juce::Image::ARGB, 360, 192, true);
    const auto paint = [&image] (BufferVisualizer& view)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        view.paint (g);
    };

    for (int view = 0; view < 10; ++view)
    {
        BufferVisualizer visualizer (processor);
        visualizer.setSize (360, 192);

        for (int frame = 0; frame < 10; ++frame)
        {
            paint (visualizer);
            juce::Thread::sleep (2);
        }
    }

    // A full 2.4 s span in the ring (the audio thread may be slow under a sanitizer).
    for (int wait = 0; wait < 1000 && processor.captureBuffer.totalWritten.load() < 120000; ++wait)
        juce::Thread::sleep (10);

    running.store (false);
    audio.join();

    // Full-scale noise: most columns, read at eight points each, reach high above the centre.
    KelpwickProcessor idle;
    BufferVisualizer well (idle), visualizer (processor);
    well.setSize (360, 192);
    visualizer.setSize (360, 192);
    paint (well);
    const auto background = image.createCopy();
    paint (visualizer);
    auto tallColumns = 0;

    for (int x = 0; x < 360; ++x)
        tallColumns += image.getPixelAt (x, 30) != background.getPixelAt (x, 30) ? 1 : 0;

    EXPECT_GT (tallColumns, 100);
}

namespace
{
struct PaintCountingView : BufferVisualizer
{
    using BufferVisualizer::BufferVisualizer;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        BufferVisualizer::paint (g);
    }

    int paints = 0;
};
} // namespace

TEST (BufferVisualizerOnScreen, RedrawsWhenTheCapturedSignalMovesAndNotWhileItStandsStill)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    KelpwickProcessor processor;
    processor.captureBuffer.prepare (1, 48000);
    std::vector<float> block (4096);
    const auto writeBlock = [&] (float level)
    {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = level * std::sin ((float) i * 0.01f);
        const float* channels[] = { block.data() };
        processor.captureBuffer.write (channels, 1, (int) block.size());
    };
    writeBlock (0.5f);

    PaintCountingView view (processor);
    view.setSize (360, 100);
    view.addToDesktop (0);
    view.setVisible (true);
    ASSERT_TRUE (waitUntil ([&] { return view.paints > 0; }));
    pumpMessages (300);

    const auto settled = view.paints;
    pumpMessages (300);
    EXPECT_EQ (view.paints, settled) << "nothing new was captured";

    writeBlock (0.9f);
    EXPECT_TRUE (waitUntil ([&] { return view.paints > settled; }));
}
