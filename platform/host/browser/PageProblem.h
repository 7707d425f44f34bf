// Why the launcher's own page stands in the browser panel in place of a
// page of the portal's: the problems a page supervisor tells its engine to
// show (host/browser/PageSupervisor.h), each of which an engine shows as a
// page of its own (on WebKitGTK host/browser/webkit/PanelPages.h).
#pragma once

namespace quarrow {

enum class PageProblem {
    Refused,     // the server refused the connection
    Unreachable, // no route to the server, or no network
    NotFound,    // the server's name could not be resolved
    TimedOut,    // the server did not answer in time
    Certificate, // the server's certificate is not valid
    Crashed,     // the page's process kept ending
    Other,       // any other failure to load
};

} // namespace quarrow
