/*
 * Checks the bank's random Gesture generator on a real processor. The fixture reads the atomic
 * snapshot of any slot, counts the module switches that are on, copies a slot's fields, and writes
 * the lock mask as the "generateLocks" property of the state tree. Most tests draw hundreds of
 * times per intensity. They check ranges, whole-number fields, the stutter divisions each
 * intensity allows, locked fields and the minimum of modules on. The last two check what
 * generateSelected, generateAll and regenerateBank write to the tree and to live parameters.
 */
#include "engine/GestureBank.h"
#include "engine/ModuleTables.h"
#include "engine/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using namespace vx::fields;

// 400 draws per check, enough that each allowed division turns up at least once, as the first test
// requires.
constexpr int kDraws = 400;

class GestureRandomiserTest : public ::testing::Test
{
protected:
    KelpwickProcessor processor;
    // Bound to the processor declared just above it, so it refers to an already built bank.
    GestureBank& bank = processor.bank;

    float snapshot (int slot, int field) { return bank.snapshots[(size_t) slot][(size_t) field].load(); }

    // A module counts as on when its switch field is above 0.5; kModuleSwitches pairs each switch
    // field with its lock bit.
    int modulesOn (int slot)
    {
        int count = 0;

        for (const auto& entry : kModuleSwitches)
            if (snapshot (slot, entry.onField) > 0.5f)
                ++count;

        return count;
    }

    std::array<float, kNumFields> copyOf (int slot)
    {
        std::array<float, kNumFields> values {};

        for (int i = 0; i < kNumFields; ++i)
            values[(size_t) i] = snapshot (slot, i);

        return values;
    }

    // One bit per module, with bit 1 for gate and bit 11 for ring mod, so 0xfff sets bits 0 to 11.
    void setLocks (int mask) { processor.apvts.state.setProperty ("generateLocks", mask, nullptr); }
};

bool isWhole (float value) { return value == std::floor (value); }

TEST_F (GestureRandomiserTest, EveryDrawIsInRangeAtEveryIntensity)
{
    // Allowed stutter divisions and minimum modules on for intensities 0, 1 and 2. For example,
    // intensity 1 may draw division 1 or 5, which intensity 0 never draws.
    const std::set<float> divisionsBy[] = { { 2, 3, 4 }, { 1, 2, 3, 4, 5 }, { 2, 3, 4, 5, 6 } };
    const int minimumBy[] = { 1, 2, 3 };

    for (int intensity = 0; intensity < 3; ++intensity)
    {
        std::set<float> divisionsSeen;

        for (int draw = 0; draw < kDraws; ++draw)
        {
            // Draws into the same slot each time; every field must be finite and lie within its
            // parameter's normalisable range.
            bank.generateSlotAt (9, intensity);

            for (int i = 0; i < kNumFields; ++i)
            {
                const auto value = snapshot (9, i);
                const auto& range = processor.apvts.getParameter (defs[(size_t) i].id)->getNormalisableRange();
                ASSERT_TRUE (std::isfinite (value)) << defs[(size_t) i].id;
                ASSERT_GE (value, range.start) << defs[(size_t) i].id;
                ASSERT_LE (value, range.end) << defs[(size_t) i].id;
            }

            // Each module's first field must be exactly 0 or 1, never in between.
            for (const auto& module : kModuleRanges)
                ASSERT_TRUE (snapshot (9, module.first) == 0.0f || snapshot (9, module.first) == 1.0f);

            // Fields holding choices or counts must be whole numbers.
            for (int field :
                 { stutterDivision, stutterDivisionType, gateDivision, gatePattern, filterType, delayDivision,
                   divideFactor, divideBars, motionTarget, motionShape, motionDirection, crushRate, macroRepeat })
                ASSERT_TRUE (isWhole (snapshot (9, field))) << defs[(size_t) field].id;

            const auto division = snapshot (9, stutterDivision);
            ASSERT_EQ (divisionsBy[intensity].count (division), 1u) << "intensity " << intensity << ": " << division;
            divisionsSeen.insert (division);

            // The gate pattern, read as bits, must have at least two steps set.
            ASSERT_GE (juce::countNumberOfBits ((juce::uint32) snapshot (9, gatePattern)), 2);
            ASSERT_LE (snapshot (9, crushRate), 12.0f);
            ASSERT_LE (snapshot (9, filterCutoff), 7880.0f);
            ASSERT_GE (modulesOn (9), minimumBy[intensity]);

            // Only the lowest intensity forbids the destroy macro outright.
            if (intensity == 0)
            {
                ASSERT_EQ (snapshot (9, macroDestroy), 0.0f);
            }
        }

        // Over hundreds of draws each allowed division turns up.
        EXPECT_EQ (divisionsSeen, divisionsBy[intensity]) << "intensity " << intensity;
    }
}

TEST_F (GestureRandomiserTest, IntensitiesOutsideTheScaleActAsTheNearestEnd)
{
    bool extremeDestroyed = false;
    std::set<float> extremeDivisions;

    for (int draw = 0; draw < kDraws; ++draw)
    {
        // -1 must act like intensity 0: no destroy, never division 5, and at least one module on.
        // 5 must act like intensity 2: at least three modules on, never division 1, and division 6
        // and destroy each seen at least once.
        bank.generateSlotAt (0, -1);
        ASSERT_EQ (snapshot (0, macroDestroy), 0.0f);
        ASSERT_NE (snapshot (0, stutterDivision), 5.0f);
        ASSERT_GE (modulesOn (0), 1);

        bank.generateSlotAt (1, 5);
        ASSERT_GE (modulesOn (1), 3);
        ASSERT_NE (snapshot (1, stutterDivision), 1.0f);
        extremeDivisions.insert (snapshot (1, stutterDivision));
        extremeDestroyed = extremeDestroyed || snapshot (1, macroDestroy) > 0.0f;
    }

    EXPECT_EQ (extremeDivisions.count (6.0f), 1u);
    EXPECT_TRUE (extremeDestroyed);
}

TEST_F (GestureRandomiserTest, LockedModulesKeepEveryField)
{
    // A fixed seed, so the same 400 masks come up each run.
    juce::Random rng (42);

    for (int draw = 0; draw < kDraws; ++draw)
    {
        const auto mask = rng.nextInt (1 << kNumModules);
        setLocks (mask);

        // Give the slot's locked modules values no draw would produce.
        for (int module = 0; module < kNumModules; ++module)
            bank.snapshots[7][(size_t) kModuleRanges[(size_t) module].last].store (
                processor.apvts.getParameter (defs[(size_t) kModuleRanges[(size_t) module].last].id)
                    ->getNormalisableRange()
                    .end);

        // Each module's last field was set to its range end before the draw, so a locked field
        // that keeps its value shows it was left alone.
        const auto before = copyOf (7);
        // Intensity cycles through 0, 1 and 2 over the draws.
        bank.generateSlotAt (7, draw % 3);

        for (int module = 0; module < kNumModules; ++module)
        {
            // Unlocked modules may change freely and are skipped.
            if ((mask & (1 << module)) == 0)
                continue;

            const auto range = kModuleRanges[(size_t) module];

            for (int field = range.first; field <= range.last; ++field)
                ASSERT_EQ (snapshot (7, field), before[(size_t) field]) << "mask " << mask << " field " << field;
        }
    }
}

TEST_F (GestureRandomiserTest, WithEveryModuleLockedOnlyMotionAndMacrosChange)
{
    setLocks (0xfff);

    for (int intensity = 0; intensity < 3; ++intensity)
    {
        const auto before = copyOf (3);
        bank.generateSlotAt (3, intensity);

        // Fields below motionTarget must all be kept; motion and the macros past it may still
        // change.
        for (int field = 0; field < motionTarget; ++field)
            EXPECT_EQ (snapshot (3, field), before[(size_t) field]) << field;

        // Eleven modules locked and off: the minimum cannot be met and nothing is forced on.
        EXPECT_EQ (modulesOn (3), 0);
    }
}

TEST_F (GestureRandomiserTest, ALockedModuleThatIsOnCountsTowardsTheMinimum)
{
    setLocks (1 << 1); // gate
    // Gate is locked and on. At intensity 1 (minimum 2), at least one more module has to come on,
    // and gate must stay on.
    bank.snapshots[12][gateOn].store (1.0f);

    for (int draw = 0; draw < kDraws; ++draw)
    {
        bank.generateSlotAt (12, 1);
        ASSERT_EQ (snapshot (12, gateOn), 1.0f);
        ASSERT_GE (modulesOn (12), 2);
    }
}

TEST_F (GestureRandomiserTest, ForcedModulesAreNeverLockedOnes)
{
    // Only ring mod is free; every other module is locked and off, so at most it can be forced on.
    setLocks (0xfff & ~(1 << 11));

    for (int draw = 0; draw < 50; ++draw)
    {
        bank.generateSlotAt (30, 2);

        for (const auto& entry : kModuleSwitches)
        {
            if (entry.lockBit != 11)
            {
                ASSERT_EQ (snapshot (30, entry.onField), 0.0f);
            }
        }
    }
}

TEST_F (GestureRandomiserTest, GenerateSelectedWritesAndPushesAndKeepsNamesAndColours)
{
    // A name set by hand and the slot's colour must survive generation, while every field property
    // is rewritten to match the snapshot.
    bank.getGesturesTree().getChild (4).setProperty ("name", "Keep me", nullptr);
    bank.selectSlot (4);
    bank.generateSelected (1);

    const auto node = bank.getGesturesTree().getChild (4);
    EXPECT_EQ (node.getProperty ("name").toString(), "Keep me");
    // Slot 4's colour property reads 4.
    EXPECT_EQ ((int) node.getProperty ("colour"), 4);

    for (int i = 0; i < kNumFields; ++i)
        EXPECT_FLOAT_EQ ((float) node.getProperty (treePropertyName (i)), snapshot (4, i)) << i;

    // The live parameter is compared after a round trip through its 0..1 value, so any snapping in
    // its range is allowed for.
    EXPECT_FLOAT_EQ (
        processor.apvts.getRawParameterValue ("filter.resonance")->load(),
        processor.apvts.getParameter ("filter.resonance")
            ->convertFrom0to1 (
                processor.apvts.getParameter ("filter.resonance")->convertTo0to1 (snapshot (4, filterResonance))));
    // Every write is done and none is left pending.
    EXPECT_FALSE (bank.hasPendingEdits());
}

TEST_F (GestureRandomiserTest, GenerateAllAndRegenerateBankRewriteWholeBanksOnly)
{
    // Slot 40 lies outside the first bank and must stay as it was.
    const auto untouched = copyOf (40);
    // Rewrites slots 0 to 15 at intensity 2, so each has at least three modules on and keeps its
    // name in the tree.
    bank.generateAll (2);

    for (int slot = 0; slot < 16; ++slot)
    {
        const auto node = bank.getGesturesTree().getChild (slot);
        EXPECT_EQ (node.getProperty ("name").toString(), bank.getName (slot));
        EXPECT_FLOAT_EQ ((float) node.getProperty ("macro_space"), snapshot (slot, macroSpace));
        EXPECT_GE (modulesOn (slot), 3);
    }

    EXPECT_EQ (copyOf (40), untouched);

    const auto liveCutoff = processor.apvts.getRawParameterValue ("filter.cutoff")->load();
    // Bank 3 is slots 48 to 63. At intensity 0 none of them may use the destroy macro, and the
    // live cutoff must not move.
    bank.regenerateBank (3, 0);

    for (int slot = 48; slot < 64; ++slot)
        EXPECT_FLOAT_EQ ((float) bank.getGesturesTree().getChild (slot).getProperty ("macro_destroy"), 0.0f);

    EXPECT_EQ (processor.apvts.getRawParameterValue ("filter.cutoff")->load(), liveCutoff);
}
} // namespace
