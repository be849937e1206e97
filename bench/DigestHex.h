// SPDX-License-Identifier: GPL-3.0-or-later
// A digest as the lower-case hex the benchmark's .expect files hold.
#pragma once

#include <cstdio>
#include <string>

inline std::string DigestHex(const unsigned char* digest, unsigned length)
{
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}
