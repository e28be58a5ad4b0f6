#pragma once

// The version of the system, as the settings show it and the acceptance of the terms records it.
namespace AppVersion {

inline constexpr auto version = "0.304";
inline constexpr auto buildDate = "2026-12-15";
inline constexpr auto buildYear = "2026";
inline constexpr auto creator = "Vintora Software";

} // namespace AppVersion
