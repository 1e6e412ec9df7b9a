// Sanitizer options every fuzz target runs with, whoever starts it: run.sh, or someone replaying
// a finding by hand.

extern "C" const char* __asan_default_options()
{
    // A single allocation of more than 512 MB is a finding. libFuzzer's -malloc_limit_mb holds only
    // while it checks every input for leaks, which run.sh turns off for the targets that run every
    // input on one processor.
    return "max_allocation_size_mb=512";
}
