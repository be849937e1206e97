// SPDX-License-Identifier: GPL-3.0-or-later
// Names stored in the OEM code page of the Windows that made the archive,
// guessed from the user's language, decoded to UTF-8 with iconv.
#pragma once

#include <string>
#include <string_view>

#include <iconv.h>

namespace textcodes {

// The OEM code page for a locale name such as "ru_RU.UTF-8" ("CP437" for C,
// English and any language without its own).
std::string OemCodePageForLocale(std::string_view locale);

// The code page for this process's language: LC_ALL, else LC_CTYPE, else LANG.
std::string OemCodePageFromEnvironment();

class OemDecoder {
public:
    // A code page iconv does not know falls back to CP437.
    explicit OemDecoder(const std::string& codePage);
    ~OemDecoder();
    OemDecoder(const OemDecoder&) = delete;
    OemDecoder& operator=(const OemDecoder&) = delete;

    // The whole name at once, since in the double-byte code pages a trail byte
    // can be 0x5C ("\"). A byte that cannot be decoded becomes U+FFFD.
    std::string Decode(std::string_view bytes);

private:
    iconv_t m_iconv;
};

}  // namespace textcodes
