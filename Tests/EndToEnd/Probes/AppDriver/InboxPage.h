#pragma once

// What the driver asks of the inbox's page. It lives in a plug-in of its own, the one part of the driver that links the
// web engine, and the driver loads it only once the app has shown its inbox: so the driver starts as the app does,
// without the engine, and the app's own loading of the engine is what the inbox tests go through.
//
//   loaded           "yes" once the first page has arrived in full, else "no"
//   url              the address the inbox shows
//   text             the text of the page
//   click TEXT       clicks with the mouse the first link of the page that holds TEXT
//   follow URL       clicks with the mouse a link to URL put into the page
//   run SCRIPT       runs SCRIPT in the page, as a page's own script

#include <QString>

class QWidget;

struct InboxAnswer {
    bool ok = false;
    // What was found, or why it failed.
    QString text;
};

// `view` is the app's web view of the inbox.
using InboxCommand = void (*)(QWidget& view, const QString& command, const QString& argument, InboxAnswer& answer);
inline constexpr char inboxCommandSymbol[] = "inboxCommand";
