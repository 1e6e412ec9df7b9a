// What the 3-D look costs: painting the whole control gallery (every control in each state) into a
// 1396 x 756 image with the software renderer, making a look (decoding and tinting its sprites) and
// applying skin colours (re-tinting), and the memory one look holds.
//
//   build/bench/kelpwick_bench_LookGallery
//
// Memory is given two ways: the pixels the look's sprites and tints hold (each buffer counted
// once: copies and nine-slice pieces share their source's pixels), and how much the process grows
// (resident set) when the first look is made, fonts and the framework's image cache included.

#include "ControlGallery.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>

namespace
{
// Each measure() keeps running until at least this many wall-clock seconds have passed and at
// least five rounds are done.
constexpr double kMeasuredSeconds = 2.0;

// CPU time of the calling thread only (a POSIX clock), so time the core spends on other threads or
// programs is left out of the cpu figures.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// Seconds on the steady clock from an unspecified epoch: only differences between two readings
// mean anything.
double wallSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The second field of /proc/self/statm is the resident size in pages, turned into MB with the page
// size; if the file cannot be read, resident stays 0 and the result is 0 MB.
double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Sums width × height × 4 bytes for each valid sprite, e.g. a 100 × 100 sprite adds 40 000 bytes.
double spritePixelMegabytes (const Keld3dLookAndFeel& look)
{
    const auto& s = look.sprites();
    const juce::Image* all[] = { &s.knobLight,
                                 &s.knobDark,
                                 &s.pad,
                                 &s.padSelected,
                                 &s.padAccent,
                                 &s.key,
                                 &s.keyOn,
                                 &s.keyHot,
                                 &s.keyAccent,
                                 &s.keyModule,
                                 &s.keyHeader,
                                 &s.triggerKey,
                                 &s.padPristine,
                                 &s.padSelectedPristine,
                                 &s.keyOnPristine,
                                 &s.switchOff,
                                 &s.switchOn,
                                 &s.thumb,
                                 &s.knobSteppedDark,
                                 &s.knobSteppedFluo,
                                 &s.knobSteppedLight,
                                 &s.knobNeedleDark,
                                 &s.knobNeedleLight,
                                 &s.faderCapDark,
                                 &s.faderCapLight,
                                 &s.faderCapDarkGreen,
                                 &s.faderCapLightGreen };
    // Keyed by the pixel-data pointer: insert() reports false for a pointer already seen, so
    // images sharing one pixel buffer are counted once, at the size of whichever is listed first.
    std::set<const juce::ImagePixelData*> counted;
    double bytes = 0.0;
    for (auto* image : all)
        if (image->isValid() && counted.insert (image->getPixelData()).second)
            bytes += (double) image->getWidth() * image->getHeight() * 4.0;
    return bytes / (1024.0 * 1024.0);
}

struct Timing
{
    double wallMs = 0.0, cpuMs = 0.0;
    int rounds = 0;
};

// One unmeasured warm-up call, then whole rounds; both times are averages per round, e.g. 400
// rounds in 2.0 s give 5 ms wall.
template <typename Work>
Timing measure (Work&& work)
{
    work(); // warm up: glyph caches, first-time allocations
    Timing t;
    const double wall0 = wallSeconds(), cpu0 = threadSeconds();
    // The five-round floor matters for slow work: a 1 s task still runs five times, about 5 s.
    while (wallSeconds() - wall0 < kMeasuredSeconds || t.rounds < 5)
    {
        work();
        ++t.rounds;
    }
    t.wallMs = (wallSeconds() - wall0) * 1000.0 / t.rounds;
    // Only this thread's CPU time is counted, so work handed to other threads shows in wall time
    // but not here.
    t.cpuMs = (threadSeconds() - cpu0) * 1000.0 / t.rounds;
    return t;
}

void report (const char* what, const Timing& t)
{
    std::printf ("%-44s %8.2f ms wall  %8.2f ms cpu  (%d rounds)\n", what, t.wallMs, t.cpuMs, t.rounds);
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Taken before the first look exists, so the growth printed below includes what constructing
    // it loads.
    const double residentBefore = residentMegabytes();
    auto look = std::make_unique<Keld3dLookAndFeel> (vx::theme::kKelpwickTheme);
    look->becomeDefaultLook();
    look->setAccentVariant (false);
    const double residentAfterFirstLook = residentMegabytes();

    std::printf ("One Keld3dLookAndFeel\n");
    std::printf ("  sprite and tint pixels held:            %8.2f MB\n", spritePixelMegabytes (*look));
    std::printf ("  process growth for the first look:      %8.2f MB (fonts and image cache included)\n",
                 residentAfterFirstLook - residentBefore);

    const vx::theme::SkinColours fluo { juce::Colour (0xFF00FF88), juce::Colour (0xFF929390), juce::Colour (0xFF595454),
                                        juce::Colour (0xFF46474B), juce::Colour (0xFF979795) };
    // Printed with the skin applied and then removed, so the timings below start from the plain
    // look.
    look->setSkinColours (&fluo);
    std::printf ("  sprite and tint pixels with a skin:     %8.2f MB\n", spritePixelMegabytes (*look));
    look->setSkinColours (nullptr);
    std::printf ("\n");

    // Each round builds and destroys a whole look, so destruction is part of the time.
    report ("make a look (decode and tint)", measure ([] { Keld3dLookAndFeel other (vx::theme::kKelpwickTheme); }));
    // One round is an apply plus a removal, so its time covers both.
    report ("apply and remove skin colours", measure (
                                                 [&]
                                                 {
                                                     look->setSkinColours (&fluo);
                                                     look->setSkinColours (nullptr);
                                                 }));

    // One sheet is reused by every round and variant; each paint draws over the last.
    juce::Image sheet (juce::Image::ARGB, vx::gallery::kWidth, vx::gallery::kHeight, true, juce::SoftwareImageType());
    const auto paintSheet = [&] (vx::gallery::ControlGallery& gallery)
    {
        juce::Graphics g (sheet);
        gallery.paintEntireComponent (g, true);
    };

    // Variant 0 is light, 1 dark, 2 dark with the skin, in the same order as names[].
    for (int variant = 0; variant < 3; ++variant)
    {
        const bool dark = variant > 0, skinned = variant == 2;
        look->setDarkMode (dark);
        look->setSkinColours (skinned ? &fluo : nullptr);
        // The gallery is built after the mode and skin are set, so each variant paints with its
        // own settings.
        vx::gallery::ControlGallery gallery (*look);
        const char* names[] = { "gallery 1396 x 756, light", "gallery 1396 x 756, dark",
                                "gallery 1396 x 756, dark with skin colours" };
        report (names[variant], measure ([&] { paintSheet (gallery); }));
    }
    // Leaves the look unskinned, as it started.
    look->setSkinColours (nullptr);

    const double residentAfterPainting = residentMegabytes();
    std::printf ("\nprocess growth after all painting:        %8.2f MB\n", residentAfterPainting - residentBefore);

    // The look stops being the default before it is destroyed.
    look->stopBeingDefaultLook();
    look.reset();
    return 0;
}
