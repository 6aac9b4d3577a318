#pragma once

// Debian's Qt is not built with ThreadSanitizer. Work that Qt hands to its own
// pooled threads (the file dialog's directory reading, image work while a
// window is shown and moved) then shows up as races between two of Qt's own
// frames without symbols, which no suppression can single out without hiding
// all of Qt Core. A test that needs such work skips in the ThreadSanitizer
// build only; the other builds run it.

#include <QTest>

#if defined(__SANITIZE_THREAD__)
#define QUOVEX_SKIP_UNDER_TSAN(why) QSKIP(why)
#else
#define QUOVEX_SKIP_UNDER_TSAN(why) static_cast<void>(0)
#endif
