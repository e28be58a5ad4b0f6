/*
 * Joins the caller's text and the errno's description: "open: Permission denied".
 */
#include "VintoraCore/Platform/SystemFailure.h"

#include <cstring>

SystemFailure::SystemFailure(const std::string& what, int code)
    : std::runtime_error(what + ": " + std::strerror(code))
    , m_code(code)
{
}
