/*
 * Fills a Gesture slot with random settings at one of three intensities: subtle, creative or
 * extreme. generateSlotAt draws each module whose lock bit is clear through GestureDraw, then the
 * motion and macros. It then switches on random unlocked modules until at least intensity + 1 are
 * on or the tries run out. generateSelected and regenerateBank write each generated slot to the
 * state tree, and push the selected slot to the parameters when the active bank was touched. Draws
 * come from JUCE's shared system Random, and no seed is set here.
 */
#include "engine/GestureBank.h"

#include "engine/ModuleTables.h"

#include <cmath>
#include <initializer_list>

namespace
{
using namespace vx::fields;

// Each number is both the module's bit in the generate locks and the case drawModule takes: bit 0
// locks stutter, bit 3 locks filter.
enum Module : int
{
    stutter = 0,
    gate,
    pitch,
    filter,
    crush,
    tape,
    delay,
    reverb,
    divide,
    flanger,
    drive,
    ringmod
};

// Bounds the forcing loop: with every unlocked module already on, no try can add one.
constexpr int kMaxForcedTries = 40;

/** The draws of one Gesture at one intensity. */
class GestureDraw
{
public:
    // Intensity is clamped to 0..2, and factor scales the onSwitch odds: a base of 0.4 becomes
    // 0.24, 0.4 or 0.56.
    GestureDraw (GestureBank::Snapshot& target, int intensity)
        : snapshot (target)
        , level (juce::jlimit (0, 2, intensity))
        , factor (std::array { 0.6f, 1.0f, 1.4f }[(size_t) level])
    {
    }

    /** One value per intensity: subtle, creative, extreme. */
    template <typename T>
    T by (T subtle, T creative, T extreme) const
    {
        return level == 0 ? subtle : (level == 1 ? creative : extreme);
    }

    float r() { return random.nextFloat(); }

    using Pool = std::initializer_list<float>;

    /** An entry of the pool chosen by one draw; repeated entries weigh more. */
    float pick (Pool values) { return *(values.begin() + random.nextInt ((int) values.size())); }

    int nextInt (int n) { return random.nextInt (n); }

    /** On with probability min(0.95, base x intensity factor). */
    float onSwitch (float base) { return r() < juce::jmin (0.95f, base * factor) ? 1.0f : 0.0f; }

    float chance (float probability) { return r() < probability ? 1.0f : 0.0f; }

    // Stored atomically, since the audio thread reads these same snapshot fields.
    void set (int field, float value) { snapshot[(size_t) field].exchange (value); }
    float get (int field) const { return snapshot[(size_t) field].load(); }

    // One, two or three modules on for subtle, creative and extreme.
    int minimumModulesOn() const { return level + 1; }

    void drawModule (int module);
    void drawMotionAndMacros();

private:
    GestureBank::Snapshot& snapshot;
    juce::Random& random = juce::Random::getSystemRandom();
    const int level;
    const float factor;
};

void GestureDraw::drawModule (int module)
{
    switch (module)
    {
        case stutter:
            // Stutter is on nine times in ten at every intensity, unlike the modules drawn through
            // onSwitch.
            set (stutterOn, chance (0.9f));
            // Divisions are indexes into the division table; stronger intensities lean towards
            // higher indexes.
            set (stutterDivision,
                 pick (by<Pool> ({ 2, 2, 3, 3, 3, 4 }, { 2, 3, 3, 3, 4, 4, 4, 5, 1 }, { 3, 4, 4, 5, 5, 6, 2 })));
            // Type 0 seven times in ten, otherwise 1 or 2 with 0.15 each.
            set (stutterDivisionType, r() < 0.7f ? 0.0f : (r() < 0.5f ? 1.0f : 2.0f));
            set (stutterReverse, chance (by (0.2f, 0.2f, 0.35f)));
            set (stutterSmoothing, 4.0f + 16.0f * r());
            break;

        case gate:
        {
            set (gateOn, onSwitch (0.4f));
            set (gateDivision, pick ({ 3, 4, 4, 5 }));
            set (gateDepth, by (40.0f, 60.0f, 60.0f) + 40.0f * r());
            set (gateAttack, 0.5f + 4.5f * r());
            set (gateRelease, 10.0f + 70.0f * r());

            // A pattern of fewer than two steps would gate the Gesture to silence or a single hit.
            const auto pattern = nextInt (256);
            // The pattern is eight bits drawn from 0..255; 85 has four bits set.
            set (gatePattern, juce::countNumberOfBits ((juce::uint32) pattern) >= 2 ? (float) pattern : 85.0f);
            break;
        }

        case pitch:
            set (pitchOn, onSwitch (0.3f));
            // Two-octave jumps come with chance 0.05, 0.15 or 0.4; otherwise one of six smaller
            // intervals is picked.
            set (pitchSemitones, r() < by (0.05f, 0.15f, 0.4f) ? pick ({ -24, 24 }) : pick ({ -12, -7, -5, 5, 7, 12 }));
            set (pitchGlide, 20.0f + 180.0f * r());
            break;

        case filter:
            set (filterOn, onSwitch (0.5f));
            set (filterType, (float) nextInt (3));
            // 2 raised to 0..5.3 spreads the cutoff evenly in octaves, from 200 up to about 7880.
            set (filterCutoff, 200.0f * std::pow (2.0f, 5.3f * r()));
            set (filterResonance, by (20.0f, 20.0f, 40.0f) + by (40.0f, 40.0f, 25.0f) * r());
            set (filterMod, -3.0f + 6.0f * r());
            break;

        case crush:
            set (crushOn, onSwitch (0.25f));
            // Bits lie in 5..12, or in 5..9 at extreme.
            set (crushBits, 5.0f + by (7.0f, 7.0f, 4.0f) * r());
            // The rate knob moves in whole steps; a fraction here would play what the knob cannot show.
            set (crushRate, std::round (1.0f + 11.0f * r()));
            set (crushMix, 60.0f + 25.0f * r());
            break;

        case tape:
            set (tapeOn, onSwitch (by (0.1f, 0.1f, 0.25f)));
            set (tapeCurve, 20.0f + 60.0f * r());
            break;

        case delay:
            set (delayOn, onSwitch (0.35f));
            set (delayDivision, pick ({ 2, 3, 3, 4 }));
            set (delayFeedback, 20.0f + 40.0f * r());
            // Evenly in octaves, from 1000 to 8000.
            set (delayFilterFreq, 1000.0f * std::pow (2.0f, 3.0f * r()));
            set (delayMix, 20.0f + 30.0f * r());
            set (delayPingpong, chance (0.6f));
            break;

        case reverb:
            set (reverbOn, onSwitch (0.25f));
            set (reverbSize, 30.0f + 50.0f * r());
            set (reverbDamp, 30.0f + 40.0f * r());
            set (reverbMix, 15.0f + 25.0f * r());
            break;

        case divide:
            set (divideOn, onSwitch (by (0.1f, 0.1f, 0.2f)));
            set (divideFactor, pick ({ 0, 0, 1, 2 }));
            set (divideBars, pick ({ 0, 0, 1 }));
            set (divideSmoothing, 8.0f + 22.0f * r());
            break;

        case flanger:
            set (flangerOn, onSwitch (0.3f));
            set (flangerRate, 0.08f + 1.42f * r());
            set (flangerDepth, 2.0f + 8.0f * r());
            set (flangerFeedback, by (15.0f, 15.0f, 40.0f) + by (35.0f, 35.0f, 20.0f) * r());
            set (flangerMix, 35.0f + 30.0f * r());
            set (flangerStereo, chance (0.7f));
            break;

        case drive:
            set (driveOn, onSwitch (0.3f));
            set (driveAmount, by (15.0f, 15.0f, 30.0f) + by (35.0f, 35.0f, 40.0f) * r());
            set (driveTone, 35.0f + 40.0f * r());
            set (driveMix, 70.0f + 30.0f * r());
            break;

        case ringmod:
            set (ringmodOn, onSwitch (by (0.12f, 0.12f, 0.25f)));
            // From 40 to 1280, five octaves.
            set (ringmodFreq, 40.0f * std::pow (2.0f, 5.0f * r()));
            set (ringmodMix, 30.0f + by (25.0f, 25.0f, 50.0f) * r());
            break;

        default:
            break;
    }
}

void GestureDraw::drawMotionAndMacros()
{
    // Target 0 three times in ten, otherwise one of 1..6.
    set (motionTarget, r() < 0.3f ? 0.0f : (float) (1 + nextInt (6)));
    set (motionShape, (float) nextInt (6));
    set (motionDirection, (float) nextInt (3));
    set (motionAmount, by (20.0f, 30.0f, 50.0f) + by (30.0f, 50.0f, 50.0f) * r());

    // 50 comes half the time, which repeatFactor maps to 1; 0 and 100 map to 4 and 0.25.
    set (macroRepeat, pick ({ 25, 50, 50, 50, 50, 75, 0, 100 }));
    set (macroMovement, by (30.0f, 35.0f, 50.0f) + by (30.0f, 40.0f, 40.0f) * r());
    set (macroSpace, 25.0f + 45.0f * r());

    auto destroy = 0.0f;

    // Subtle never destroys, because level 0 skips the draw. Creative destroys a quarter of the
    // time and extreme half the time, at 15..50.
    if (level > 0 && r() < by (0.0f, 0.25f, 0.5f))
        destroy = 15.0f + 35.0f * r();

    set (macroDestroy, destroy);
}
} // namespace

void GestureBank::generateSlotAt (int absoluteSlot, int intensity)
{
    if (absoluteSlot < 0 || absoluteSlot >= kNumSlots)
        return;

    // Locks are read once, so all draws and the forcing loop see the same mask.
    const auto locks = getGenerateLocks();
    GestureDraw draw (snapshots[(size_t) absoluteSlot], intensity);

    for (int module = 0; module < kNumModules; ++module)
        if ((locks & (1 << module)) == 0)
            draw.drawModule (module);

    draw.drawMotionAndMacros();

    // Locked modules count as they stand, and are never switched on here.
    int modulesOn = 0;

    for (const auto& entry : kModuleSwitches)
        if (draw.get (entry.onField) > 0.5f)
            ++modulesOn;

    const auto minimum = draw.minimumModulesOn();

    // A try that lands on a locked or already-on switch is spent without effect, which is why the
    // number of tries is capped.
    for (int attempt = 0; attempt < kMaxForcedTries && modulesOn < minimum; ++attempt)
    {
        const auto& entry = kModuleSwitches[(size_t) draw.nextInt ((int) kModuleSwitches.size())];

        if ((locks & (1 << entry.lockBit)) != 0 || draw.get (entry.onField) >= 0.5f)
            continue;

        draw.set (entry.onField, 1.0f);
        ++modulesOn;
    }
}

void GestureBank::generateSelected (int intensity)
{
    const auto absoluteSlot = selectedAbsoluteSlot();
    generateSlotAt (absoluteSlot, intensity);
    // The tree and the parameters are written after the draw, so both hold the new values.
    writeSlotToTreeAt (absoluteSlot);
    pushSlotToParams (selectedSlot.load());
}

void GestureBank::generateAll (int intensity) { regenerateBank (activeBank.load(), intensity); }

void GestureBank::regenerateBank (int bank, int intensity)
{
    // An out-of-range bank regenerates the nearest valid one.
    const auto clamped = juce::jlimit (0, kNumBanks - 1, bank);

    for (int slot = 0; slot < kSlotsPerBank; ++slot)
    {
        generateSlotAt (clamped * kSlotsPerBank + slot, intensity);
        writeSlotToTreeAt (clamped * kSlotsPerBank + slot);
    }

    // The parameters show only the active bank's selected slot, so regenerating another bank
    // leaves them alone.
    if (clamped == activeBank.load())
        pushSlotToParams (selectedSlot.load());
}
