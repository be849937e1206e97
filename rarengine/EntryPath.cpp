// SPDX-License-Identifier: GPL-3.0-or-later
#include "EntryPath.h"

#include "EntryNames.h"

namespace rarengine {
namespace {

std::vector<std::string> Split(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        parts.push_back(path.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

std::string WithForwardSlashes(std::string s)
{
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

}  // namespace

std::optional<std::vector<std::string>> SanitizedComponents(const std::string& storedName)
{
    // A RAR 5 name is counted, not terminated, so it may hold a NUL; the system
    // would end the name there, and "..\0" would climb out. It ends there for
    // us too, as it does in the older headers.
    const std::string name = WithForwardSlashes(entrynames::Sanitise(storedName.substr(0, storedName.find('\0'))));
    // A ".." left after the sanitising is refused, as the ZIP job refuses it, not dropped.
    if (entrynames::ClimbsOut(name))
        return std::nullopt;
    std::vector<std::string> components;
    for (std::string& part : Split(name)) {
        if (!part.empty() && part != ".")
            components.push_back(std::move(part));
    }
    return components;
}

std::string JoinComponents(const std::vector<std::string>& components)
{
    std::string joined;
    for (const std::string& c : components) {
        if (!joined.empty())
            joined += '/';
        joined += c;
    }
    return joined;
}

}  // namespace rarengine
