#pragma once

#include <string>

/** What tovi-ltc check reads and how it answers. */
struct CheckSettings
{
    std::string inputPath; // "-" means standard input
    int channel = 1;       // counted from 1
    bool json = false;

    bool readsStandardInput() const noexcept { return inputPath == "-"; }
};
