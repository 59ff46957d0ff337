/*
 * Fills a property set with fixed provider settings and the caller's login, catalog and server.
 */
#pragma once

#include <string>

#include "platform/db/connection_string.h"

// The connection properties the tool's connection string gives the SQL Server provider.
inline quillan::db::ConnectionProperties SqlServerProps(const std::string& source, const std::string& user,
                                                        const std::string& password,
                                                        const std::string& catalog = "master") {
    quillan::db::ConnectionProperties p;
    p.set("Provider", "SQLOLEDB.1");
    p.set("Persist Security Info", "False");
    p.set("User ID", user);
    // The password goes in as it is, without QuoteConnectionValue, because no connection text gets
    // parsed on this path.
    p.set("PassWord", password);
    p.set("Initial Catalog", catalog);
    p.set("Data Source", source);
    return p;
}
