#pragma once

namespace vx::audiopath
{
/** How many routines runMathRoutine goes round. */
inline constexpr int kNumMathRoutines = 14;

/** Runs one of the math library's routines that the block starting a Gesture calls (sines, exponentials,
    powers, roundings), on an argument of the kind it gets there, and answers its result; the caller keeps
    the result, so the call is made. The library's code and tables lie outside the audio path's code, so
    prefetching that code does not bring them in: the first block of a Gesture after a rest would wait
    for each routine to come from memory. index: 0..kNumMathRoutines - 1 (any other runs none);
    x: any value in 0..1, which spreads the arguments over the ranges the routines are used in. */
double runMathRoutine (int index, float x) noexcept;
} // namespace vx::audiopath
