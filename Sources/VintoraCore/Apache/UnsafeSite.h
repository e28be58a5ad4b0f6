#pragma once

#include "VintoraCore/Support/Error.h"

// A site that cannot be written into configuration as it is, found before anything was written; the message says
// which and why.
class UnsafeSite : public Error {
public:
    explicit UnsafeSite(QString message)
        : Error(std::move(message), Written::nothing)
    {
    }
};
