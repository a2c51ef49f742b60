// A run of queries that nothing moves between, synced once. Private to the engine.
#pragma once

namespace engine {

/// While one is alive, ray queries read the bodies and colliders where they were when the
/// outermost batch began instead of syncing every transform again for each query. Only for
/// code that moves, adds and removes nothing between its queries (the AI driver's look-ahead
/// rays, cast one after another).
class QueryBatch {
public:
    QueryBatch();
    ~QueryBatch();
    QueryBatch(const QueryBatch&) = delete;
    QueryBatch& operator=(const QueryBatch&) = delete;
};

}  // namespace engine
