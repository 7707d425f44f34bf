/* The start-up timeline's marks, compiled in only for the benchmarks' build
 * (the CMake option QUARROW_STARTUP_TRACE, off by default and in the
 * package): the shipped program keeps no trace and reads nothing to turn one
 * on. In that build each mark writes one line to standard error,
 *
 *   quarrow-mark NAME MILLISECONDS
 *
 * with the time on CLOCK_MONOTONIC, the clock bench/screen_probe.c starts
 * its watch on just before it runs the program, so that every mark of the
 * program, of its WebKit processes and of the screen lands on one time line
 * from exec (bench/real_screen.sh puts them together). Otherwise a mark is
 * nothing at all.
 *
 * Written for C and C++ alike, since the bare web view the launcher is set
 * against (bench/bare_webview.c) carries the same marks.
 */
#pragma once

#ifdef QUARROW_STARTUP_TRACE

#include <stdio.h>
#include <time.h>
#include <unistd.h>

/* A mark at `ms` on the monotonic clock, in one write, so that the lines
 * of several threads or processes on the same standard error never
 * interleave. */
static inline void quarrow_startup_mark_at(const char* name, double ms)
{
    char line[128];
    const int n = snprintf(line, sizeof line, "quarrow-mark %s %.3f\n", name, ms);
    if (n > 0 && (size_t)n < sizeof line) {
        ssize_t ignored = write(2, line, (size_t)n);
        (void)ignored;
    }
}

/* A mark now. */
static inline void quarrow_startup_mark(const char* name)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    quarrow_startup_mark_at(name, (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6);
}
#define QUARROW_STARTUP_MARK(name) quarrow_startup_mark(name)

#else

#define QUARROW_STARTUP_MARK(name) ((void)0)

#endif
