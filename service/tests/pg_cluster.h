// A throwaway PostgreSQL cluster for the service's suites: initdb and
// pg_ctl into a new folder under the system's temporary folder, reached by a
// Unix socket in that folder only (no TCP port). PostgreSQL refuses to run
// as root, so under root the server runs as the unprivileged user "nobody".
//
// The cluster holds a template database with every migration applied; each
// test gets a fresh copy of it.
#pragma once

#include <string>

namespace pw::test::pg_cluster {

// Starts a cluster and answers its folder. Throws with the server's log when
// it does not come up.
std::string start();

// Stops the cluster in `folder` by its postmaster's PID and removes the folder.
void stop(const std::string& folder);

// A connection URI for `database` in the cluster in `folder`.
std::string uri(const std::string& folder, const std::string& database);

// A new database copied from the migrated template (or from another
// template: "template0" gives one without the schema); answers its name.
std::string create_database(const std::string& folder, const std::string& from = "pw_template");
void drop_database(const std::string& folder, const std::string& database);

// The name of the template that create_database copies.
inline constexpr const char* kTemplate = "pw_template";

}  // namespace pw::test::pg_cluster
