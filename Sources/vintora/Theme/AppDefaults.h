#pragma once

class QSettings;

// The app's own preferences, under keys beginning "vn.". Main thread only.
QSettings& appDefaults();
