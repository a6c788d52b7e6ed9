#pragma once

// Gives the views what only start-up knows: the route table (with its bindings) and the
// error view's restart of the services. Runs before the first view is built.
namespace ViewWiring {
void connect();
} // namespace ViewWiring
