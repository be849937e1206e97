// SPDX-License-Identifier: GPL-3.0-or-later
// The same job on a worker that has no progress window, reported as the
// window would report it.
#pragma once

#include "BenchOptions.h"

class BenchReport;

int RunWithoutWindow(const BenchOptions& options, bool sourceIsFile, BenchReport& report);
