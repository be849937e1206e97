// SPDX-License-Identifier: GPL-3.0-or-later

// Under the address sanitizer: Qt's own threads can leave memory behind at exit,
// allocated from code built without frame pointers, where the fast unwinder stops
// after one frame inside Qt Core. Full stacks let the leak suppressions see which
// library made the allocation. Ignored in builds without the sanitizer. An object
// file, not a static library member: nothing refers to it, so an archive would
// drop it.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
