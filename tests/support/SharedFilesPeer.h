#pragma once

/** The test runner started with this argument is a peer process of the shared-file tests: it
    makes a processor on the user folders it inherits and carries out the commands it reads, one
    a line, answering each with a line that begins "ok". */
inline constexpr const char* kSharedFilesPeerArgument = "--shared-files-peer";

int runSharedFilesPeer();
