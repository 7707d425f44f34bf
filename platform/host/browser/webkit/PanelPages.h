// The pages the launcher shows in its browser panel in place of a page it
// could not show: a load that failed (the portal refused, could not be
// found or reached, took too long, or offered a certificate that is not
// valid) and a page whose web process keeps dying. Each says in one sentence
// what went wrong and carries a retry button. They are the platform's own
// pages, as a browser's own error pages are: served by the web context under
// a scheme of their own (kScheme) that web pages can neither load nor link
// to, so they never take part in the hand-off: no event of the portal's is
// raised for them, and they have no window.external.
//
// Their texts are string resources of the program, in the program's
// language, at the ids 150-169 that the resource script keeps for the
// platform's pages (res/resource.h); a program without them gets the short
// English texts here.
//
// Also the text of the quiet loading sign the engine draws over a slow
// first page.
#pragma once

#include "host/browser/PageProblem.h"

#include <cstring>
#include <string>

namespace quarrow {

class PanelPages {
public:
    static constexpr const char* kScheme = "quarrow-panel";
    // What the retry button navigates to; the engine takes it as a retry
    // and never loads it.
    static constexpr const char* kRetryUri = "quarrow-panel:retry";

    // The problems these pages explain (host/browser/PageProblem.h).
    using Problem = PageProblem;

    // The address of the page for `problem`.
    static std::string uriFor(Problem problem);
    // Whether an address is one of these pages (or the retry). WebKit
    // gives schemes in lower case. Inline: the web-process extension asks
    // it too.
    static bool isPanelUri(const char* uri)
    {
        const size_t n = std::strlen(kScheme);
        return uri && std::strncmp(uri, kScheme, n) == 0 && uri[n] == ':';
    }
    // The page's HTML for an address of kScheme; the page for Other when
    // the address names no problem.
    static std::string html(const char* uri);
    // The loading sign's text, UTF-8.
    static std::string loadingText();
};

} // namespace quarrow
