// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZipEntryInfo.h"

void ZipEntryInfo::Clear()
{
    *this = ZipEntryInfo{};
}
