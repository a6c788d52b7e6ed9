#pragma once

// How long a test waits on real work (a child process, a request, a window, another thread)
// before it takes it for a hang. The suite runs its programs side by side on machines busy
// with other work, so this is far above what the work takes on an idle machine: only a hang
// reaches it. Speed itself is measured by scripts/bench, never by a test.
inline constexpr int kHangLimitMs = 60000;
