/*
 * Builds the panel's own error pages and the loading sign's text. Each problem maps to an address
 * made of kScheme, a colon and a short name, and an address maps back to the problem's row, with
 * Other as the default. Every sentence and label comes from the program's string table through
 * LoadStringW, or from the English fallback when the table has no string at that id. html escapes
 * each text and places it into a fixed page with inline styles, so the page fetches nothing.
 */
#include "host/browser/webkit/PanelPages.h"

#include "win32/LibLoaderApi.h"
#include "win32/Utf8.h"
#include "win32/WinUser.h"

#include <glib.h>

#include <cstring>
#include <iterator>

namespace quarrow {

namespace {

// The ids of the program's string table kept for these pages.
constexpr unsigned kStringRefused = 150;
constexpr unsigned kStringUnreachable = 151;
constexpr unsigned kStringNotFound = 152;
constexpr unsigned kStringTimedOut = 153;
constexpr unsigned kStringCertificate = 154;
constexpr unsigned kStringOther = 155;
constexpr unsigned kStringCrashed = 156;
constexpr unsigned kStringRetry = 157;
constexpr unsigned kStringLoading = 158;
constexpr unsigned kStringRetriesItself = 159;

// One row per problem: the name that follows the colon in its address, the string id of its
// sentence, and the English sentence used when the table lacks that id.
struct ProblemName {
    PanelPages::Problem problem;
    const char* name;
    unsigned string;
    const char* fallback;
};

// Other must stay the last row: problemOf falls back to the last row when an address names no
// problem.
constexpr ProblemName kProblems[] = {
    {PanelPages::Problem::Refused, "refused", kStringRefused, "The server refused the connection."},
    {PanelPages::Problem::Unreachable, "unreachable", kStringUnreachable, "The server cannot be reached."},
    {PanelPages::Problem::NotFound, "not-found", kStringNotFound, "The server's address cannot be found."},
    {PanelPages::Problem::TimedOut, "timed-out", kStringTimedOut, "The server did not answer in time."},
    {PanelPages::Problem::Certificate, "certificate", kStringCertificate,
     "The server's certificate is not valid; the page was stopped."},
    {PanelPages::Problem::Crashed, "crashed", kStringCrashed, "The page stopped working several times."},
    {PanelPages::Problem::Other, "other", kStringOther, "The page cannot be shown."},
};

// A string of the program's string table in UTF-8, or `fallback`.
std::string text(unsigned id, const char* fallback)
{
    LPCWSTR resource = nullptr;
    // With a buffer length of 0, LoadStringW stores a pointer to the resource's read-only text,
    // which is not null-terminated, and returns its length in characters; this is why the copy
    // below is bounded by that length.
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&resource), 0);
    if (length <= 0 || !resource) return fallback;
    return Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(resource), static_cast<size_t>(length)));
}

std::string escaped(const std::string& s)
{
    // Escapes &, <, >, and both quote characters, so a translated text cannot break the markup;
    // the result is newly allocated and must be released with g_free.
    gchar* e = g_markup_escape_text(s.c_str(), -1);
    std::string out = e;
    g_free(e);
    return out;
}

const ProblemName& problemOf(const char* uri)
{
    // Takes the text after the first colon: "quarrow-panel:timed-out" matches TimedOut. A null
    // address, one without a colon, or one with an unknown name such as "quarrow-panel:retry" gets
    // Other's row.
    const char* name = uri ? std::strchr(uri, ':') : nullptr;
    if (name) {
        ++name;
        for (const ProblemName& p : kProblems) {
            if (std::strcmp(name, p.name) == 0) return p;
        }
    }
    return kProblems[std::size(kProblems) - 1];
}

} // namespace

std::string PanelPages::uriFor(Problem problem)
{
    for (const ProblemName& p : kProblems) {
        // For example, NotFound gives "quarrow-panel:not-found"; a problem that has no row falls
        // through to the Other address.
        if (p.problem == problem) return std::string(kScheme) + ":" + p.name;
    }
    return std::string(kScheme) + ":other";
}

std::string PanelPages::loadingText() { return text(kStringLoading, "Loading..."); }

std::string PanelPages::html(const char* uri)
{
    const ProblemName& problem = problemOf(uri);
    // A crash loop does not mend itself, so only that page does not promise
    // to try again on its own.
    const std::string second =
        problem.problem == Problem::Crashed ? std::string()
                                            : "<p class=\"quiet\">" +
                                                  escaped(text(kStringRetriesItself, "It will try again by itself.")) +
                                                  "</p>";
    // Quiet and plain, in the panel's dark colours; nothing is fetched.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
           "html,body{margin:0;height:100%;overflow:hidden;background:#1d1f24;color:#e8e4d8;"
           "font:15px sans-serif;-webkit-user-select:none;cursor:default}"
           "main{position:absolute;left:0;right:0;top:50%;transform:translateY(-50%);text-align:center;padding:0 40px}"
           "p{margin:0 0 14px}.quiet{color:#9a968c;font-size:13px}"
           "a{display:inline-block;margin-top:8px;padding:6px 26px;border:1px solid #c9a45c;border-radius:3px;"
           "color:#f0d9a0;text-decoration:none}a:hover{background:#2c2a26}"
           "</style></head><body><main><p id=\"problem\">" +
           escaped(text(problem.string, problem.fallback)) + "</p>" + second + "<a id=\"retry\" href=\"" + kRetryUri +
           "\">" + escaped(text(kStringRetry, "Retry")) + "</a></main></body></html>";
}

} // namespace quarrow
