#pragma once

#include "VintoraCore/Apache/ExistingSites.h"
#include "VintoraCore/Records/Domain.h"

#include <functional>

class QMenu;

// The context menus of the sidebar's rows: which items a row offers, in which order, and when they are off. Opening,
// revealing and copying are done here; what changes the window's state is the caller's.
struct SiteMenuActions {
    std::function<void()> togglePin;
    std::function<void()> edit;
    std::function<void()> remove;
};

// `onRecord`: the site has an offload record, so it is not deleted, and its folder counts as present.
void fillSiteMenu(QMenu& menu, const Domain& site, bool onRecord, const SiteMenuActions& actions);

// Each item is offered only where it can act; `import` is offered only when the host can be imported as it is.
void fillUnmanagedMenu(QMenu& menu, const ExistingSite& site, std::function<void()> import);
