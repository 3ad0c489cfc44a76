#include "smt/la/fresh_var_provider.h"

#include "smt/la/term_mapper.h"

namespace drev::laz {

int32_t TermMapperFreshVarProvider::new_var()
{
    while (!free_ids.empty()) {
        const int32_t id = free_ids.back();
        free_ids.pop_back();
        // The mapper may have wound its counter back below this id since it
        // was released; it will hand the id out itself, so it is dropped.
        if (id < mapper->next_var) {
            mapper->pin(id);
            return id;
        }
    }
    const int32_t id = mapper->next_var++;
    mapper->pin(id);
    return id;
}

void TermMapperFreshVarProvider::release_var(int32_t id)
{
    mapper->unpin(id);
    free_ids.push_back(id);
}

} // namespace drev::laz
