#include "smt/la/fresh_var_provider.h"

#include "smt/la/term_mapper.h"

namespace drev::laz {

int32_t TermMapperFreshVarProvider::new_var()
{
    while (!free_ids.empty()) {
        const int32_t id = free_ids.back();
        free_ids.pop_back();
        // A released id stays pinned, so the mapper cannot wind its counter
        // back below it and hand it to a term meanwhile. An id at or above
        // the counter is stale all the same (the counter was set back past
        // the pin): the mapper will hand it out itself, so it is dropped.
        if (id < mapper->next_var) return id;
        mapper->unpin(id);
    }
    const int32_t id = mapper->next_var++;
    mapper->pin(id);
    return id;
}

// The id keeps its pin while it waits for reuse: were it unpinned, retracting
// atoms could wind the mapper's counter back below it, the mapper could give
// it to a new term, and the next new_var would hand the same id out again as
// a fresh variable (two variables under one id: wrong answers).
void TermMapperFreshVarProvider::release_var(int32_t id) { free_ids.push_back(id); }

} // namespace drev::laz
