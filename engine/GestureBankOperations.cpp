/*
 * Clears, copies, pastes and describes Gestures on the message thread, and keeps the module locks
 * and pad keys as properties of the state's root. Each operation either edits a snapshot and then
 * writes it into the slot's GESTURE node, or edits the node and reloads the snapshot from it.
 * Either way, the selected slot of the active bank is pushed into the parameters when it was
 * touched. Pastes and bank copies flush pending edits first, so that the node and the snapshot
 * agree before one is rebuilt from the other.
 */
#include "engine/GestureBank.h"

#include "engine/GestureTreeIds.h"
#include "engine/ModuleTables.h"
#include "engine/SafeValues.h"

#include <limits>

using namespace vx::gesturetree;

namespace
{
// One character per pad, used as pad n's key code when the root has no padKey property for it.
constexpr const char* kDefaultPadKeys = "QZSEDFTGYHUJKOLP";
// One bit per module, low bits set; for example, three modules would give 0b111.
constexpr int kAllModulesMask = (1 << vx::fields::kNumModules) - 1;
// Fields from motionTarget to the end are reset by every clear, whatever the locks say.
constexpr int kFirstMotionField = vx::fields::motionTarget;

// For example, pad 3 is stored under "padKey3".
juce::Identifier padKeyId (int pad) { return "padKey" + juce::String (pad); }

/** A GESTURE node as the clipboards keep it: the fields only, so a paste keeps the target's name and colour. */
juce::ValueTree clipboardCopyOf (const juce::ValueTree& node)
{
    // A deep copy, so later edits of the node do not reach the clipboard.
    auto copy = node.createCopy();
    copy.removeProperty (kNameId, nullptr);
    copy.removeProperty (kColourId, nullptr);
    return copy;
}
} // namespace

void GestureBank::clearSlotAt (int absoluteSlot)
{
    if (absoluteSlot < 0 || absoluteSlot >= kNumSlots)
        return;

    const auto locks = getGenerateLocks();
    auto& snapshot = snapshots[(size_t) absoluteSlot];

    for (int module = 0; module < vx::fields::kNumModules; ++module)
    {
        // A locked module keeps every field, its on switch included.
        if ((locks & (1 << module)) != 0)
            continue;

        const auto range = vx::fields::kModuleRanges[(size_t) module];
        // The first field of a module's range is its on switch; the range runs to last inclusive.
        snapshot[(size_t) range.first].exchange (0.0f);

        for (int field = range.first + 1; field <= range.last; ++field)
            snapshot[(size_t) field].exchange (vx::fields::defs[(size_t) field].defaultValue);
    }

    for (int field = kFirstMotionField; field < kNumFields; ++field)
        snapshot[(size_t) field].exchange (vx::fields::defs[(size_t) field].defaultValue);
}

void GestureBank::clearSelected()
{
    const auto absoluteSlot = selectedAbsoluteSlot();
    clearSlotAt (absoluteSlot);
    // clearSlotAt touches only the snapshot, so the node is written right after, and the cleared
    // selected slot is then pushed.
    writeSlotToTreeAt (absoluteSlot);
    pushSlotToParams (selectedSlot.load());
}

// Only the 16 slots of the active bank are cleared, not all 64.
void GestureBank::clearAll() { clearBank (activeBank.load()); }

void GestureBank::clearBank (int bank)
{
    const auto clamped = juce::jlimit (0, kNumBanks - 1, bank);

    for (int slot = 0; slot < kSlotsPerBank; ++slot)
    {
        clearSlotAt (clamped * kSlotsPerBank + slot);
        writeSlotToTreeAt (clamped * kSlotsPerBank + slot);
    }

    // A bank other than the active one is not shown by the parameters, so there is nothing to
    // push.
    if (clamped == activeBank.load())
        pushSlotToParams (selectedSlot.load());
}

void GestureBank::copySlotToClipboard (int slot)
{
    const auto absoluteSlot = absoluteSlotInActiveBank (slot);
    // The snapshot goes into the node first, so the copy holds this slot's edits that the timer
    // has not flushed yet.
    writeSlotToTreeAt (absoluteSlot);

    const auto node = gestureNodeAt (absoluteSlot);

    if (node.isValid())
        slotClipboard = clipboardCopyOf (node);
}

void GestureBank::pasteClipboardToSlot (int slot)
{
    const auto absoluteSlot = absoluteSlotInActiveBank (slot);
    auto node = gestureNodeAt (absoluteSlot);

    if (! slotClipboard.isValid() || ! node.isValid())
        return;

    // The paste reloads the snapshot from the node, so edits still waiting for the timer must be
    // in the node first; fields the clipboard lacks keep them.
    flushPendingEdit();

    for (const auto& id : propertyIds)
        if (slotClipboard.hasProperty (id))
            node.setProperty (id, slotClipboard.getProperty (id), nullptr);

    // Reloading clamps the pasted values to their parameter ranges and rewrites any unsafe value
    // in the node.
    loadSnapshotFromNode (absoluteSlot, node);

    if (absoluteSlot == selectedAbsoluteSlot())
        pushSlotToParams (selectedSlot.load());
}

void GestureBank::copyBankToClipboard (int bank)
{
    const auto clamped = juce::jlimit (0, kNumBanks - 1, bank);

    // Every slot edited since the last timer tick, not only the selected one, belongs in the copy.
    flushPendingEdit();

    for (int slot = 0; slot < kSlotsPerBank; ++slot)
    {
        const auto node = gestureNodeAt (clamped * kSlotsPerBank + slot);
        // A slot without a node leaves an invalid entry, which a bank paste skips.
        bankClipboard[(size_t) slot] = node.isValid() ? clipboardCopyOf (node) : juce::ValueTree();
    }

    hasBankClipboard = true;
}

void GestureBank::pasteBankFromClipboard (int bank)
{
    // Nothing is pasted before the first bank copy.
    if (! hasBankClipboard)
        return;

    const auto clamped = juce::jlimit (0, kNumBanks - 1, bank);
    flushPendingEdit();

    for (int slot = 0; slot < kSlotsPerBank; ++slot)
    {
        const auto& entry = bankClipboard[(size_t) slot];
        const auto absoluteSlot = clamped * kSlotsPerBank + slot;
        auto node = gestureNodeAt (absoluteSlot);

        if (! entry.isValid() || ! node.isValid())
            continue;

        for (const auto& id : propertyIds)
            if (entry.hasProperty (id))
                node.setProperty (id, entry.getProperty (id), nullptr);

        loadSnapshotFromNode (absoluteSlot, node);
    }

    if (clamped == activeBank.load())
        pushSlotToParams (selectedSlot.load());
}

int GestureBank::getGenerateLocks() const
{
    // The full int range only converts the stored value, with 0 when it is missing or unreadable;
    // the mask then drops bits beyond the modules.
    const auto mask = vx::safe::clampedInt (liveState().getProperty (kLocksId), std::numeric_limits<int>::min(),
                                            std::numeric_limits<int>::max(), 0);
    return mask & kAllModulesMask;
}

void GestureBank::setGenerateLock (int module, bool locked)
{
    if (module < 0 || module >= vx::fields::kNumModules)
        return;

    auto mask = getGenerateLocks();
    // For example, mask 0b0101 with module 1 locked gives 0b0111, and with module 2 unlocked gives
    // 0b0001.
    mask = locked ? (mask | (1 << module)) : (mask & ~(1 << module));
    liveState().setProperty (kLocksId, mask, nullptr);
}

juce::String GestureBank::getName (int slot) const
{
    const auto node = gestureNodeAt (absoluteSlotInActiveBank (slot));

    if (node.hasProperty (kNameId))
        return node.getProperty (kNameId).toString();

    // When the node is missing or has no name, the slot's note name is used.
    return kNoteNames[(size_t) juce::jlimit (0, kSlotsPerBank - 1, slot)];
}

int GestureBank::getPadKeyCode (int pad) const
{
    const auto clamped = juce::jlimit (0, kSlotsPerBank - 1, pad);
    // For example, pad 0 falls back to 'Q'.
    const auto fallback = (int) kDefaultPadKeys[clamped];
    return vx::safe::clampedInt (liveState().getProperty (padKeyId (clamped)), std::numeric_limits<int>::min(),
                                 std::numeric_limits<int>::max(), fallback);
}

void GestureBank::setPadKeyCode (int pad, int keyCode)
{
    liveState().setProperty (padKeyId (juce::jlimit (0, kSlotsPerBank - 1, pad)), keyCode, nullptr);
}

// Every slot gets the same colour.
juce::Colour GestureBank::getColour (int) const { return juce::Colour (0xff9d9e9b); }

juce::String GestureBank::getDivisionText (int slot, int divisionStep) const
{
    static const char* const divisions[] = { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" };
    constexpr int lastDivision = (int) std::size (divisions) - 1;

    const auto& snapshot = snapshots[(size_t) absoluteSlotInActiveBank (slot)];
    const auto field = [&snapshot] (int index) { return snapshot[(size_t) index].load(); };

    // The stored division is truncated to an index of 0..6 and then moved by the step. For
    // example, stored 3 ("1/8") with step +2 gives 5 ("1/32"), and with step +9 it stops at 6
    // ("1/64").
    auto division = juce::jlimit (0, lastDivision, (int) field (vx::fields::stutterDivision));
    division = juce::jlimit (0, lastDivision, division + juce::jlimit (-lastDivision, lastDivision, divisionStep));

    juce::String text (divisions[division]);

    const auto type = (int) field (vx::fields::stutterDivisionType);

    // Type 1 appends ".", type 2 appends "T", and any other type appends nothing.
    if (type == 1)
        text << ".";
    else if (type == 2)
        text << "T";

    // Switch fields count as on above 0.5.
    if (field (vx::fields::stutterReverse) > 0.5f)
        text << " R";

    struct Letter
    {
        int onField;
        char letter;
    };

    // The order of this table is the order of the letters in the label.
    static constexpr Letter letters[] = {
        { vx::fields::gateOn, 'G' },   { vx::fields::pitchOn, 'P' },   { vx::fields::filterOn, 'F' },
        { vx::fields::crushOn, 'C' },  { vx::fields::tapeOn, 'T' },    { vx::fields::delayOn, 'D' },
        { vx::fields::reverbOn, 'R' }, { vx::fields::divideOn, 'H' },  { vx::fields::flangerOn, 'L' },
        { vx::fields::driveOn, 'O' },  { vx::fields::ringmodOn, 'M' },
    };

    juce::String active;

    for (const auto& entry : letters)
        if (field (entry.onField) > 0.5f)
            active << entry.letter;

    // The brackets appear only when at least one module is on; gate and delay on gives "  [GD]".
    if (active.isNotEmpty())
        text << "  [" << active << "]";

    return text;
}
