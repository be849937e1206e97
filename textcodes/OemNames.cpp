// SPDX-License-Identifier: GPL-3.0-or-later
#include "OemNames.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace textcodes {

namespace {

// Picks a code page for a locale name from a fixed table and converts bytes in that code page to
// UTF-8 through iconv. The environment lookup hands its locale to the table lookup, whose result
// suits the decoder's constructor. The decoder keeps one iconv descriptor for its lifetime and
// resets it at the start of each conversion. This constant is the value iconv_open returns on
// failure.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

struct LanguageCodePage {
    std::string_view language;  // "ll", or "ll_TT" where the territory decides
    const char* codePage;
};

constexpr LanguageCodePage kCodePages[] = {
    {"ru", "CP866"},
    {"uk", "CP866"},
    {"be", "CP866"},
    {"ja", "CP932"},
    {"zh_CN", "CP936"},
    {"zh_SG", "CP936"},
    {"zh_TW", "CP950"},
    {"zh_HK", "CP950"},
    {"ko", "CP949"},
    {"el", "CP737"},
    {"de", "CP850"},
    {"fr", "CP850"},
    {"es", "CP850"},
    {"it", "CP850"},
    {"pt", "CP850"},
    {"nl", "CP850"},
    {"da", "CP850"},
    {"sv", "CP850"},
    {"nb", "CP850"},
    {"nn", "CP850"},
    {"no", "CP850"},
    {"fi", "CP850"},
    {"is", "CP850"},
    {"ca", "CP850"},
    {"cs", "CP852"},
    {"pl", "CP852"},
    {"hu", "CP852"},
    {"sk", "CP852"},
    {"sl", "CP852"},
    {"hr", "CP852"},
    {"ro", "CP852"},
    {"lt", "CP775"},
    {"lv", "CP775"},
    {"et", "CP775"},
    {"tr", "CP857"},
    {"he", "CP862"},
};

void AppendReplacement(std::string& out)
{
    out += "\xEF\xBF\xBD";
}

}  // namespace

std::string OemCodePageForLocale(std::string_view locale)
{
    const std::size_t end = locale.find_first_of(".@");
    const std::string_view name = locale.substr(0, end);
    const std::string_view language = name.substr(0, name.find('_'));
    for (const LanguageCodePage& entry : kCodePages) {
        // "zh_TW.UTF-8" gives the name "zh_TW" and the language "zh", so the CP950 row matches,
        // while "pt_BR" matches on "pt". A bare "zh" row placed ahead of the territory rows would
        // win over them.
        if (entry.language == name || entry.language == language)
            return entry.codePage;
    }
    return "CP437";
}

std::string OemCodePageFromEnvironment()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset, and the next one is tried.
        if (value && *value)
            return OemCodePageForLocale(value);
    }
    return "CP437";
}

OemDecoder::OemDecoder(const std::string& codePage) : m_iconv(iconv_open("UTF-8", codePage.c_str()))
{
    if (m_iconv == kNoConverter)
        m_iconv = iconv_open("UTF-8", "CP437");
}

OemDecoder::~OemDecoder()
{
    if (m_iconv != kNoConverter)
        iconv_close(m_iconv);
}

std::string OemDecoder::Decode(std::string_view bytes)
{
    std::string out;
    if (m_iconv == kNoConverter) {
        for (char c : bytes) {
            // char may be signed; without the cast, bytes from 0x80 up could pass as ASCII.
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                AppendReplacement(out);
        }
        return out;
    }
    // The descriptor is shared between calls, so conversion state left by an earlier name is
    // cleared first.
    iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buffer(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outNext = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t done = iconv(m_iconv, &in, &inLeft, &outNext, &outLeft);
        // iconv can convert a valid prefix and then fail, so the prefix is kept before the result
        // is looked at.
        out.append(buffer.data(), static_cast<std::size_t>(outNext - buffer.data()));
        if (done != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // An invalid or cut-off sequence: one byte stands for it, and decoding goes on after it.
        AppendReplacement(out);
        // On a bad sequence iconv leaves in at its first byte; without this step the loop would
        // meet it forever.
        ++in;
        --inLeft;
        iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace textcodes
