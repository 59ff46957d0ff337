/*
 * Creates the shared context at first use, and its connection on demand, also after a disconnect
 * has released it.
 */
#include "engine/run_context.h"

namespace quillan {

RunContext& Run() {
    static RunContext context;
    return context;
}

db::Connection& UseServerConnection() {
    RunContext& run = Run();
    if (!run.ServerConnection) run.ServerConnection = std::make_unique<db::Connection>();
    return *run.ServerConnection;
}

}  // namespace quillan
