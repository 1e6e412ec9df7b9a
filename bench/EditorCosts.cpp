// What the plug-in window costs the message thread. Run it with a display, e.g.
//
//   xvfb-run -a build/bench/kelpwick_bench_EditorCosts
//
// It prints: the time to construct the editor and show it in a window of its own (first paint
// included); the time of one full repaint in the software renderer at 1237 x 670 and 1778 x 963
// (the median of many); and the message thread's CPU time over 10 s with the window open, (a) while
// nothing plays, once with silence and once with a signal coming in, and (b) while a held Gesture
// plays, so that the capture view, the pads and the labels
// animate. Audio runs on a thread of its own at the real-time pace of 48 kHz in 256-sample blocks.
// The processor keeps message-thread timers of its own; their share, measured first without a window,
// is printed too, so that the window's own share is the difference.
// Last, the longest the window's 20 Hz tick waits beyond its own 50 ms while pads play one after the
// other and now and then two at once, every module on, at a slow tempo, the capture view scrolling,
// at 48 and at 192 kHz: the fastest of several runs and the plain worst.
// Targets: construction under 150 ms, a repaint at 1237 x 670 under 12 ms, under 2 % of one core idle
// and under 10 % while playing, a tick never more than 50 ms late.

#include "editor/PluginEditor.h"
#include "engine/GestureVoice.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own step of its message loop: wait for the next event and dispatch it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Without a window manager Xlib's default error handler would end the program on the framework's
// harmless requests for window-manager properties; a host or the standalone application installs one.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    juce::Desktop::getMousePosition();
    if (auto* lib = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (lib, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

/** Feeds the processor noise at the real-time pace of its sample rate until stopped. */
struct AudioThread
{
    explicit AudioThread (KelpwickProcessor& p, int rate = 48000) : processor (p), sampleRate (rate)
    {
        processor.prepareToPlay (sampleRate, kBlock);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        if (! thread.joinable())
            return;
        running = false;
        thread.join();
        processor.releaseResources();
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        juce::Random random (3);
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::microseconds ((long long) kBlock * 1000000 / sampleRate);
        while (running)
        {
            const auto level = silent ? 0.0f : 0.5f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * level);
            processor.processBlock (buffer, midi);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    static constexpr int kBlock = 256;
    KelpwickProcessor& processor;
    const int sampleRate;
    std::atomic<bool> running { true };
    std::atomic<bool> silent { false };
    std::thread thread;
};

double medianRepaintMs (KelpwickEditor& editor, int width, int height)
{
    editor.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    std::vector<double> times;
    for (int run = 0; run < 40; ++run)
    {
        juce::Graphics g (image);
        const auto start = nowMs();
        editor.paintEntireComponent (g, true);
        times.push_back (nowMs() - start);
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

// The framework's runDispatchLoopUntil polls, sleeping a millisecond between looks at the queue, and
// that waking alone costs this virtual machine more than the window does. Hosts and the standalone
// application block until the next event, as this loop does.
double messageThreadShare (int seconds)
{
    struct Heartbeat : juce::Timer
    {
        void timerCallback() override {}
    } heartbeat; // keeps the blocking wait from outlasting the measurement
    heartbeat.startTimer (250);

    const auto cpuStart = threadCpuSeconds();
    const auto wallStart = nowMs();
    while (nowMs() - wallStart < seconds * 1000.0)
        juce::dispatchNextMessageOnSystemQueue (false);

    const auto wall = (nowMs() - wallStart) * 0.001;
    return 100.0 * (threadCpuSeconds() - cpuStart) / wall;
}

/** The window with a clock on its tick. */
struct TickTimedEditor : KelpwickEditor
{
    using KelpwickEditor::KelpwickEditor;

    void timerCallback() override
    {
        const auto now = nowMs();
        if (lastTick > 0.0)
            longestGap = std::max (longestGap, now - lastTick);
        lastTick = now;
        KelpwickEditor::timerCallback();
    }

    double lastTick = 0.0, longestGap = 0.0;
};

/** Plays the pads as a hand does: a held pad every 300 ms, every fourth time two at once. */
struct PadPlayer : juce::Timer
{
    explicit PadPlayer (KelpwickProcessor& p) : processor (p) { startTimer (300); }
    ~PadPlayer() override { releaseAll(); }

    void timerCallback() override
    {
        releaseAll();
        const int count = ++presses % 4 == 0 ? 2 : 1;
        for (int i = 0; i < count; ++i)
        {
            const int slot = (presses * 5 + i * 7) % 16;
            processor.engine.postUiEvent (slot, true);
            processor.bank.selectSlot (slot);
            held.push_back (slot);
        }
    }

    void releaseAll()
    {
        for (const int slot : held)
            processor.engine.postUiEvent (slot, false);
        held.clear();
    }

    KelpwickProcessor& processor;
    std::vector<int> held;
    int presses = 0;
};

struct TickLateness
{
    double fastestRun = 0.0, worst = 0.0;
};

/** The longest wait of the window's tick beyond its own period, run by run, while pads play. */
TickLateness tickLatenessWhilePlaying (int sampleRate, int runs, int secondsPerRun)
{
    KelpwickProcessor processor;
    for (auto& gesture : processor.bank.snapshots)
        for (const auto field : GestureVoice::kOnSwitchFields)
            gesture[(size_t) field].store (1.0f);
    const auto set = [&processor] (const char* id, float plain)
    {
        if (auto* parameter = processor.apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    set ("global.gestureLength", 7.0f); // Hold
    set ("global.quantize", 0.0f);
    set ("clock.bpm", 40.0f);

    AudioThread audio (processor, sampleRate);
    TickTimedEditor editor (processor);
    editor.addToDesktop (0);
    editor.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

    constexpr double period = 50.0;
    TickLateness result { 1.0e9, 0.0 };
    PadPlayer pads (processor);
    for (int run = 0; run < runs; ++run)
    {
        editor.lastTick = 0.0;
        editor.longestGap = 0.0;
        const auto start = nowMs();
        while (nowMs() - start < secondsPerRun * 1000.0)
            juce::dispatchNextMessageOnSystemQueue (false);

        const auto late = std::max (0.0, editor.longestGap - period);
        result.fastestRun = std::min (result.fastestRun, late);
        result.worst = std::max (result.worst, late);
    }
    return result;
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    ignoreXErrors();

    KelpwickProcessor processor;
    AudioThread audio (processor);

    constexpr int seconds = 10;
    const double withoutWindow = messageThreadShare (seconds);
    std::printf ("message thread without a window (the processor's own timers): %.2f %% of one core\n", withoutWindow);

    // Construction and showing, with the first paint; the first window of the process also loads the
    // sprites and fonts, so the figure is taken from a second window after the first has gone.
    double constructMs = 0.0;
    for (int round = 0; round < 2; ++round)
    {
        const auto start = nowMs();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        editor->addToDesktop (0);
        editor->setVisible (true);
        if (auto* peer = editor->getPeer())
            peer->performAnyPendingRepaintsNow();
        constructMs = nowMs() - start;
        if (round == 0)
            std::printf ("first window of the process (sprites and fonts loaded): %.1f ms\n", constructMs);
    }
    std::printf ("construct and show the editor: %.1f ms (target < 150)\n", constructMs);

    std::unique_ptr<KelpwickEditor> editor (dynamic_cast<KelpwickEditor*> (processor.createEditor()));
    editor->addToDesktop (0);
    editor->setVisible (true);
    std::printf ("full repaint at 1237 x 670: %.2f ms (target < 12)\n", medianRepaintMs (*editor, 1237, 670));
    std::printf ("full repaint at 1778 x 963: %.2f ms\n", medianRepaintMs (*editor, 1778, 963));
    editor->setSize (1237, 670);

    // Idle twice: with silence coming in the capture view has nothing new to draw; with a signal coming
    // in it scrolls 30 times a second.
    audio.silent = true;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (3000); // the last of the signal scrolls out
    const double idleSilent = messageThreadShare (seconds);
    std::printf ("message thread, window open, nothing playing, silence coming in: %.2f %% of one core, "
                 "the window's share %.2f %% (target < 2)\n",
                 idleSilent, idleSilent - withoutWindow);
    audio.silent = false;
    const double idle = messageThreadShare (seconds);
    std::printf ("message thread, window open, nothing playing, a signal coming in: %.2f %% of one core, "
                 "the window's share %.2f %% (target < 2)\n",
                 idle, idle - withoutWindow);

    // A held trigger plays the selected Gesture (length Hold) for as long as it is held.
    if (auto* length = processor.apvts.getParameter ("global.gestureLength"))
        length->setValueNotifyingHost (1.0f);
    if (auto* trigger = processor.apvts.getParameter ("stutter.trigger"))
        trigger->setValueNotifyingHost (1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const bool sounding = processor.engine.anyVoiceActive.load();
    const double playing = messageThreadShare (seconds);
    std::printf ("message thread, window open, a Gesture playing%s: %.2f %% of one core, the window's share %.2f %% "
                 "(target < 10)\n",
                 sounding ? "" : " (NO VOICE SOUNDED)", playing, playing - withoutWindow);
    if (auto* trigger = processor.apvts.getParameter ("stutter.trigger"))
        trigger->setValueNotifyingHost (0.0f);

    editor.reset();
    audio.stop();

    for (const int rate : { 48000, 192000 })
    {
        const auto late = tickLatenessWhilePlaying (rate, 4, 5);
        std::printf ("window tick while pads play at %d Hz: at most %.1f ms late in the best run, %.1f ms in the worst "
                     "(target < 50)\n",
                     rate, late.fastestRun, late.worst);
    }
    return 0;
}
