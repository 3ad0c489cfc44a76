// The unroller that the SMT solver factories make: a leaf of the model's
// graph stands for a theory atom or a Boolean term, and its copy at a step
// is that term over the timed copies of its variables (x at step 3 is
// x.at3, x' at step 2 is x.at3 too), turned back into a literal of the
// model's graph. The copies come from an implicit-abstraction abstractor
// whose abstraction stays idle; its timed copies and their origins are
// open to the unroller's users.
#pragma once

#include <cstddef>
#include <memory>

#include "ic3engines/unroller.h"

namespace drev::ic3 {

class SmtModelManager;
class SmtSystem;
class SmtAbstractor;

class SmtAbstractorUnroller : public Unroller {
public:
    explicit SmtAbstractorUnroller(SmtModelManager &model);
    ~SmtAbstractorUnroller() override;

    // The timed copies made so far (find_at_time, timed_var, origin_of).
    SmtAbstractor &abstractor();

protected:
    AigLiteral var_at_time(const AigNode *leaf, std::int32_t step) override;
    AigLiteral untime_leaf(const AigNode *leaf) override;

private:
    // The model's variables again when an encoding added some.
    void refresh();

    SmtModelManager &smt_;
    std::unique_ptr<SmtSystem> sys_;
    std::unique_ptr<SmtAbstractor> abs_;
    std::size_t known_state_ = 0, known_inputs_ = 0;
};

} // namespace drev::ic3
