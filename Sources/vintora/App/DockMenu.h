#pragma once

#include "VintoraCore/Records/Domain.h"

#include <QList>

class QMenu;

// Fills `menu` afresh with the first five sites of the vhosts file, each opening its address, and "New Site…". The
// order is the file's: neither the pins nor the recent links change it.
void fillDockMenu(QMenu& menu, const QList<Domain>& domains);
