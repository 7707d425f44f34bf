// What a page supervisor (host/browser/PageSupervisor.h) tells the engine
// whose page it supervises to do. The engine implements it with its own
// calls and does what it is told at once; it decides none of it.
#pragma once

#include "host/browser/PageProblem.h"

#include <string>

namespace quarrow {

class SupervisedPage {
public:
    virtual ~SupervisedPage() = default;

    // Loads `address` into the page (a retry, or a page brought back in a
    // new process), as a top-frame navigation that raises the portal's
    // events as any other.
    virtual void loadAddress(const std::string& address) = 0;
    // Loads the page's document again where its address is not known.
    virtual void reloadPage() = 0;
    // Shows the launcher's own page for `problem` in the panel. It raises
    // none of the portal's events.
    virtual void showPanelPage(PageProblem problem) = 0;
    // The loading sign (PageSupervisor::loadingSign) has changed, appeared
    // or gone: draw the page again.
    virtual void redrawLoadingSign() = 0;
};

} // namespace quarrow
