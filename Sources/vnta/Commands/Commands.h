#pragma once

#include "vnta/Command.h"

// The handlers of the command table, each over the live services of this Mac.
namespace Commands {

int list(const Invocation& invocation);
int stats(const Invocation& invocation);
int info(const Invocation& invocation);

int add(const Invocation& invocation);
// The site import, or the database import for `vnta import <name> <file.sql|file.sql.gz>`.
int import(const Invocation& invocation);
int remove(const Invocation& invocation);

int ssl(const Invocation& invocation);
int open(const Invocation& invocation);
int restart(const Invocation& invocation);
int audit(const Invocation& invocation);
int permissions(const Invocation& invocation);

int activate(const Invocation& invocation);
int privileges(const Invocation& invocation);
int databaseAccounts(const Invocation& invocation);

int nginx(const Invocation& invocation);
int server(const Invocation& invocation);
int php(const Invocation& invocation);
int logs(const Invocation& invocation);
int opcache(const Invocation& invocation);

int mail(const Invocation& invocation);
int backup(const Invocation& invocation);
int restore(const Invocation& invocation);
int dump(const Invocation& invocation);
int proxy(const Invocation& invocation);
int stack(const Invocation& invocation);

int eject(const Invocation& invocation);
int renameFolder(const Invocation& invocation);

// `vnta template`: the site templates.
int templates(const Invocation& invocation);

} // namespace Commands
