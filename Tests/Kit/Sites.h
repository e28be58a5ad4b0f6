#pragma once

#include "VintoraCore/Records/Domain.h"

// A site by the two things most tests care about: its name and the folder it serves.
inline Domain site(const QString& name, const QString& path)
{
    return Domain{.name = name, .path = path};
}
