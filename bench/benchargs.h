/*
 * Scans argv afresh on each call and keeps no parsed state, so the first match from the left wins
 * and an option nobody asks for is passed over silently.
 */
#pragma once

#include <cstdlib>
#include <cstring>

// The benchmarks' command lines: "--name value" or "--name=value", and flags.

inline long argument(int argc, char **argv, const char *name, long fallback)
{
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        // The '=' must follow the name directly, so --seconds does not match --seconds-max=5.
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return std::strtol(argv[i] + length + 1, nullptr, 10);
        if (std::strcmp(argv[i], name) == 0 && i + 1 < argc)
            return std::strtol(argv[i + 1], nullptr, 10);
    }
    return fallback;
}

inline bool flag(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}
