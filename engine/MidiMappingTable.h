#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

/** The MIDI mappings of this installation: which controller or note drives each of the twelve
    mapping targets, and which note plays each of the sixteen pads. They describe the installation,
    not a sound, so every processor of a process shares one table: what one instance learns, every
    other instance plays and the mapping file keeps. A processor holds the table for as long as it
    lives, and the table lives as long as any processor holds it.

    The entries are atomics that every processor's audio thread reads and writes without a lock;
    the file work belongs to the message thread. */
class MidiMappingTable
{
public:
    static constexpr int kNumTargets = 12;
    static constexpr int kNumPads = 16;
    static constexpr int kFirstPadNote = 36;

    /** A target mapped to note n holds kNoteMappingOffset + n. */
    static constexpr int kNoteMappingOffset = 128;

    static constexpr std::array<const char*, kNumTargets> kTargetNames { "REPEAT",    "MOVEMENT",   "SPACE",
                                                                         "DESTROY",   "RING FREQ",  "PITCH",
                                                                         "DELAY D-W", "FILTER CUT", "BANK 1",
                                                                         "BANK 2",    "BANK 3",     "BANK 4" };

    /** The table of this process. The first processor to ask makes it, which reads the mapping file
        (mappingsFile) over the defaults; later ones share that table while any holder lives. */
    static std::shared_ptr<MidiMappingTable> shared (const juce::File& mappingsFile);

    /** Every target unmapped, pad p on note 36 + p. */
    MidiMappingTable();

    /** Reads a mapping file over the current entries. A missing, oversized, unreadable or foreign
        file, or one that is not a regular file, changes nothing; entries out of range are skipped;
        two pads left on one note, or a target on a pad's note, are mended as learning would have
        left them. Answers whether the file was a mapping file that could be read. */
    bool readFile (const juce::File& file);

    /** Writes this table's changes into the mapping file, creating its folder. Other processes
        share the file: under a lock held against them, the file is read as it is now, and only
        the entries this table changed since it last read or wrote the file replace theirs (all of
        them when there is no readable file); the result is written whole, in place of the file
        at once. A file there that cannot be read is first kept beside it, under a name that says
        so (vx::userfiles::keepUnreadableFile). A failed write is silent, leaves the previous file,
        and the changes are written by the next call. */
    void writeFile (const juce::File& file);

    /** Pad 0..15 takes note `note` (-1 none), as learning gives it: a pad that held the note goes
        back to its default note unless that is taken too, and no target stays on a note a pad
        plays. Marked as set by the user, as markTargetSet does. */
    void givePadNote (int pad, int note) noexcept;

    /** The user set this entry here (a learn, a removal, a reset): the next write puts it over
        what other processes wrote, and what it displaces there goes as learning makes it go.
        Entries that changed here only as a consequence (a pad sent back to its default note, a
        target unmapped) are taken only where no other process changed them meanwhile. */
    void markTargetSet (int target) noexcept;
    void markPadSet (int pad) noexcept;

    /** Unmaps every target on note `note`. */
    void unmapTargetsOnNote (int note) noexcept;

    /** Pad 0..15's default note, or -1 when another pad holds it. */
    int defaultNoteUnlessTaken (int pad) const noexcept;

    /** Mapping of each target: -1 none, 0..127 a controller, 128 + n the note n. */
    std::array<std::atomic<int>, kNumTargets> targets;

    /** The note of each pad, -1 none. */
    std::array<std::atomic<int>, kNumPads> padNotes;

private:
    struct Entries
    {
        std::array<int, kNumTargets> targets {};
        std::array<int, kNumPads> padNotes {};
    };

    Entries entries() const noexcept;
    void store (const Entries& values) noexcept;
    void mendAsLearningWould() noexcept;
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Guards the file work of this table and the entries as they stood when it last read or
        wrote the file: an entry that differs from those is a change of this process's own. */
    std::mutex fileWork;
    Entries atLastFileWork;

    /** Which entries the user set since the file was last written; set by any thread. */
    std::array<std::atomic<bool>, kNumTargets> targetsSet {};
    std::array<std::atomic<bool>, kNumPads> padsSet {};

    JUCE_DECLARE_NON_COPYABLE (MidiMappingTable)
};
