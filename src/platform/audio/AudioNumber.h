#pragma once
// Numbers in audio log lines, written the short way ("1.5", not "1.500000").
#include <cstdio>
#include <string>

inline std::string AudioNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
