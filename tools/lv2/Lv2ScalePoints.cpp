// Rewrites the scale points of the LV2 bundle's description in the units the
// plug-in reads.
//
// JUCE 7.0.5 describes a stepped parameter's choices as scale points whose
// values are normalised (0, 0.2, ... 1) beside a range in the parameter's own
// units (0 ... 5), and its LV2 wrapper reads what a host sends in those units.
// A host that offers the scale points as a list (jalv, Carla) would send 0.6
// for the fourth of six choices, which the plug-in reads as the first. Each
// parameter whose scale points are one for each whole number of its range
// gets those numbers as their values, as LV2 means them; every other line of
// the file stays as it is.
//
// Usage: tovi_lv2_scale_points BUNDLE/dsp.ttl

#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    /** The blocks of the description: runs of lines between empty lines. */
    std::vector<std::vector<std::string>> readBlocks (std::istream& in)
    {
        std::vector<std::vector<std::string>> blocks (1);

        for (std::string line; std::getline (in, line);)
        {
            if (line.empty())
                blocks.emplace_back();
            else
                blocks.back().push_back (line);
        }

        return blocks;
    }

    void rewriteScalePoints (std::vector<std::string>& block)
    {
        static const std::regex minimumLine (R"(^\s*lv2:minimum (-?[0-9]+)\s*;?\s*$)");
        static const std::regex maximumLine (R"(^\s*lv2:maximum (-?[0-9]+)\s*;?\s*$)");
        static const std::regex valueLine (R"(^(\s*rdf:value )[^ ;]+( ;.*)$)");

        long minimum = 0, maximum = 0;
        bool hasMinimum = false, hasMaximum = false;
        std::vector<size_t> values;
        std::smatch match;

        for (size_t i = 0; i < block.size(); ++i)
        {
            if (std::regex_match (block[i], match, minimumLine))
            {
                minimum = std::stol (match[1]);
                hasMinimum = true;
            }
            else if (std::regex_match (block[i], match, maximumLine))
            {
                maximum = std::stol (match[1]);
                hasMaximum = true;
            }
            else if (std::regex_match (block[i], valueLine))
            {
                values.push_back (i);
            }
        }

        if (! hasMinimum || ! hasMaximum || values.size() < 2 || maximum - minimum + 1 != (long) values.size())
            return;

        for (size_t k = 0; k < values.size(); ++k)
        {
            auto& line = block[values[k]];
            std::regex_match (line, match, valueLine);
            line = match[1].str() + std::to_string (minimum + (long) k) + match[2].str();
        }
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tovi_lv2_scale_points BUNDLE/dsp.ttl\n";
        return 2;
    }

    std::ifstream in (argv[1]);

    if (! in)
    {
        std::cerr << "tovi_lv2_scale_points: cannot read " << argv[1] << "\n";
        return 2;
    }

    auto blocks = readBlocks (in);
    in.close();

    std::ostringstream text;

    for (size_t b = 0; b < blocks.size(); ++b)
    {
        rewriteScalePoints (blocks[b]);

        for (const auto& line : blocks[b])
            text << line << "\n";

        if (b + 1 < blocks.size())
            text << "\n";
    }

    std::ofstream out (argv[1], std::ios::trunc);
    out << text.str();
    out.close();

    if (! out)
    {
        std::cerr << "tovi_lv2_scale_points: cannot write " << argv[1] << "\n";
        return 2;
    }

    return 0;
}
