#include "PrintableText.h"

namespace
{
    /** Length of the valid UTF-8 sequence at text[i] and its code point, or 0. */
    size_t decodeUtf8 (const std::string& text, size_t i, uint32_t& codePoint) noexcept
    {
        const auto byte = [&text] (size_t k) { return static_cast<uint32_t> (static_cast<unsigned char> (text[k])); };
        const auto lead = byte (i);

        size_t length;
        uint32_t lowest;

        if (lead < 0x80)
        {
            codePoint = lead;
            return 1;
        }

        if ((lead & 0xe0) == 0xc0)
        {
            length = 2;
            lowest = 0x80;
            codePoint = lead & 0x1f;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            length = 3;
            lowest = 0x800;
            codePoint = lead & 0x0f;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            length = 4;
            lowest = 0x10000;
            codePoint = lead & 0x07;
        }
        else
        {
            return 0;
        }

        if (i + length > text.size())
            return 0;

        for (size_t k = 1; k < length; ++k)
        {
            if ((byte (i + k) & 0xc0) != 0x80)
                return 0;

            codePoint = (codePoint << 6) | (byte (i + k) & 0x3f);
        }

        // Over-long forms, UTF-16 surrogates and values beyond Unicode are not text.
        if (codePoint < lowest || (codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff)
            return 0;

        return length;
    }

    bool printsAsTyped (uint32_t c) noexcept
    {
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return false; // C0 and C1 control characters, DEL

        // Marks that change the direction or the joining of the text around
        // them, or show nothing at all.
        if ((c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) ||
            c == 0x061c || c == 0xfeff)
            return false;

        return true;
    }
} // namespace

juce::String printableText (const std::string& bytes)
{
    std::string out;
    out.reserve (bytes.size());

    for (size_t i = 0; i < bytes.size();)
    {
        uint32_t codePoint = 0;
        const auto length = decodeUtf8 (bytes, i, codePoint);

        if (length > 0 && printsAsTyped (codePoint))
        {
            out.append (bytes, i, length);
            i += length;
            continue;
        }

        // Escapes every byte of a character that does not print, or the one
        // byte that is not UTF-8.
        for (size_t k = 0; k < std::max<size_t> (length, 1); ++k)
        {
            static constexpr char hex[] = "0123456789abcdef";
            const auto b = static_cast<unsigned char> (bytes[i + k]);
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0x0f];
        }

        i += std::max<size_t> (length, 1);
    }

    return juce::String::fromUTF8 (out.data(), static_cast<int> (out.size()));
}

juce::String quotedText (const std::string& bytes) { return "'" + printableText (bytes) + "'"; }
