#!/usr/bin/env python3
"""Writes the 27 factory presets into resources/presets/.

Every preset is composed here by hand, Gesture by Gesture, so that its pads do what its name
promises: a "Snare Roll" rolls faster pad after pad, "Tape Sick" wobbles and grinds to a halt,
an Ambient preset washes everything into reverb and echoes. Nothing is drawn at random.

The files are written the way the plug-in's earlier versions saved them, because the presets
were made with those versions and the loader must keep reading them:

  format 1  53 PARAMs (no divide, flanger, drive, ring mod, "macro.repeatDiv", "link.enabled"),
            12 Gestures without "name", "colour" and the fields of those four modules,
            root attributes "uiTheme", "uiAdvancedMode" and the mappings "macroCC0".."macroCC11";
  format 2  63 PARAMs (no drive, ring mod, "macro.repeatDiv", "link.enabled"),
            12 Gestures without the drive and ring-mod fields (a set never renamed keeps the
            pad names "G1".."G12" of that era),
            root attributes "uiAdvancedMode", "uiHeight" and the mappings; one preset of this
            era also carries the twelve computer keys of its pads ("padKey0".."padKey11");
  format 3  70 PARAMs (no "macro.repeatDiv", "link.enabled"), 12 or 64 complete Gestures with
            names and colours, root attributes "uiHeight", "uiLiteHeight", "uiActiveBank" and the
            randomiser's settings.

Run from the repository root:  python3 tools/make_factory_presets.py
Standard library only; the output is byte-for-byte reproducible.
"""

import os
import struct
import sys

# --------------------------------------------------------------------------------------------
# Parameters: id -> (minimum, maximum, step, default), in host order.

PARAMETERS = [
    ("global.enabled", 0, 1, 1, 1),
    ("global.dryWet", 0, 100, 0.1, 100),
    ("global.outputGain", -24, 6, 0.1, 0),
    ("global.triggerMode", 0, 1, 1, 0),
    ("global.gestureLength", 0, 7, 1, 7),
    ("global.quantize", 0, 6, 1, 2),
    ("global.latch", 0, 1, 1, 0),
    ("global.limiter", 0, 1, 1, 1),
    ("stutter.trigger", 0, 1, 1, 0),
    ("macro.repeat", 0, 100, 0.1, 50),
    ("macro.repeatDiv", 0, 1, 1, 1),
    ("macro.movement", 0, 100, 0.1, 50),
    ("macro.space", 0, 100, 0.1, 50),
    ("macro.destroy", 0, 100, 0.1, 0),
    ("stutter.on", 0, 1, 1, 1),
    ("stutter.division", 0, 6, 1, 3),
    ("stutter.divisionType", 0, 2, 1, 0),
    ("stutter.smoothing", 1, 50, 0.1, 8),
    ("stutter.reverse", 0, 1, 1, 0),
    ("gate.on", 0, 1, 1, 0),
    ("gate.division", 0, 6, 1, 4),
    ("gate.depth", 0, 100, 0.1, 100),
    ("gate.attack", 0.1, 50, 0.1, 2),
    ("gate.release", 1, 200, 0.1, 30),
    ("gate.pattern", 0, 255, 1, 85),
    ("filter.on", 0, 1, 1, 0),
    ("filter.type", 0, 2, 1, 0),
    ("filter.cutoff", 40, 18000, 1, 1200),
    ("filter.resonance", 0, 100, 0.1, 30),
    ("filter.mod", -4, 4, 0.1, 2),
    ("pitch.on", 0, 1, 1, 0),
    ("pitch.semitones", -24, 24, 0.01, -12),
    ("pitch.glide", 0, 500, 0.1, 80),
    ("delay.on", 0, 1, 1, 0),
    ("delay.division", 0, 6, 1, 3),
    ("delay.feedback", 0, 100, 0.1, 40),
    ("delay.filterFreq", 200, 18000, 1, 4000),
    ("delay.mix", 0, 100, 0.1, 35),
    ("delay.pingpong", 0, 1, 1, 1),
    ("crush.on", 0, 1, 1, 0),
    ("crush.bits", 2, 16, 0.1, 8),
    ("crush.rate", 1, 50, 1, 4),
    ("crush.mix", 0, 100, 0.1, 100),
    ("tape.on", 0, 1, 1, 0),
    ("tape.curve", 0, 100, 0.1, 50),
    ("reverb.on", 0, 1, 1, 0),
    ("reverb.size", 0, 100, 0.1, 50),
    ("reverb.damp", 0, 100, 0.1, 50),
    ("reverb.mix", 0, 100, 0.1, 30),
    ("divide.on", 0, 1, 1, 0),
    ("divide.factor", 0, 2, 1, 0),
    ("divide.bars", 0, 2, 1, 0),
    ("divide.smoothing", 1, 80, 0.1, 15),
    ("flanger.on", 0, 1, 1, 0),
    ("flanger.rate", 0.02, 10, 0.01, 0.25),
    ("flanger.depth", 0.5, 15, 0.1, 6),
    ("flanger.feedback", 0, 100, 0.1, 30),
    ("flanger.mix", 0, 100, 0.1, 50),
    ("flanger.stereo", 0, 1, 1, 1),
    ("drive.on", 0, 1, 1, 0),
    ("drive.amount", 0, 100, 0.1, 35),
    ("drive.tone", 0, 100, 0.1, 50),
    ("drive.mix", 0, 100, 0.1, 100),
    ("ringmod.on", 0, 1, 1, 0),
    ("ringmod.freq", 1, 4000, 0.1, 220),
    ("ringmod.mix", 0, 100, 0.1, 60),
    ("motion.target", 0, 6, 1, 0),
    ("motion.shape", 0, 5, 1, 0),
    ("motion.direction", 0, 2, 1, 0),
    ("motion.amount", 0, 100, 0.1, 50),
    ("clock.bpm", 40, 240, 0.01, 120),
    ("link.enabled", 0, 1, 1, 0),
]

RANGES = {p[0]: (p[1], p[2], p[3]) for p in PARAMETERS}
DEFAULTS = {p[0]: p[4] for p in PARAMETERS}
assert len(PARAMETERS) == 72

# The 60 Gesture fields in their fixed order.
FIELDS = [
    "stutter.on", "stutter.division", "stutter.divisionType", "stutter.smoothing", "stutter.reverse",
    "gate.on", "gate.division", "gate.depth", "gate.attack", "gate.release", "gate.pattern",
    "filter.on", "filter.type", "filter.cutoff", "filter.resonance", "filter.mod",
    "pitch.on", "pitch.semitones", "pitch.glide",
    "delay.on", "delay.division", "delay.feedback", "delay.filterFreq", "delay.mix", "delay.pingpong",
    "crush.on", "crush.bits", "crush.rate", "crush.mix",
    "tape.on", "tape.curve",
    "reverb.on", "reverb.size", "reverb.damp", "reverb.mix",
    "divide.on", "divide.factor", "divide.bars", "divide.smoothing",
    "flanger.on", "flanger.rate", "flanger.depth", "flanger.feedback", "flanger.mix", "flanger.stereo",
    "drive.on", "drive.amount", "drive.tone", "drive.mix",
    "ringmod.on", "ringmod.freq", "ringmod.mix",
    "motion.target", "motion.shape", "motion.direction", "motion.amount",
    "macro.repeat", "macro.movement", "macro.space", "macro.destroy",
]
assert len(FIELDS) == 60

GLOBALS = [p[0] for p in PARAMETERS if p[0] not in FIELDS]
assert len(GLOBALS) == 12

OLD_MODULES = ("divide.", "flanger.", "drive.", "ringmod.")
NEW_MODULES = ("drive.", "ringmod.")
NEVER_STORED = ("macro.repeatDiv", "link.enabled")

# Choice indices, named as the choice lists read.
D1, D2, D4, D8, D16, D32, D64 = range(7)
STRAIGHT, DOTTED, TRIPLET = range(3)
LOWPASS, HIGHPASS, BANDPASS = range(3)
HALF, THIRD, DOUBLE = range(3)
BAR1, BARS2, BARS4 = range(3)
M_OFF, M_CUTOFF, M_PITCH, M_GATE, M_CRUSH, M_DELAY, M_VOLUME = range(7)
LINE, ACCEL, DECEL, SCURVE, IMPULSE, RANDOM = range(6)
UP, DOWN, UPDOWN = range(3)
LEN_16TH, LEN_8TH, LEN_4TH, LEN_HALF, LEN_BAR, LEN_2BARS, LEN_4BARS, LEN_HOLD = range(8)
Q_OFF, Q_32, Q_16, Q_8, Q_4, Q_2, Q_BAR = range(7)


def pattern(steps):
    """Gate pattern from a string of eight steps, 'x' open, '.' closed, step 0 first."""
    assert len(steps) == 8
    return sum(1 << i for i, c in enumerate(steps) if c == "x")


# --------------------------------------------------------------------------------------------
# Building blocks of a Gesture. Each returns the fields it sets; a Gesture is their union on top
# of the defaults. Stutter is on in a fresh Gesture, so washes and sweeps of the live signal
# switch it off with dry().

def stutter(division, kind=STRAIGHT, smoothing=8, reverse=False):
    return {"stutter.on": 1, "stutter.division": division, "stutter.divisionType": kind,
            "stutter.smoothing": smoothing, "stutter.reverse": 1 if reverse else 0}


def dry():
    return {"stutter.on": 0}


def gate(division=D16, depth=100, attack=2, release=30, steps="x.x.x.x."):
    return {"gate.on": 1, "gate.division": division, "gate.depth": depth, "gate.attack": attack,
            "gate.release": release, "gate.pattern": pattern(steps)}


def filt(cutoff, kind=LOWPASS, resonance=30, sweep=0.0):
    return {"filter.on": 1, "filter.type": kind, "filter.cutoff": cutoff,
            "filter.resonance": resonance, "filter.mod": sweep}


def pitch(semitones, glide=80):
    return {"pitch.on": 1, "pitch.semitones": semitones, "pitch.glide": glide}


def delay(division=D8, feedback=40, tone=4000, mix=35, pingpong=True):
    return {"delay.on": 1, "delay.division": division, "delay.feedback": feedback,
            "delay.filterFreq": tone, "delay.mix": mix, "delay.pingpong": 1 if pingpong else 0}


def crush(bits=8, rate=4, mix=100):
    return {"crush.on": 1, "crush.bits": bits, "crush.rate": rate, "crush.mix": mix}


def tape(curve=50):
    return {"tape.on": 1, "tape.curve": curve}


def reverb(size=50, damp=50, mix=30):
    return {"reverb.on": 1, "reverb.size": size, "reverb.damp": damp, "reverb.mix": mix}


def divide(factor=HALF, bars=BAR1, smoothing=15):
    return {"divide.on": 1, "divide.factor": factor, "divide.bars": bars, "divide.smoothing": smoothing}


def flanger(rate=0.25, depth=6, feedback=30, mix=50, stereo=True):
    return {"flanger.on": 1, "flanger.rate": rate, "flanger.depth": depth,
            "flanger.feedback": feedback, "flanger.mix": mix, "flanger.stereo": 1 if stereo else 0}


def drive(amount=35, tone=50, mix=100):
    return {"drive.on": 1, "drive.amount": amount, "drive.tone": tone, "drive.mix": mix}


def ring(freq=220, mix=60):
    return {"ringmod.on": 1, "ringmod.freq": freq, "ringmod.mix": mix}


def motion(target, shape=LINE, direction=UP, amount=50):
    return {"motion.target": target, "motion.shape": shape, "motion.direction": direction,
            "motion.amount": amount}


def macros(repeat=50, movement=50, space=50, destroy=0):
    return {"macro.repeat": repeat, "macro.movement": movement, "macro.space": space,
            "macro.destroy": destroy}


def gesture(name, colour, *parts):
    values = {field: DEFAULTS[field] for field in FIELDS}
    for part in parts:
        for key, value in part.items():
            assert key in values, key
            values[key] = value
    return {"name": name, "colour": colour, "values": values}


# Pad colours (index into the pad palette), one per family of sound, so a set reads at a glance.
C_ROLL, C_CHOP, C_FILTER, C_PITCH, C_ECHO, C_SPACE, C_DIRT, C_TAPE, C_DIVIDE, C_WARP, C_RING, \
    C_GLITCH, C_RISE, C_FALL, C_REVERSE, C_MIX = range(16)


# --------------------------------------------------------------------------------------------
# The presets. Each function returns its Gestures in pad order (bank A first).

def snare_roll():
    """A drum roll that tightens pad by pad: eighths, sixteenths, thirty-seconds, sixty-fourths,
    then the same in triplets, then rolls that rise in pitch, open up and buzz out. Every roll
    swells in from quiet (Volume up), like a drummer building the roll."""
    roll = lambda division, kind=STRAIGHT, swell=35: (
        stutter(division, kind, smoothing=3), motion(M_VOLUME, ACCEL, UP, swell))
    return [
        gesture("Roll 1/8", C_ROLL, *roll(D8, swell=25)),
        gesture("Roll 1/16", C_ROLL, *roll(D16, swell=35)),
        gesture("Roll 1/32", C_ROLL, *roll(D32, swell=45)),
        gesture("Roll 1/64", C_ROLL, *roll(D64, swell=55)),
        gesture("Roll 8T", C_ROLL, *roll(D8, TRIPLET, 25)),
        gesture("Roll 16T", C_ROLL, *roll(D16, TRIPLET, 35)),
        gesture("Roll 32T", C_ROLL, *roll(D32, TRIPLET, 45)),
        gesture("Roll 16D", C_ROLL, *roll(D16, DOTTED, 30)),
        gesture("Riser Roll", C_RISE, stutter(D32, smoothing=3), pitch(6, 0), motion(M_PITCH, ACCEL, UP, 50)),
        gesture("Open Roll", C_FILTER, stutter(D64, smoothing=2), filt(400, HIGHPASS, 25, 2.5),
                reverb(45, 40, 20), motion(M_VOLUME, ACCEL, UP, 60)),
        gesture("Roll to Echo", C_ECHO, stutter(D32, smoothing=3), delay(D16, 45, 6000, 30),
                motion(M_DELAY, ACCEL, UP, 80)),
        gesture("Buzz Roll", C_DIRT, stutter(D64, smoothing=1.5), crush(10, 2, 40),
                motion(M_VOLUME, LINE, UP, 100)),
    ]


def fill_factory():
    """Twelve different drum fills: plain and reversed repeats, triplet chops, falling and rising
    filters, a pitch drop, an echo fill, a lo-fi fill and a fill that stops like tape."""
    return [
        gesture("Stutter 16", C_ROLL, stutter(D16, smoothing=4)),
        gesture("Back 8", C_REVERSE, stutter(D8, smoothing=6, reverse=True)),
        gesture("Triplet Chop", C_CHOP, stutter(D16, TRIPLET, 4), gate(D16, 100, 1, 25, "x.xx.xx.")),
        gesture("Close Down", C_FILTER, stutter(D32, smoothing=3), filt(6000, LOWPASS, 45, -3)),
        gesture("Dotted Echo", C_ECHO, stutter(D8, DOTTED, 5), delay(D16, 35, 5000, 30)),
        gesture("Drop Fill", C_PITCH, stutter(D16, smoothing=4), pitch(-12, 250)),
        gesture("Chop 4", C_CHOP, stutter(D4, smoothing=6), gate(D32, 100, 0.5, 15, "xx.xx.x.")),
        gesture("Back 32", C_REVERSE, stutter(D32, smoothing=2, reverse=True)),
        gesture("Dirty 16", C_DIRT, stutter(D16, smoothing=3), crush(6, 3, 70)),
        gesture("Lift 8T", C_RISE, stutter(D8, TRIPLET, 4), filt(300, HIGHPASS, 30, 2)),
        gesture("Halt", C_TAPE, stutter(D64, smoothing=2), tape(70)),
        gesture("Throw 16", C_SPACE, stutter(D16, smoothing=4), reverb(60, 40, 35),
                motion(M_VOLUME, DECEL, DOWN, 70)),
    ]


def micro_cuts():
    """Tiny loops and hard, short gates: the drum hit cut into slivers. Sharp edges (1-2 ms
    smoothing, fast gate attack) keep the clicks of the cuts."""
    return [
        gesture("Sliver 32", C_GLITCH, stutter(D32, smoothing=1)),
        gesture("Sliver 64", C_GLITCH, stutter(D64, smoothing=1)),
        gesture("Cut 32T", C_GLITCH, stutter(D32, TRIPLET, 1)),
        gesture("Gate 32", C_CHOP, stutter(D8, smoothing=2), gate(D32, 100, 0.2, 4, "x.x.x.x.")),
        gesture("Gate 64", C_CHOP, stutter(D8, smoothing=2), gate(D64, 100, 0.1, 2, "xx..xx..")),
        gesture("Skip Gate", C_CHOP, stutter(D16, smoothing=1.5), gate(D32, 100, 0.2, 5, "x..x..x.")),
        gesture("Rev Sliver", C_REVERSE, stutter(D32, smoothing=1, reverse=True)),
        gesture("Band Cut", C_FILTER, stutter(D32, smoothing=1), filt(1800, BANDPASS, 55, 0)),
        gesture("Bit Cut", C_DIRT, stutter(D64, smoothing=1), crush(7, 2, 80)),
        gesture("Click Gate", C_CHOP, dry(), gate(D64, 100, 0.1, 1.5, "x.......")),
        gesture("Stair Cuts", C_GLITCH, stutter(D16, smoothing=1), gate(D64, 90, 0.1, 3, "xxx.xx.x"),
                motion(M_GATE, LINE, UP, 70)),
        gesture("Last Sliver", C_TAPE, stutter(D64, smoothing=1), tape(85)),
    ]


def concrete_break():
    """Breakbeat repeats made hard and grey: crushed, band-limited, chopped on the sixteenths."""
    return [
        gesture("Break 4", C_ROLL, stutter(D4, smoothing=5), crush(10, 2, 60)),
        gesture("Break 8", C_ROLL, stutter(D8, smoothing=4), crush(9, 3, 70)),
        gesture("Break 16", C_ROLL, stutter(D16, smoothing=3), crush(8, 3, 75)),
        gesture("Rubble", C_DIRT, stutter(D32, smoothing=2), crush(6, 6, 90)),
        gesture("Slab Gate", C_CHOP, stutter(D8, smoothing=3), gate(D16, 100, 0.5, 12, "x.xxx.x."),
                crush(8, 4, 60)),
        gesture("Grey Band", C_FILTER, stutter(D16, smoothing=3), filt(1400, BANDPASS, 50, 0), crush(9, 2, 50)),
        gesture("Low Rumble", C_FILTER, stutter(D4, smoothing=6), filt(380, LOWPASS, 45, 0), macros(destroy=20)),
        gesture("Back Slab", C_REVERSE, stutter(D8, smoothing=4, reverse=True), crush(8, 4, 70)),
        gesture("Pneumatic", C_CHOP, stutter(D32, TRIPLET, 2), gate(D32, 100, 0.3, 6, "xx.xx.xx"),
                crush(6, 5, 80)),
        gesture("Rebar Drop", C_PITCH, stutter(D16, smoothing=3), pitch(-7, 150), crush(8, 4, 70)),
        gesture("Dust Cloud", C_SPACE, stutter(D8, smoothing=4), crush(7, 5, 60), reverb(40, 70, 25)),
        gesture("Demolish", C_DIRT, stutter(D16, smoothing=2), crush(5, 8, 100), macros(destroy=45),
                motion(M_CRUSH, ACCEL, UP, 70)),
    ]


def gentle_motion():
    """The live signal keeps playing and just breathes: slow, shallow filter drifts, soft gates
    and faint echoes. Nothing loops, nothing jumps."""
    return [
        gesture("Warm Drift", C_FILTER, dry(), filt(3500, LOWPASS, 20, -0.8), motion(M_CUTOFF, SCURVE, UPDOWN, 25)),
        gesture("Air Drift", C_FILTER, dry(), filt(250, HIGHPASS, 15, 0.8), motion(M_CUTOFF, SCURVE, UPDOWN, 20)),
        gesture("Soft Pulse", C_CHOP, dry(), gate(D8, 35, 12, 90, "x.x.x.x.")),
        gesture("Soft 16ths", C_CHOP, dry(), gate(D16, 30, 8, 60, "xx.xxx.x")),
        gesture("Faint Echo", C_ECHO, dry(), delay(D4, 30, 3000, 18)),
        gesture("Faint Verb", C_SPACE, dry(), reverb(45, 60, 18)),
        gesture("Band Sway", C_FILTER, dry(), filt(1500, BANDPASS, 25, 0), motion(M_CUTOFF, SCURVE, UPDOWN, 35)),
        gesture("Lean In", C_FILTER, dry(), filt(2200, LOWPASS, 25, 1.2)),
        gesture("Lean Out", C_FILTER, dry(), filt(6000, LOWPASS, 20, -1.5)),
        gesture("Swell", C_MIX, dry(), motion(M_VOLUME, SCURVE, UP, 30), reverb(35, 60, 15)),
        gesture("Tide Gate", C_CHOP, dry(), gate(D4, 40, 20, 150, "x.x.x.x."), motion(M_GATE, SCURVE, UPDOWN, 60)),
        gesture("Halo", C_SPACE, dry(), filt(5000, LOWPASS, 15, 0), delay(D8, 25, 2500, 15), reverb(55, 55, 20)),
    ]


def slow_bloom():
    """Sounds that open like a flower: filters that unfold over the whole Gesture, reverb that
    grows underneath, echoes that fade in."""
    return [
        gesture("Bloom", C_RISE, dry(), filt(350, LOWPASS, 25, 3.0), reverb(60, 50, 25)),
        gesture("Petal", C_RISE, dry(), filt(500, LOWPASS, 35, 2.5), motion(M_CUTOFF, DECEL, UP, 30)),
        gesture("Unfold", C_RISE, dry(), filt(900, HIGHPASS, 10, -2.0), reverb(55, 45, 20)),
        gesture("Dew Echo", C_ECHO, dry(), delay(D4, 35, 3500, 25), motion(M_DELAY, DECEL, UP, 70)),
        gesture("Open Sky", C_SPACE, dry(), reverb(75, 40, 35), motion(M_VOLUME, DECEL, UP, 25)),
        gesture("Blossom", C_RISE, dry(), filt(250, LOWPASS, 45, 3.5), delay(D8, 30, 3000, 15)),
        gesture("Morning", C_FILTER, dry(), filt(700, BANDPASS, 30, 2.0), reverb(50, 60, 20)),
        gesture("Slow Loop", C_ROLL, stutter(D2, smoothing=40), filt(600, LOWPASS, 20, 2.5)),
        gesture("Ripen", C_RISE, dry(), filt(400, LOWPASS, 30, 2.0), motion(M_CUTOFF, ACCEL, UP, 35),
                reverb(45, 55, 18)),
        gesture("Pollen", C_ECHO, dry(), delay(D8, 40, 5000, 20), reverb(60, 40, 22)),
        gesture("Sunrise", C_RISE, dry(), filt(300, LOWPASS, 20, 3.8), motion(M_VOLUME, DECEL, UP, 40),
                reverb(70, 50, 28)),
        gesture("Full Bloom", C_SPACE, dry(), filt(1200, LOWPASS, 20, 2.5), delay(D4, 45, 3000, 22),
                reverb(80, 45, 35)),
    ]


def velvet_chop():
    """Soft-edged gates: chops with slow attacks and long releases, shallow enough to keep the
    groove underneath, rounded off by a gentle low-pass."""
    return [
        gesture("Velvet 8", C_CHOP, dry(), gate(D8, 60, 10, 80, "x.x.x.x."), filt(7000, LOWPASS, 15, 0)),
        gesture("Velvet 16", C_CHOP, dry(), gate(D16, 55, 6, 60, "x.x.x.x."), filt(7000, LOWPASS, 15, 0)),
        gesture("Skip", C_CHOP, dry(), gate(D16, 50, 5, 55, "xx.x.xx."), filt(6500, LOWPASS, 15, 0)),
        gesture("Shuffle", C_CHOP, dry(), gate(D16, 55, 4, 50, "x.xx.xx."), filt(6000, LOWPASS, 15, 0)),
        gesture("Lilt", C_CHOP, dry(), gate(D8, 45, 12, 100, "xx.xx.x.")),
        gesture("Pillow", C_CHOP, dry(), gate(D4, 65, 20, 160, "x.x.x.x."), filt(4000, LOWPASS, 20, 0)),
        gesture("Satin Loop", C_ROLL, stutter(D4, smoothing=30), gate(D16, 40, 8, 70, "x.xxx.xx")),
        gesture("Hush", C_CHOP, dry(), gate(D8, 70, 15, 120, "x...x..."), reverb(40, 60, 15)),
        gesture("Plush Band", C_FILTER, dry(), gate(D16, 45, 6, 60, "x.x.x.x."), filt(1600, BANDPASS, 20, 0)),
        gesture("Fade Chop", C_CHOP, dry(), gate(D16, 70, 5, 60, "x.x.x.x."), motion(M_GATE, SCURVE, UP, 80)),
        gesture("Echo Chop", C_ECHO, dry(), gate(D8, 55, 10, 90, "x.xx.x.x"), delay(D8, 25, 3500, 18)),
        gesture("Silk 8T", C_CHOP, stutter(D8, TRIPLET, 25), gate(D16, 35, 10, 80, "xx.xx.xx")),
    ]


def half_light():
    """Dim, wide washes: long dark reverbs, slow echoes, octave-down shadows, everything fading
    in slowly and blurred by a closed low-pass."""
    return [
        gesture("Dusk", C_SPACE, dry(), filt(2500, LOWPASS, 15, 0), reverb(85, 70, 55), macros(space=70)),
        gesture("Long Shadow", C_PITCH, dry(), pitch(-12, 400), reverb(90, 65, 60), macros(space=70)),
        gesture("Grey Echo", C_ECHO, dry(), delay(D4, 65, 1800, 40), reverb(70, 70, 35)),
        gesture("Fog Loop", C_ROLL, stutter(D1, smoothing=50), filt(1800, LOWPASS, 10, 0), reverb(90, 75, 60)),
        gesture("Candle", C_SPACE, dry(), motion(M_VOLUME, DECEL, UP, 60), reverb(80, 60, 50), delay(D2, 50, 2500, 25)),
        gesture("Low Tide", C_ECHO, dry(), filt(900, LOWPASS, 20, 0), delay(D2, 70, 1500, 45), macros(space=65)),
        gesture("Dim Halo", C_SPACE, dry(), filt(3000, LOWPASS, 10, -1.0), reverb(95, 55, 65), macros(space=80)),
        gesture("Veil", C_FILTER, dry(), filt(600, LOWPASS, 35, 1.5), reverb(85, 65, 45)),
        gesture("Umbra", C_PITCH, stutter(D2, smoothing=50), pitch(-12, 500), reverb(90, 70, 55)),
        gesture("Far Lamp", C_ECHO, dry(), filt(400, HIGHPASS, 10, 0), delay(D4, 60, 2200, 45), reverb(75, 60, 40)),
        gesture("Night Fall", C_FALL, dry(), filt(5000, LOWPASS, 20, -3.0), reverb(88, 70, 50), delay(D4, 55, 2000, 30)),
        gesture("Eclipse", C_SPACE, dry(), motion(M_VOLUME, SCURVE, UPDOWN, 70), reverb(100, 60, 70), macros(space=90)),
    ]


def freefall():
    """Everything drops: pitch sinks an octave or two, filters close, the tape winds down and the
    reverb catches the fall. Made for the breakdown where the floor disappears."""
    return [
        gesture("Drop Octave", C_FALL, dry(), pitch(-12, 450)),
        gesture("Drop Two", C_FALL, dry(), pitch(-24, 500), reverb(60, 50, 25)),
        gesture("Sink", C_FALL, dry(), filt(9000, LOWPASS, 35, -4.0)),
        gesture("Spin Down", C_TAPE, dry(), tape(40)),
        gesture("Plunge", C_FALL, dry(), pitch(-12, 150), motion(M_PITCH, ACCEL, DOWN, 50), macros(movement=60)),
        gesture("Trapdoor", C_TAPE, stutter(D4, smoothing=8), tape(25)),
        gesture("Gravity", C_FALL, dry(), pitch(-7, 300), filt(6000, LOWPASS, 30, -3.0), reverb(55, 55, 25)),
        gesture("Fall Apart", C_FALL, stutter(D8, smoothing=6), pitch(-12, 350), gate(D16, 80, 2, 40, "xx.xx.x.")),
        gesture("Deep End", C_SPACE, dry(), pitch(-12, 500), filt(1500, LOWPASS, 25, -2.0), reverb(85, 70, 45)),
        gesture("Last Spin", C_TAPE, dry(), tape(80), reverb(70, 60, 30)),
        gesture("Dive Loop", C_FALL, stutter(D2, smoothing=15), pitch(-24, 500), filt(4000, LOWPASS, 30, -2.0)),
        gesture("Hit Floor", C_TAPE, stutter(D8, smoothing=5), tape(55), filt(5000, LOWPASS, 40, -3.5),
                motion(M_VOLUME, ACCEL, DOWN, 40)),
    ]


def ping_pong_alley():
    """Echoes bounced left and right: throws at every division, feedback that piles up, echoes
    that sweep in over the transition."""
    return [
        gesture("Bounce 8", C_ECHO, dry(), delay(D8, 45, 5000, 40)),
        gesture("Bounce 16", C_ECHO, dry(), delay(D16, 50, 6000, 40)),
        gesture("Bounce 4", C_ECHO, dry(), delay(D4, 55, 4000, 45)),
        gesture("Long Alley", C_ECHO, dry(), delay(D4, 75, 3000, 50), motion(M_DELAY, ACCEL, UP, 70)),
        gesture("Throw 8", C_ECHO, stutter(D8, smoothing=5), delay(D8, 60, 4500, 55),
                motion(M_VOLUME, DECEL, DOWN, 60)),
        gesture("Throw 16", C_ECHO, stutter(D16, smoothing=4), delay(D16, 60, 5500, 55),
                motion(M_VOLUME, DECEL, DOWN, 60)),
        gesture("Dark Bounce", C_ECHO, dry(), delay(D8, 65, 1500, 45), filt(2500, LOWPASS, 20, 0)),
        gesture("Thin Bounce", C_ECHO, dry(), delay(D16, 55, 9000, 45), filt(700, HIGHPASS, 25, 0)),
        gesture("Echo Build", C_RISE, dry(), delay(D16, 70, 6000, 40), motion(M_DELAY, ACCEL, UP, 100),
                filt(200, HIGHPASS, 20, 2.0)),
        gesture("Half Alley", C_ECHO, dry(), delay(D2, 60, 3500, 50), reverb(45, 50, 20)),
        gesture("Chop Bounce", C_CHOP, dry(), gate(D16, 100, 1, 25, "x..x..x."), delay(D16, 55, 5000, 45)),
        gesture("Exit Alley", C_SPACE, dry(), delay(D8, 80, 2500, 55), reverb(70, 55, 35),
                motion(M_VOLUME, SCURVE, DOWN, 50)),
    ]


def static_bloom():
    """A voice broken into radio static that then blooms out: crushed, band-limited slivers,
    glitchy gates and a reverb that opens behind them."""
    return [
        gesture("Static 32", C_GLITCH, stutter(D32, smoothing=1.5), crush(6, 6, 80)),
        gesture("Radio Band", C_FILTER, dry(), filt(1800, BANDPASS, 60, 0), crush(7, 4, 60)),
        gesture("Syllable", C_GLITCH, stutter(D16, smoothing=2), gate(D32, 100, 0.3, 6, "xx.x.xx.")),
        gesture("Bloom Static", C_SPACE, stutter(D32, smoothing=2), crush(5, 8, 70), reverb(80, 40, 45),
                motion(M_CRUSH, DECEL, DOWN, 70)),
        gesture("Stammer", C_GLITCH, stutter(D64, smoothing=1), crush(8, 3, 50)),
        gesture("Tiny Voice", C_PITCH, stutter(D32, smoothing=1.5), pitch(12, 20), filt(2500, BANDPASS, 40, 0)),
        gesture("Crackle", C_DIRT, dry(), crush(4, 12, 55), gate(D64, 80, 0.2, 3, "x.xx..x.")),
        gesture("Flicker", C_GLITCH, stutter(D16, TRIPLET, 2), crush(7, 5, 70), motion(M_CRUSH, RANDOM, UP, 80)),
        gesture("Glass Word", C_SPACE, stutter(D32, smoothing=2), filt(3000, HIGHPASS, 30, 0), reverb(85, 30, 50)),
        gesture("Tuning", C_FILTER, dry(), filt(1200, BANDPASS, 70, 0), crush(8, 3, 50),
                motion(M_CUTOFF, RANDOM, UP, 60)),
        gesture("Back Word", C_REVERSE, stutter(D16, smoothing=2, reverse=True), crush(6, 5, 60),
                reverb(60, 40, 30)),
        gesture("Full Static", C_DIRT, stutter(D64, smoothing=1), crush(3, 16, 90), reverb(90, 35, 55),
                macros(destroy=30)),
    ]


def first_pulse():
    """A first set to play on stage: one clear move per pad, from repeats to sweeps to throws, so
    a newcomer hears every basic trick once."""
    return [
        gesture("Repeat 4", C_ROLL, stutter(D4, smoothing=6)),
        gesture("Repeat 8", C_ROLL, stutter(D8, smoothing=5)),
        gesture("Repeat 16", C_ROLL, stutter(D16, smoothing=4)),
        gesture("Repeat 32", C_ROLL, stutter(D32, smoothing=3)),
        gesture("Reverse 8", C_REVERSE, stutter(D8, smoothing=6, reverse=True)),
        gesture("Low Sweep", C_FILTER, dry(), filt(8000, LOWPASS, 40, -3.5)),
        gesture("High Sweep", C_FILTER, dry(), filt(150, HIGHPASS, 35, 3.5)),
        gesture("Gate 16", C_CHOP, dry(), gate(D16, 100, 1, 25, "x.x.x.x.")),
        gesture("Echo Throw", C_ECHO, dry(), delay(D8, 55, 5000, 45)),
        gesture("Verb Throw", C_SPACE, dry(), reverb(75, 50, 45)),
        gesture("Octave Down", C_PITCH, dry(), pitch(-12, 120)),
        gesture("Tape Stop", C_TAPE, dry(), tape(50)),
    ]


def wide_flange():
    """Slow, deep flanging spread across the stereo field and sunk into reverb: jet sweeps that
    take whole bars, with washes around them."""
    return [
        gesture("Jet Wash", C_WARP, dry(), flanger(0.1, 10, 55, 60), reverb(75, 50, 40)),
        gesture("Slow Jet", C_WARP, dry(), flanger(0.05, 14, 65, 65), reverb(60, 55, 25)),
        gesture("Wide Sky", C_WARP, dry(), flanger(0.2, 8, 40, 50), reverb(90, 45, 55), macros(space=70)),
        gesture("Tidal", C_WARP, dry(), flanger(0.08, 12, 70, 60), delay(D4, 55, 3000, 30)),
        gesture("Mirror", C_WARP, dry(), flanger(0.3, 6, 50, 55), delay(D8, 45, 4000, 25), reverb(70, 50, 35)),
        gesture("Cloud Loop", C_ROLL, stutter(D2, smoothing=45), flanger(0.12, 11, 60, 60), reverb(85, 55, 50)),
        gesture("Drift Down", C_WARP, dry(), flanger(0.06, 13, 60, 60), pitch(-12, 500), reverb(85, 60, 50)),
        gesture("Hollow", C_WARP, dry(), flanger(0.15, 4, 80, 70), filt(3000, LOWPASS, 20, 0), reverb(70, 65, 40)),
        gesture("Swirl", C_WARP, dry(), flanger(0.4, 9, 55, 55), motion(M_VOLUME, SCURVE, UPDOWN, 50), reverb(80, 50, 45)),
        gesture("Glass Jet", C_WARP, dry(), flanger(0.18, 3, 75, 60), filt(600, HIGHPASS, 20, 0), reverb(90, 30, 50)),
        gesture("Long Jet", C_WARP, dry(), flanger(0.03, 15, 70, 70), delay(D2, 60, 2500, 35), macros(space=75)),
        gesture("Breath", C_SPACE, dry(), flanger(0.1, 7, 35, 45), reverb(95, 55, 65), motion(M_VOLUME, DECEL, UP, 50)),
    ]


def tape_sick():
    """A sick tape machine: wow and flutter (a fast shallow flanger and a randomly wandering
    pitch), dulled highs, sagging pitch, and tape stops that grind the music to a halt."""
    warble = lambda rate=1.5, depth=2.5: flanger(rate, depth, 0, 100, False)

    def wow(amount=8, sag=0, glide=40):
        return {**pitch(sag, glide), **motion(M_PITCH, RANDOM, UP, amount)}

    return [
        gesture("Warble", C_TAPE, dry(), warble(), wow(8), filt(6000, LOWPASS, 15, 0)),
        gesture("Sick Stop", C_TAPE, dry(), warble(2.0, 2), tape(35)),
        gesture("Sag", C_TAPE, dry(), pitch(-1.5, 450), warble(1.2, 3), filt(5000, LOWPASS, 20, 0)),
        gesture("Slow Stop", C_TAPE, dry(), tape(15), filt(7000, LOWPASS, 15, -1.5)),
        gesture("Flutter", C_TAPE, dry(), warble(6.5, 0.8), wow(5)),
        gesture("Wow Loop", C_TAPE, stutter(D4, smoothing=12), warble(0.8, 4), wow(12)),
        gesture("Stretched", C_TAPE, dry(), warble(1.0, 3.5), wow(10, -3, 500), filt(4000, LOWPASS, 20, 0)),
        gesture("Eaten Tape", C_DIRT, dry(), warble(3.0, 2), crush(10, 3, 45), tape(60)),
        gesture("Late Stop", C_TAPE, stutter(D8, smoothing=6), tape(90)),
        gesture("Melted", C_TAPE, dry(), pitch(-5, 500), warble(0.6, 6), reverb(55, 70, 25), tape(35)),
        gesture("Dropout", C_TAPE, dry(), warble(), gate(D16, 85, 3, 40, "xxx.xx.x"), motion(M_GATE, RANDOM, UP, 70)),
        gesture("Dead Deck", C_TAPE, dry(), pitch(-12, 500), warble(1.5, 3), tape(20), filt(3000, LOWPASS, 25, -2.0)),
    ]


def quantum_divide():
    """Half-time, third-time and double-time copies of the last bars, stacked into a build: the
    later pads divide faster and sweep the filter up over two bars."""
    return [
        gesture("Half 1", C_DIVIDE, dry(), divide(HALF, BAR1)),
        gesture("Third 1", C_DIVIDE, dry(), divide(THIRD, BAR1)),
        gesture("Double 1", C_DIVIDE, dry(), divide(DOUBLE, BAR1)),
        gesture("Half 2", C_DIVIDE, dry(), divide(HALF, BARS2)),
        gesture("Double 2", C_DIVIDE, dry(), divide(DOUBLE, BARS2)),
        gesture("Double 4", C_DIVIDE, dry(), divide(DOUBLE, BARS4)),
        gesture("Lift Half", C_RISE, dry(), divide(HALF, BAR1), filt(200, HIGHPASS, 30, 3.0)),
        gesture("Lift Double", C_RISE, dry(), divide(DOUBLE, BAR1), filt(300, HIGHPASS, 35, 3.0),
                motion(M_CUTOFF, ACCEL, UP, 50)),
        gesture("Split 16", C_CHOP, dry(), divide(DOUBLE, BAR1), gate(D16, 100, 1, 20, "xxx.xxx."),
                filt(400, HIGHPASS, 30, 2.5)),
        gesture("Quantum 32", C_CHOP, dry(), divide(DOUBLE, BAR1), gate(D32, 100, 0.5, 8, "x.x.x.x."),
                filt(600, HIGHPASS, 35, 2.5), motion(M_VOLUME, ACCEL, UP, 50)),
        gesture("Phase Echo", C_ECHO, dry(), divide(THIRD, BARS2), delay(D8, 55, 5000, 35)),
        gesture("Collapse", C_FALL, dry(), divide(HALF, BARS4), filt(9000, LOWPASS, 35, -3.5), reverb(60, 50, 30)),
    ]


def detune_drop():
    """Detuned layers that slide: chorused pitch drops in, then the pitch climbs back up through
    the build so the drop can land."""
    detune = lambda: flanger(0.6, 3, 15, 50, True)
    return [
        gesture("Detune", C_WARP, dry(), detune()),
        gesture("Slide -1", C_PITCH, dry(), pitch(-1, 400), detune()),
        gesture("Slide -5", C_PITCH, dry(), pitch(-5, 350), detune()),
        gesture("Slide -12", C_FALL, dry(), pitch(-12, 500), detune()),
        gesture("Climb", C_RISE, dry(), pitch(-12, 0), motion(M_PITCH, ACCEL, UP, 100), macros(movement=50)),
        gesture("Climb Loop", C_RISE, stutter(D8, smoothing=4), pitch(-6, 0), motion(M_PITCH, ACCEL, UP, 50), detune()),
        gesture("Tense", C_RISE, dry(), pitch(1, 500), detune(), filt(300, HIGHPASS, 30, 2.5)),
        gesture("Wind Up", C_RISE, stutter(D16, smoothing=3), pitch(-6, 0), motion(M_PITCH, LINE, UP, 50),
                filt(400, HIGHPASS, 25, 2.0)),
        gesture("Sour Echo", C_ECHO, dry(), pitch(-0.5, 200), detune(), delay(D8, 55, 4000, 35)),
        gesture("Drop Zone", C_FALL, stutter(D4, smoothing=8), pitch(-24, 500), filt(6000, LOWPASS, 35, -3.0)),
        gesture("Rise 32", C_RISE, stutter(D32, smoothing=2), pitch(6, 0), motion(M_PITCH, ACCEL, UP, 50), reverb(50, 40, 20)),
        gesture("Release", C_SPACE, dry(), pitch(12, 500), detune(), reverb(80, 45, 45), motion(M_VOLUME, DECEL, DOWN, 60)),
    ]


def riser_console():
    """A desk full of risers: high-pass sweeps, repeats that tighten from quarters to
    thirty-seconds, rising pitch and swelling echoes, each spread over four bars."""
    return [
        gesture("Sweep Up", C_RISE, dry(), filt(80, HIGHPASS, 35, 4.0)),
        gesture("Sweep Res", C_RISE, dry(), filt(120, HIGHPASS, 70, 4.0), motion(M_CUTOFF, ACCEL, UP, 40)),
        gesture("Tighten 4", C_ROLL, stutter(D4, smoothing=6), filt(100, HIGHPASS, 30, 3.0)),
        gesture("Tighten 8", C_ROLL, stutter(D8, smoothing=5), filt(150, HIGHPASS, 30, 3.0)),
        gesture("Tighten 16", C_ROLL, stutter(D16, smoothing=3), filt(200, HIGHPASS, 35, 3.0)),
        gesture("Tighten 32", C_ROLL, stutter(D32, smoothing=2), filt(300, HIGHPASS, 40, 3.0)),
        gesture("Pitch Rise", C_RISE, dry(), pitch(0, 0), motion(M_PITCH, ACCEL, UP, 100)),
        gesture("Echo Swell", C_ECHO, dry(), delay(D16, 70, 7000, 40), motion(M_DELAY, ACCEL, UP, 100)),
        gesture("Verb Swell", C_SPACE, dry(), reverb(80, 30, 45), filt(250, HIGHPASS, 25, 3.0), macros(space=70)),
        gesture("Gate Rise", C_CHOP, dry(), gate(D32, 100, 0.5, 10, "x.x.x.x."), motion(M_GATE, ACCEL, DOWN, 100),
                filt(150, HIGHPASS, 30, 3.0)),
        gesture("Full Riser", C_RISE, stutter(D16, smoothing=3), filt(200, HIGHPASS, 45, 3.5), pitch(6, 0),
                motion(M_PITCH, ACCEL, UP, 50), reverb(60, 35, 30)),
        gesture("Launch", C_RISE, stutter(D32, TRIPLET, 2), filt(400, HIGHPASS, 50, 3.5),
                motion(M_VOLUME, ACCEL, UP, 100), delay(D16, 60, 8000, 30)),
    ]


def reverse_tide():
    """Everything runs backwards and swells in: reversed loops of the last beats that rise out of
    silence into a reverb, the classic backwards build into the next section."""
    swell = lambda amount=100: motion(M_VOLUME, ACCEL, UP, amount)
    return [
        gesture("Back Beat", C_REVERSE, stutter(D4, smoothing=20, reverse=True), swell(70)),
        gesture("Back Half", C_REVERSE, stutter(D2, smoothing=30, reverse=True), swell()),
        gesture("Back Bar", C_REVERSE, stutter(D1, smoothing=40, reverse=True), swell(), reverb(70, 50, 35)),
        gesture("Back 8", C_REVERSE, stutter(D8, smoothing=10, reverse=True), swell(60)),
        gesture("Undertow", C_REVERSE, stutter(D2, smoothing=30, reverse=True), swell(),
                filt(300, LOWPASS, 25, 3.5)),
        gesture("Ebb", C_REVERSE, stutter(D1, smoothing=50, reverse=True), swell(),
                flanger(0.15, 9, 50, 50), reverb(80, 50, 40)),
        gesture("Rising Tide", C_RISE, stutter(D4, smoothing=25, reverse=True), swell(),
                filt(150, HIGHPASS, 30, 3.0), delay(D8, 45, 5000, 25)),
        gesture("Suck Back", C_REVERSE, stutter(D2, smoothing=35, reverse=True), motion(M_VOLUME, IMPULSE, DOWN, 100),
                reverb(60, 50, 30)),
        gesture("Half Tide", C_DIVIDE, dry(), divide(HALF, BAR1, 30), swell(90), reverb(65, 55, 30)),
        gesture("Back Echo", C_ECHO, stutter(D4, smoothing=20, reverse=True), swell(), delay(D4, 60, 3500, 45)),
        gesture("Tide Turns", C_REVERSE, stutter(D1, smoothing=50, reverse=True), motion(M_VOLUME, SCURVE, UPDOWN, 100),
                reverb(85, 50, 45)),
        gesture("Wave Break", C_SPACE, stutter(D2, smoothing=40, reverse=True), swell(), reverb(95, 40, 60),
                macros(space=80)),
    ]


def drovakpreset1():
    """A performer's own working set from the twelve-pad days: the moves a set leans on, with
    the computer keys of the pads saved along with it."""
    return [
        gesture(None, None, stutter(D8, smoothing=5)),
        gesture(None, None, stutter(D16, smoothing=4)),
        gesture(None, None, stutter(D16, TRIPLET, 3), gate(D32, 100, 0.5, 12, "xx.xx.xx")),
        gesture(None, None, stutter(D8, smoothing=6, reverse=True)),
        gesture(None, None, dry(), filt(7000, LOWPASS, 45, -3.5)),
        gesture(None, None, dry(), filt(150, HIGHPASS, 40, 3.5)),
        gesture(None, None, dry(), delay(D8, 55, 4500, 45)),
        gesture(None, None, dry(), reverb(80, 50, 45)),
        gesture(None, None, dry(), divide(HALF, BAR1)),
        gesture(None, None, dry(), flanger(0.3, 8, 55, 55)),
        gesture(None, None, stutter(D4, smoothing=8), pitch(-12, 300)),
        gesture(None, None, dry(), tape(45)),
    ]


def gravel_pit():
    """Grit, rubble and heavy machinery: hard drive, coarse crushing, low ring-mod growl and the
    Destroy crusher, chopped into the groove."""
    return [
        gesture("Gravel", C_DIRT, dry(), drive(70, 40, 100), crush(7, 4, 60)),
        gesture("Grind 16", C_DIRT, stutter(D16, smoothing=2), drive(80, 35), crush(5, 6, 80)),
        gesture("Pit Growl", C_RING, dry(), ring(45, 55), drive(60, 30)),
        gesture("Crusher", C_DIRT, dry(), crush(3, 10, 90), macros(destroy=40)),
        gesture("Shovel", C_CHOP, stutter(D8, smoothing=3), gate(D16, 100, 0.5, 15, "xx.x.xx."), drive(75, 45)),
        gesture("Bedrock", C_FILTER, dry(), filt(300, LOWPASS, 65, 0), drive(90, 25), crush(8, 3, 50)),
        gesture("Rock Drill", C_RING, stutter(D64, smoothing=1), ring(70, 70), crush(6, 5, 70)),
        gesture("Landslide", C_FALL, dry(), pitch(-12, 400), drive(70, 35), crush(5, 8, 70), tape(50)),
        gesture("Quarry", C_DIRT, stutter(D4, smoothing=4), drive(85, 60), motion(M_CRUSH, ACCEL, UP, 90), crush(4, 12, 100)),
        gesture("Sandblast", C_DIRT, dry(), crush(4, 20, 70), filt(2500, HIGHPASS, 30, 0), drive(50, 80)),
        gesture("Excavator", C_RING, stutter(D16, TRIPLET, 2), ring(30, 60), drive(80, 40), macros(destroy=55)),
        gesture("Cave In", C_DIRT, stutter(D32, smoothing=1), drive(100, 30), crush(2, 30, 100), macros(destroy=80),
                motion(M_VOLUME, DECEL, DOWN, 50)),
    ]


def formant_twist():
    """A voice twisted through resonant vowels: band-passes that sweep between formants, ring-mod
    metallics, small pitch bends and syllable-sized loops."""
    vowel = lambda cutoff, res=75: filt(cutoff, BANDPASS, res, 0)
    return [
        gesture("Ah to Ee", C_FILTER, dry(), vowel(700), motion(M_CUTOFF, SCURVE, UP, 80)),
        gesture("Oo to Ah", C_FILTER, dry(), vowel(400), motion(M_CUTOFF, SCURVE, UPDOWN, 80)),
        gesture("Yoy", C_FILTER, stutter(D8, smoothing=3), vowel(900, 80), motion(M_CUTOFF, SCURVE, UPDOWN, 100)),
        gesture("Wah 16", C_FILTER, stutter(D16, smoothing=2), vowel(1200, 70), motion(M_CUTOFF, RANDOM, UP, 70)),
        gesture("Robot", C_RING, dry(), ring(330, 50), vowel(1500, 50)),
        gesture("Metal Mouth", C_RING, stutter(D32, smoothing=1.5), ring(880, 45)),
        gesture("Chipmunk", C_PITCH, dry(), pitch(7, 60), vowel(2200, 55)),
        gesture("Ogre", C_PITCH, dry(), pitch(-7, 60), vowel(500, 60)),
        gesture("Bend Up", C_PITCH, stutter(D16, smoothing=2), pitch(5, 250), motion(M_PITCH, DECEL, UP, 30)),
        gesture("Syllables", C_GLITCH, stutter(D32, TRIPLET, 1.5), vowel(1000, 65), motion(M_CUTOFF, RANDOM, UP, 90)),
        gesture("Twist Echo", C_ECHO, dry(), vowel(800, 70), motion(M_CUTOFF, SCURVE, UPDOWN, 80), delay(D8, 50, 3000, 35)),
        gesture("Talkbox", C_RING, stutter(D16, smoothing=2), ring(150, 35), vowel(600, 80),
                motion(M_CUTOFF, LINE, UPDOWN, 100), drive(30, 60)),
    ]


def night_console():
    """A late-night performance desk: dark filters, warm drive, echoes at dotted feel and long
    reverbs, with the usual repeats and stops, named for what they do."""
    return [
        gesture("Repeat 8", C_ROLL, stutter(D8, smoothing=5), filt(5000, LOWPASS, 20, 0)),
        gesture("Repeat 8T", C_ROLL, stutter(D8, TRIPLET, 4), filt(5000, LOWPASS, 20, 0)),
        gesture("Repeat 16", C_ROLL, stutter(D16, smoothing=3), drive(25, 40, 60)),
        gesture("Reverse 4", C_REVERSE, stutter(D4, smoothing=12, reverse=True), reverb(60, 60, 25)),
        gesture("Dark Sweep", C_FILTER, dry(), filt(6000, LOWPASS, 50, -3.5), drive(30, 35, 70)),
        gesture("Low Hum", C_RING, dry(), ring(55, 25), filt(1500, LOWPASS, 30, 0)),
        gesture("Night Echo", C_ECHO, dry(), delay(D8, 60, 2500, 40), filt(3500, LOWPASS, 20, 0)),
        gesture("Night Verb", C_SPACE, dry(), reverb(85, 70, 45), filt(2800, LOWPASS, 20, 0)),
        gesture("Warm Chop", C_CHOP, dry(), gate(D16, 80, 3, 45, "x.xx.x.x"), drive(35, 40, 70)),
        gesture("Sub Drop", C_FALL, dry(), pitch(-12, 300), filt(2000, LOWPASS, 30, -2.0)),
        gesture("Power Down", C_TAPE, dry(), tape(50), filt(6000, LOWPASS, 25, -2.0)),
        gesture("Smoke", C_WARP, dry(), flanger(0.12, 9, 45, 45), reverb(80, 70, 40), drive(20, 35, 50)),
    ]


def stage_ready():
    """The everyday performance set: every module once, at settings that sit in a mix, laid out
    repeats first, then sweeps, throws, colours and exits."""
    return [
        gesture("Roll 8", C_ROLL, stutter(D8, smoothing=5)),
        gesture("Roll 16", C_ROLL, stutter(D16, smoothing=4)),
        gesture("Roll 32", C_ROLL, stutter(D32, smoothing=2)),
        gesture("Backspin", C_REVERSE, stutter(D4, smoothing=10, reverse=True)),
        gesture("Filter Out", C_FILTER, dry(), filt(9000, LOWPASS, 45, -4.0)),
        gesture("Filter In", C_FILTER, dry(), filt(100, HIGHPASS, 45, 4.0)),
        gesture("Echo Out", C_ECHO, dry(), delay(D8, 60, 4500, 50), motion(M_VOLUME, DECEL, DOWN, 40)),
        gesture("Verb Out", C_SPACE, dry(), reverb(85, 50, 55)),
        gesture("Half Time", C_DIVIDE, dry(), divide(HALF, BAR1)),
        gesture("Crunch", C_DIRT, stutter(D16, smoothing=3), drive(55, 55), crush(8, 3, 50)),
        gesture("Jet", C_WARP, dry(), flanger(0.35, 8, 60, 55)),
        gesture("Stop", C_TAPE, dry(), tape(50)),
    ]


# --- the four 64-Gesture presets ------------------------------------------------------------

DIVISION_NAMES = ["1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"]


def torvix_divisions():
    """A map of musical divisions. Bank A: straight repeats from a whole bar down to 1/64, forwards
    and backwards. Bank B: triplet and dotted repeats. Bank C: the divide module, every factor over
    one, two and four bars. Bank D: gates at every division with the same patterns, so the rhythm
    of each division can be compared pad by pad."""
    bank_a = []
    for division in range(7):
        bank_a.append(gesture("Rep " + DIVISION_NAMES[division], C_ROLL,
                              stutter(division, smoothing=max(1.5, 12 - 1.6 * division))))
    for division in range(7):
        bank_a.append(gesture("Rev " + DIVISION_NAMES[division], C_REVERSE,
                              stutter(division, smoothing=max(1.5, 12 - 1.6 * division), reverse=True)))
    bank_a.append(gesture("Rep 1/16 HP", C_RISE, stutter(D16, smoothing=3), filt(300, HIGHPASS, 35, 3.0)))
    bank_a.append(gesture("Rep 1/32 LP", C_FALL, stutter(D32, smoothing=2), filt(9000, LOWPASS, 35, -3.5)))

    bank_b = []
    for division in range(1, 7):
        bank_b.append(gesture("Trip " + DIVISION_NAMES[division], C_ROLL,
                              stutter(division, TRIPLET, max(1.5, 10 - 1.4 * division))))
    for division in range(1, 7):
        bank_b.append(gesture("Dot " + DIVISION_NAMES[division], C_CHOP,
                              stutter(division, DOTTED, max(1.5, 10 - 1.4 * division))))
    bank_b.append(gesture("Trip Rev 8", C_REVERSE, stutter(D8, TRIPLET, 5, reverse=True)))
    bank_b.append(gesture("Dot Rev 8", C_REVERSE, stutter(D8, DOTTED, 5, reverse=True)))
    bank_b.append(gesture("Trip Echo", C_ECHO, stutter(D16, TRIPLET, 3), delay(D8, 45, 5000, 30)))
    bank_b.append(gesture("Dot Echo", C_ECHO, stutter(D16, DOTTED, 3), delay(D16, 45, 5000, 30)))

    bank_c = []
    factor_names = {HALF: "/2", THIRD: "/3", DOUBLE: "x2"}
    bar_names = {BAR1: "1B", BARS2: "2B", BARS4: "4B"}
    for factor in (HALF, THIRD, DOUBLE):
        for bars in (BAR1, BARS2, BARS4):
            bank_c.append(gesture("Div %s %s" % (factor_names[factor], bar_names[bars]), C_DIVIDE,
                                  dry(), divide(factor, bars, 15)))
    bank_c.append(gesture("Div /2 Verb", C_SPACE, dry(), divide(HALF, BAR1, 25), reverb(70, 50, 35)))
    bank_c.append(gesture("Div x2 Rise", C_RISE, dry(), divide(DOUBLE, BAR1), filt(200, HIGHPASS, 35, 3.0)))
    bank_c.append(gesture("Div /3 Echo", C_ECHO, dry(), divide(THIRD, BAR1), delay(D8, 50, 4000, 35)))
    bank_c.append(gesture("Div /2 Drop", C_FALL, dry(), divide(HALF, BARS2), filt(8000, LOWPASS, 35, -3.0)))
    bank_c.append(gesture("Div x2 Gate", C_CHOP, dry(), divide(DOUBLE, BAR1), gate(D16, 100, 1, 20, "x.xxx.xx")))
    bank_c.append(gesture("Div /3 Flange", C_WARP, dry(), divide(THIRD, BAR1, 25), flanger(0.2, 8, 50, 50)))
    bank_c.append(gesture("Div /3 Tape", C_TAPE, dry(), divide(THIRD, BAR1), tape(60)))

    bank_d = []
    for division in range(1, 7):
        bank_d.append(gesture("Gate " + DIVISION_NAMES[division], C_CHOP,
                              dry(), gate(division, 100, 1, max(4, 60 - 9 * division), "x.x.x.x.")))
    bank_d.append(gesture("Gate 3+3+2", C_CHOP, dry(), gate(D16, 100, 1, 25, "x..x..x.")))
    bank_d.append(gesture("Gate Clave", C_CHOP, dry(), gate(D16, 100, 1, 25, "x..x...x")))
    bank_d.append(gesture("Gate Offbeat", C_CHOP, dry(), gate(D8, 100, 1, 30, ".x.x.x.x")))
    bank_d.append(gesture("Gate Gallop", C_CHOP, dry(), gate(D16, 100, 1, 20, "x.xxx.xx")))
    bank_d.append(gesture("Gate Tresillo", C_CHOP, dry(), gate(D8, 100, 1, 35, "x..x..x.")))
    bank_d.append(gesture("Gate Fade", C_CHOP, dry(), gate(D16, 100, 1, 25, "x.x.x.x."), motion(M_GATE, LINE, UP, 100)))
    bank_d.append(gesture("Gate Roll", C_ROLL, stutter(D8, smoothing=4), gate(D32, 100, 0.5, 10, "xxx.xxx.")))
    bank_d.append(gesture("Gate Echo", C_ECHO, dry(), gate(D16, 100, 1, 20, "x..x..x."), delay(D16, 50, 5000, 40)))
    bank_d.append(gesture("Gate Crush", C_DIRT, dry(), gate(D32, 100, 0.5, 8, "xx.x.xx."), crush(8, 4, 60)))
    bank_d.append(gesture("Gate Verb", C_SPACE, dry(), gate(D8, 100, 2, 40, "x.x.x.x."), reverb(80, 50, 45)))

    gestures = bank_a + bank_b + bank_c + bank_d
    assert len(bank_a) == len(bank_b) == len(bank_c) == len(bank_d) == 16, \
        [len(bank_a), len(bank_b), len(bank_c), len(bank_d)]
    return gestures


def chaos_engine():
    """Controlled chaos in four banks of rising intensity: A twitches (random gates and filters),
    B mutates (random pitch and crush curves over repeats), C collides (ring mod, divide and drive
    together) and D is the engine at full tilt with the Destroy crusher. Every pad uses the Random
    Motion shape somewhere, so no two hits sound the same."""
    gestures = []

    # A: twitch. Light repeats with randomly wandering filters and gates.
    twitch_filters = [(LOWPASS, 2500), (HIGHPASS, 600), (BANDPASS, 1400), (LOWPASS, 900)]
    twitch_repeats = [D8, D16, D16, D32]
    for i in range(16):
        kind, cutoff = twitch_filters[i % 4]
        division = twitch_repeats[i // 4]
        parts = [stutter(division, TRIPLET if i % 3 == 2 else STRAIGHT, 3), filt(cutoff, kind, 45 + 5 * (i % 4), 0),
                 motion(M_CUTOFF, RANDOM, UP, 70 + 2 * i)]
        if i % 2 == 1:
            parts.append(gate(D32, 90, 0.5, 10, ["xx.x.xx.", "x.xxx..x", "xxx..x.x", "x..xx.xx"][(i // 2) % 4]))
        gestures.append(gesture("Twitch %d" % (i + 1), C_GLITCH, *parts))

    # B: mutate. Repeats whose pitch and grit wander at random.
    for i in range(16):
        division = [D16, D32, D8, D64][i % 4]
        parts = [stutter(division, STRAIGHT, 2, reverse=(i % 5 == 4)),
                 pitch([0, -5, 7, -12][i // 4], 40),
                 motion(M_PITCH if i % 2 == 0 else M_CRUSH, RANDOM, UP, 60 + 2 * i),
                 crush(10 - (i // 4), 2 + i // 2, 60)]
        if i % 4 == 3:
            parts.append(delay(D16, 55, 6000, 30))
        gestures.append(gesture("Mutate %d" % (i + 1), C_PITCH, *parts))

    # C: collide. Ring mod, divide and drive against each other.
    ring_freqs = [90, 180, 360, 720]
    for i in range(16):
        parts = [ring(ring_freqs[i % 4] * (1 + i // 8), 40 + 3 * (i % 8)),
                 drive(40 + 3 * i, 35 + 2 * (i % 8), 80)]
        if i // 4 in (0, 2):
            parts += [dry(), divide([HALF, THIRD, DOUBLE, DOUBLE][i % 4], BAR1, 10)]
        else:
            parts.append(stutter([D16, D32, D16, D64][i % 4], TRIPLET if i % 2 else STRAIGHT, 2))
        parts.append(motion([M_VOLUME, M_GATE, M_CUTOFF, M_PITCH][i // 4], RANDOM, UP, 80))
        if i // 4 == 1:
            parts.append(gate(D32, 100, 0.3, 6, "xx.xx.x."))
        if i // 4 == 2:
            parts.append(filt(1200, BANDPASS, 60, 0))
        if i // 4 == 3:
            parts.append(pitch(12 if i % 2 else -12, 20))
        gestures.append(gesture("Collide %d" % (i + 1), C_RING, *parts))

    # D: full tilt. Everything at once, the Destroy crusher rising across the bank.
    for i in range(16):
        parts = [stutter([D32, D64, D16, D32][i % 4], [STRAIGHT, STRAIGHT, TRIPLET, DOTTED][i // 4], 1, reverse=(i % 3 == 0)),
                 crush(6 - 0.25 * i, 4 + 2 * i, 90),
                 drive(70 + 2 * i, 50, 100),
                 motion([M_PITCH, M_CRUSH, M_CUTOFF, M_GATE][i % 4], RANDOM, UP, 100),
                 macros(destroy=20 + 5 * i)]
        if i % 4 == 0:
            parts.append(pitch(0, 20))
        if i % 4 == 2:
            parts.append(filt(1500, BANDPASS, 70, 0))
        if i % 4 == 3:
            parts.append(gate(D64, 100, 0.1, 3, "x.xx.xxx"))
        if i % 2 == 1:
            parts.append(ring(40 + 25 * i, 50))
        if i >= 12:
            parts.append(tape(30 + 15 * (i - 12)))
        gestures.append(gesture("Tilt %d" % (i + 1), C_DIRT, *parts))

    return gestures


def cloud_chamber():
    """Vapour trails in four banks: A clouds (slow-motion washes of the live signal), B shimmer
    (pitched-up ghosts in long reverbs), C frozen (whole-bar loops held and blurred), D fog (dark,
    low, half-speed echoes). Slow motion curves everywhere, nothing hard-edged."""
    gestures = []

    for i in range(16):
        size = 70 + 2 * i
        parts = [dry(), reverb(size, 45 + i, 40 + 2 * i), motion(M_VOLUME, [DECEL, SCURVE, SCURVE, DECEL][i % 4],
                                                                   [UP, UPDOWN, UP, UPDOWN][i % 4], 40 + 2 * i),
                 macros(space=60 + 2 * i)]
        if i % 2 == 0:
            parts.append(delay([D4, D2][i // 8], 50 + i, 3000, 30))
        if i % 4 == 1:
            parts.append(flanger(0.05 + 0.01 * i, 10, 50, 45))
        if i % 4 == 3:
            parts.append(filt(2000 + 250 * i, LOWPASS, 15, 0))
        gestures.append(gesture("Cloud %d" % (i + 1), C_SPACE, *parts))

    shimmer = [12, 7, 12, 5, 19, 12, 24, 7]
    for i in range(16):
        parts = [dry(), pitch(shimmer[i % 8], 300 + 12 * i), reverb(85 + i % 10, 30, 55 + i),
                 filt(500 + 50 * i, HIGHPASS, 15, 0), macros(space=75)]
        if i >= 8:
            parts.append(motion(M_PITCH, SCURVE, UPDOWN, 10))
        if i % 3 == 0:
            parts.append(delay(D4, 55, 6000, 30))
        gestures.append(gesture("Shimmer %d" % (i + 1), C_PITCH, *parts))

    for i in range(16):
        parts = [stutter([D1, D2, D1, D4][i % 4], STRAIGHT, 50, reverse=(i % 4 == 2)),
                 reverb(90, 50, 50 + i), motion(M_VOLUME, SCURVE, UPDOWN, 50 + 3 * i)]
        if i % 2 == 1:
            parts.append(flanger(0.04 + 0.01 * i, 12, 60, 50))
        if i >= 8:
            parts.append(filt(3000 - 150 * (i - 8), LOWPASS, 20, -1.0))
        if i % 4 == 3:
            parts.append(delay(D2, 60, 2500, 35))
        gestures.append(gesture("Frozen %d" % (i + 1), C_SPACE, *parts))

    for i in range(16):
        parts = [dry(), filt(700 + 60 * i, LOWPASS, 20, -0.5), delay([D4, D2, D4, D8][i % 4], 65, 1500 + 100 * i, 40),
                 reverb(80, 80, 45), macros(space=70)]
        if i % 2 == 0:
            parts.append(divide(HALF, [BAR1, BARS2][(i // 2) % 2], 40))
        if i % 4 == 1:
            parts.append(pitch(-12, 500))
        if i % 4 == 3:
            parts.append(motion(M_CUTOFF, SCURVE, UPDOWN, 40))
        gestures.append(gesture("Fog %d" % (i + 1), C_FALL, *parts))

    return gestures


def drovak_destructor():
    """The flagship wrecking set. Bank A: drive and crush at every strength. Bank B: ring-mod
    metal and broken gates. Bank C: collapses: tape stops, pitch dives and filters slamming shut.
    Bank D: the Destroy macro on everything, climbing pad by pad to total ruin."""
    gestures = []

    for i in range(16):
        parts = [drive(30 + 4 * i, 30 + 3 * (i % 8), 100), crush(12 - 0.6 * i, 1 + i, 50 + 3 * i)]
        parts.append(stutter([D8, D16, D16, D32][i % 4], STRAIGHT, 2) if i % 2 else dry())
        if i % 4 == 3:
            parts.append(filt(2000, BANDPASS, 55, 0))
        gestures.append(gesture("Wreck %d" % (i + 1), C_DIRT, *parts))

    for i in range(16):
        parts = [ring(35 + 60 * i, 50 + 2 * i),
                 gate([D16, D32, D64, D32][i % 4], 100, 0.2, 6, ["xx.x.xx.", "x.xxx.x.", "xxx..xx.", "x..x.xxx"][i // 4]),
                 drive(50, 60, 70)]
        parts.append(stutter(D16, TRIPLET, 2) if i % 3 == 1 else dry())
        if i >= 12:
            parts.append(motion(M_GATE, RANDOM, UP, 90))
        gestures.append(gesture("Metal %d" % (i + 1), C_RING, *parts))

    for i in range(16):
        kind = i % 4
        if kind == 0:
            parts = [dry(), tape(20 + 5 * i), drive(60, 40)]
        elif kind == 1:
            parts = [dry(), pitch(-12 - (i // 4) * 4, 300), crush(6, 6, 70)]
        elif kind == 2:
            parts = [stutter(D8, smoothing=4), filt(12000, LOWPASS, 60, -4.0), drive(70, 30)]
        else:
            parts = [stutter(D16, smoothing=2), tape(60), pitch(-24, 500), crush(5, 10, 80)]
        parts.append(motion(M_VOLUME, ACCEL, DOWN, 30 + 4 * i))
        gestures.append(gesture("Collapse %d" % (i + 1), C_FALL, *parts))

    for i in range(16):
        parts = [stutter([D16, D32, D64, D32][i % 4], STRAIGHT, 1), drive(80, 45), macros(destroy=30 + 4.5 * i)]
        if i % 2:
            parts.append(ring(60 + 10 * i, 40))
        if i % 4 == 2:
            parts.append(crush(4, 12, 100))
        if i >= 12:
            parts.append(motion(M_CRUSH, ACCEL, UP, 100))
            parts.append(crush(3, 20, 100))
        gestures.append(gesture("Ruin %d" % (i + 1), C_DIRT, *parts))

    return gestures


# --------------------------------------------------------------------------------------------
# The 27 presets in the order of the embedded-resource index, with their category, file format
# and the plug-in-wide settings they were saved with.

def preset(name, category, fmt, compose, length=LEN_HOLD, quantize=Q_16, latch=0, gain=0.0, **extra):
    return dict(name=name, category=category, format=fmt, compose=compose, length=length,
                quantize=quantize, latch=latch, gain=gain, **extra)


PAD_KEYS_1 = [ord(c) for c in "QWERASDFZXCV"]

PRESETS = [
    preset("Torvix Divisions", "", 3, torvix_divisions),
    preset("Chaos Engine", "", 3, chaos_engine, gain=-3.0),
    preset("Cloud Chamber", "", 3, cloud_chamber, quantize=Q_4),
    preset("Concrete Break", "", 1, concrete_break, gain=-1.5),
    preset("Detune Drop", "Build Ups", 2, detune_drop, length=LEN_BAR, quantize=Q_4),
    preset("Fill Factory", "Drum Fills", 1, fill_factory),
    preset("First Pulse", "Live Performance", 1, first_pulse),
    preset("Formant Twist", "Vocal Glitch", 3, formant_twist),
    preset("Freefall", "Breakdowns", 2, freefall, length=LEN_2BARS, quantize=Q_4),
    preset("Gentle Motion", "Subtle Movement", 1, gentle_motion, quantize=Q_8),
    preset("Gravel Pit", "Destruction", 3, gravel_pit, gain=-4.5),
    preset("Half Light", "Ambient", 2, half_light, quantize=Q_4),
    preset("Micro Cuts", "Drum Fills", 1, micro_cuts, quantize=Q_32),
    preset("Night Console", "Live Performance", 3, night_console, latch=1),
    preset("Ping Pong Alley", "Transitions", 2, ping_pong_alley, length=LEN_2BARS, quantize=Q_4),
    preset("Quantum Divide", "Build Ups", 2, quantum_divide, length=LEN_2BARS, quantize=Q_BAR),
    preset("Reverse Tide", "Transitions", 2, reverse_tide, length=LEN_BAR, quantize=Q_BAR),
    preset("Riser Console", "Build Ups", 2, riser_console, length=LEN_4BARS, quantize=Q_BAR),
    preset("Slow Bloom", "Subtle Movement", 2, slow_bloom, quantize=Q_4),
    preset("Snare Roll", "Drum Fills", 2, snare_roll),
    preset("Stage Ready", "Live Performance", 3, stage_ready, latch=1),
    preset("Static Bloom", "Vocal Glitch", 2, static_bloom, quantize=Q_32),
    preset("Drovak Destructor", "", 3, drovak_destructor, gain=-4.5),
    preset("Drovakpreset1", "Live Performance", 2, drovakpreset1, pad_keys=PAD_KEYS_1),
    preset("Tape Sick", "Breakdowns", 2, tape_sick, length=LEN_BAR, quantize=Q_4),
    preset("Velvet Chop", "Subtle Movement", 1, velvet_chop, quantize=Q_8),
    preset("Wide Flange", "Ambient", 2, wide_flange, quantize=Q_4),
]

SIXTY_FOUR = {"Torvix Divisions", "Chaos Engine", "Cloud Chamber", "Drovak Destructor"}

# Mappings older versions kept in the state; loading a preset must never install them.
LEGACY_MAPPINGS = {
    "First Pulse": {0: 1, 1: 2},
    "Snare Roll": {0: 1},
    "Drovakpreset1": {0: 74, 1: 71, 2: 91, 3: 93, 8: 128 + 60},
}


# --------------------------------------------------------------------------------------------
# Checking and writing.

def snap(parameter_id, value):
    """The value as the parameter can hold it: on its step grid and inside its range; values
    outside the range are a design mistake and stop the generator."""
    low, high, step = RANGES[parameter_id]
    if not (low - 1e-9 <= value <= high + 1e-9):
        sys.exit("%s = %r is outside %r..%r" % (parameter_id, value, low, high))
    value = round(value / step) * step
    return min(high, max(low, round(value, 4)))


def number(value):
    """A number as the plug-in writes it: the 32-bit float it held, printed as a double."""
    as_float = struct.unpack("<f", struct.pack("<f", float(value)))[0]
    return repr(as_float)


def escape(text):
    out = []
    for character in text:
        if character == "&":
            out.append("&amp;")
        elif character == '"':
            out.append("&quot;")
        elif character == "<":
            out.append("&lt;")
        elif character == ">":
            out.append("&gt;")
        elif ord(character) < 32 or ord(character) > 126:
            out.append("&#%d;" % ord(character))
        else:
            out.append(character)
    return "".join(out)


def element(indent, tag, attributes, children=None):
    """One element in the framework's default text format: attributes wrapped once a line has
    grown past 60 characters, children indented by two blanks, CR LF line ends."""
    text = " " * indent + "<" + tag
    line_length = 0
    for key, value in attributes:
        if line_length > 60:
            text += "\r\n" + " " * (indent + len(tag) + 1)
            line_length = 0
        piece = ' %s="%s"' % (key, escape(value))
        text += piece
        line_length += len(piece)
    if not children:
        return text + "/>"
    text += ">"
    for child in children:
        text += "\r\n" + child
    return text + "\r\n" + " " * indent + "</" + tag + ">"


def stored_fields(fmt):
    if fmt == 1:
        return [f for f in FIELDS if not f.startswith(OLD_MODULES)]
    if fmt == 2:
        return [f for f in FIELDS if not f.startswith(NEW_MODULES)]
    return list(FIELDS)


def stored_parameters(fmt):
    ids = [p[0] for p in PARAMETERS if p[0] not in NEVER_STORED]
    if fmt == 1:
        ids = [i for i in ids if not i.startswith(OLD_MODULES)]
    elif fmt == 2:
        ids = [i for i in ids if not i.startswith(NEW_MODULES)]
    return ids


def check_gestures(spec, gestures):
    fmt = spec["format"]
    expected = 64 if spec["name"] in SIXTY_FOUR else 12
    if len(gestures) != expected:
        sys.exit("%s has %d Gestures, not %d" % (spec["name"], len(gestures), expected))
    stored = set(stored_fields(fmt))
    for index, g in enumerate(gestures):
        for field, value in g["values"].items():
            if field not in stored and value != DEFAULTS[field]:
                sys.exit("%s pad %d sets %s, which format %d cannot store" % (spec["name"], index + 1, field, fmt))
        if g["name"] is not None and len(g["name"]) > 14:
            sys.exit("%s pad %d: name %r is too long for a pad" % (spec["name"], index + 1, g["name"]))
        values = g["values"]
        where = "%s pad %d" % (spec["name"], index + 1)
        target = values["motion.target"]
        if target != M_OFF:
            # The curve only reaches a module that plays.
            needs = {M_CUTOFF: "filter.on", M_PITCH: "pitch.on", M_GATE: "gate.on", M_CRUSH: "crush.on",
                     M_DELAY: "delay.on"}.get(target)
            if needs is not None and values[needs] < 0.5:
                sys.exit("%s: its Motion curve moves %s, which is off" % (where, needs))
            if values["motion.amount"] <= 0:
                sys.exit("%s: a Motion target without amount" % where)
        if values["stutter.on"] > 0.5 and values["divide.on"] > 0.5:
            sys.exit("%s: divide replaces the stutter's loop, so both on wastes the stutter" % where)
        on = [f for f in FIELDS if f.endswith(".on") and g["values"][f] > 0.5]
        touched = g["values"]["motion.target"] != 0 or any(g["values"][m] != DEFAULTS[m] for m in FIELDS[56:])
        if not on and not touched:
            sys.exit("%s pad %d does nothing" % (spec["name"], index + 1))


def root_attributes(spec, gestures):
    fmt = spec["format"]
    attributes = []
    mappings = LEGACY_MAPPINGS.get(spec["name"], {})
    if fmt == 1:
        attributes += [("uiTheme", "1"), ("uiAdvancedMode", "0")]
    if fmt == 2:
        attributes += [("uiAdvancedMode", "1"), ("uiHeight", "720")]
    if fmt in (1, 2):
        attributes += [("macroCC%d" % k, str(mappings.get(k, -1))) for k in range(12)]
    if "pad_keys" in spec:
        attributes += [("padKey%d" % pad, str(key)) for pad, key in enumerate(spec["pad_keys"])]
    if fmt == 3:
        attributes += [("generateIntensity", "1"), ("generateLocks", "0"), ("uiHeight", "760"),
                       ("uiLiteHeight", "640"), ("uiActiveBank", "0"),
                       ("currentPresetName", escape(spec["name"]))]
    attributes.append(("presetCategory", spec["category"]))
    return attributes


def render(spec):
    gestures = spec["compose"]()
    check_gestures(spec, gestures)
    fmt = spec["format"]

    selected = gestures[0]["values"]
    plugin_wide = {
        "global.enabled": 1, "global.dryWet": 100, "global.outputGain": spec["gain"],
        "global.triggerMode": 0, "global.gestureLength": spec["length"], "global.quantize": spec["quantize"],
        "global.latch": spec["latch"], "global.limiter": 1, "stutter.trigger": 0, "clock.bpm": 120,
    }

    params = []
    ids = stored_parameters(fmt)
    # Format 2 kept its PARAMs in the order the parameters were made; the others sorted them.
    if fmt != 2:
        ids = sorted(ids)
    for parameter_id in ids:
        value = plugin_wide[parameter_id] if parameter_id in plugin_wide else selected[parameter_id]
        params.append(element(2, "PARAM", [("id", parameter_id), ("value", number(snap(parameter_id, value)))]))

    fields = stored_fields(fmt)
    nodes = []
    for slot, g in enumerate(gestures):
        attributes = []
        if fmt in (2, 3):
            # A set never renamed keeps the "G1".."G12" pad names of its time.
            name = g["name"] if g["name"] is not None else "G%d" % (slot + 1)
            colour = g["colour"] if g["colour"] is not None else slot % 16
            attributes += [("name", name), ("colour", str(colour))]
        attributes += [(f.replace(".", "_"), number(snap(f, g["values"][f]))) for f in fields]
        nodes.append(element(4, "GESTURE", attributes))

    children = params + [element(2, "GESTURES", [("selectedGesture", "0")], nodes)]
    document = element(0, "VexlineState", root_attributes(spec, gestures), children)
    expected_params = {1: 53, 2: 63, 3: 70}[fmt]
    assert len(params) == expected_params, (spec["name"], len(params))
    return '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n' + document + "\r\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "resources", "presets")
    os.makedirs(folder, exist_ok=True)
    assert len(PRESETS) == 27
    for spec in PRESETS:
        text = render(spec)
        path = os.path.join(folder, spec["name"] + ".vexline")
        with open(path, "wb") as out:
            out.write(text.encode("utf-8"))
        print("%-20s %6d bytes" % (spec["name"], len(text)))


if __name__ == "__main__":
    main()
