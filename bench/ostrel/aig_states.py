"""An explicit-state judge of small AIGER models: every reachable state is
enumerated, so safety and justice verdicts are exact, whatever engine or
heuristic produced the verdict being judged.

A state is the tuple of latch values; a step is a state and an input vector
with every constraint true. The inputs are evaluated all at once: each
signal is an integer whose bit k is its value under input vector k.

  model = compare_abc.Aiger(path)
  j = Judge(model)           # refuses models past MAX_STATE_BITS
  j.bad_depth(lit)           # fewest steps to a bad step, or None: safe
  j.fair_lasso(lits)         # True when an infinite path (constraints true
                             # on every step) meets every lit infinitely often
  j.replay(witness, kind, target)   # None, or why the witness is no witness
"""
import itertools

MAX_STATE_BITS = 12
MAX_INPUT_BITS = 6


class Judge:
    def __init__(self, model):
        if len(model.latches) > MAX_STATE_BITS or len(model.inputs) > MAX_INPUT_BITS:
            raise ValueError("too many latches or inputs for explicit states")
        self.m = model
        self.ni = len(model.inputs)
        self.width = 1 << self.ni
        self.ones = (1 << self.width) - 1
        # bit k of input i's mask: bit i of k
        self.input_masks = []
        for i in range(self.ni):
            mask = 0
            for k in range(self.width):
                if k >> i & 1:
                    mask |= 1 << k
            self.input_masks.append(mask)
        self._cache = {}

    def _eval(self, state):
        """The value of every variable in the step from `state`, over all
        input vectors at once."""
        got = self._cache.get(state)
        if got is not None:
            return got
        m = self.m
        val = {0: 0}
        for (lat, _, _), x in zip(m.latches, state):
            val[lat >> 1] = self.ones if x else 0
        for inp, mask in zip(m.inputs, self.input_masks):
            val[inp >> 1] = mask
        lit = self._lit_of(val)
        for lhs, r0, r1 in m.ands:
            val[lhs >> 1] = lit(r0) & lit(r1)
        ok = self.ones
        for c in m.constraints:
            ok &= lit(c)
        nexts = [lit(nxt) for _, nxt, _ in m.latches]
        got = (val, ok, nexts)
        if len(self._cache) < 1 << 16:
            self._cache[state] = got
        return got

    def _lit_of(self, val):
        ones = self.ones

        def lit(x):
            v = val[x >> 1]
            return v ^ ones if x & 1 else v
        return lit

    def signal(self, state, x):
        """The mask of input vectors under which literal x is true at state."""
        val, _, _ = self._eval(state)
        return self._lit_of(val)(x)

    def successors(self, state):
        """[(input vector, next state)] over the steps allowed at state."""
        _, ok, nexts = self._eval(state)
        out = []
        for k in range(self.width):
            if ok >> k & 1:
                out.append((k, tuple(n >> k & 1 for n in nexts)))
        return out

    def initial_states(self):
        choices = []
        for lat, _, reset in self.m.latches:
            choices.append((0, 1) if reset not in (0, 1) else (reset,))
        return list(itertools.product(*choices))

    def reachable(self):
        """{state: depth} of every state that starts a step or is reached
        by allowed steps from an initial state."""
        if hasattr(self, "_reach"):
            return self._reach
        depth = {s: 0 for s in self.initial_states()}
        frontier = list(depth)
        d = 0
        while frontier:
            d += 1
            nxt = []
            for s in frontier:
                for _, t in self.successors(s):
                    if t not in depth:
                        depth[t] = d
                        nxt.append(t)
            frontier = nxt
        self._reach = depth
        return depth

    def bad_depth(self, bad):
        """The fewest steps before a step with `bad` true and every
        constraint true (0: in an initial step); None when there is none."""
        best = None
        for s, d in self.reachable().items():
            _, ok, _ = self._eval(s)
            if ok & self.signal(s, bad) and (best is None or d < best):
                best = d
        return best

    def fair_lasso(self, lits):
        """Whether some reachable cycle of allowed steps has, for every
        literal, a step on it with that literal true."""
        reach = self.reachable()
        edges = {s: self.successors(s) for s in reach}
        for comp in sccs(list(reach), lambda s: [t for _, t in edges[s]]):
            inside = set(comp)
            masks = [0] * len(lits)
            internal = False
            for s in comp:
                allowed = 0
                for k, t in edges[s]:
                    if t in inside:
                        allowed |= 1 << k
                if not allowed:
                    continue
                internal = True
                for i, x in enumerate(lits):
                    masks[i] |= self.signal(s, x) & allowed
            if internal and all(masks):
                return True
        return False

    def replay(self, steps, loop, target):
        """Checks a witness: steps are {variable: value} maps (latches of
        step 0 and inputs of each step; a latch with a reset must keep it),
        loop None for a path that must end in a step with literal `target`
        true, else the step to which a lasso returns, where target is the
        list of literals that must each be true on some step of the loop.
        Constraints hold on every step. Values the witness leaves out are
        tried both ways: the witness is good when some completion is."""
        m = self.m
        if not steps:
            return "empty witness"
        start = []
        for lat, _, reset in m.latches:
            v = lat >> 1
            given = steps[0].get(v)
            if reset in (0, 1):
                if given is not None and given != reset:
                    return "step 0 gives latch %d a value its reset excludes" % v
                start.append((reset,))
            else:
                start.append((given,) if given is not None else (0, 1))
        in_vars = [i >> 1 for i in m.inputs]

        def inputs_of(k):
            """The mask of input vectors that agree with step k's values."""
            allowed = self.ones
            for i, v in enumerate(in_vars):
                x = steps[k].get(v)
                if x is not None:
                    allowed &= self.input_masks[i] if x else self.input_masks[i] ^ self.ones
            return allowed

        # the states a completion can be in before each step
        frontier = {s: None for s in itertools.product(*start)}
        paths = [frontier]
        for k in range(len(steps)):
            allowed = inputs_of(k)
            nxt = {}
            for s in paths[-1]:
                _, ok, nexts = self._eval(s)
                mask = ok & allowed
                if loop is None and mask & self.signal(s, target):
                    return None
                for b in range(self.width):
                    if mask >> b & 1:
                        nxt.setdefault(tuple(n >> b & 1 for n in nexts), s)
            if not nxt:
                return "no completion of step %d keeps the constraints true" % k
            paths.append(nxt)
        if loop is None:
            return "no completion of the witness meets a bad step with the constraints true"
        if not 0 <= loop < len(steps):
            return "loop step %d outside the %d steps" % (loop, len(steps))
        # a lasso: some completion returns after the last step to the state
        # it had before step `loop`, meeting every literal on the loop. The
        # states are few, so the completions are searched exhaustively. A
        # witness whose last step repeats the loop's first state is read
        # both ways round: the loop ends before the last step, or it starts
        # one step after `loop`.
        why = self._lasso(steps, loop, target, inputs_of, start)
        if why is None or why.startswith("unjudged"):
            return why
        for alt_steps, alt_loop in ((steps[:-1], loop), (steps, loop + 1)):
            if 0 <= alt_loop < len(alt_steps):
                if self._lasso(alt_steps, alt_loop, target, inputs_of, start) is None:
                    return None
        return why

    def _lasso(self, steps, loop, lits, inputs_of, start):
        n = len(steps)
        # the latch values the witness gives after step 0 must agree too
        latch_vars = [lat >> 1 for lat, _, _ in self.m.latches]

        def agrees(k, s):
            return all(steps[k].get(v, x) == x for v, x in zip(latch_vars, s))

        for s0 in itertools.product(*start):
            stack = [(0, s0, [])]
            budget = 200000
            while stack:
                budget -= 1
                if budget < 0:
                    return "unjudged: too many completions of the lasso"
                k, s, trace = stack.pop()
                if k == n:
                    if s != trace[loop][0] or not all(agrees(j, st) for j, (st, _) in enumerate(trace)):
                        continue
                    if all(any(self.signal(st, x) >> b & 1 for st, b in trace[loop:]) for x in lits):
                        return None
                    continue
                _, ok, nexts = self._eval(s)
                mask = ok & inputs_of(k)
                for b in range(self.width):
                    if mask >> b & 1:
                        stack.append((k + 1, tuple(x >> b & 1 for x in nexts), trace + [(s, b)]))
        return "no completion of the lasso returns to step %d meeting every justice literal" % loop


def sccs(nodes, succ):
    """Tarjan's strongly connected components, iteratively."""
    index, low, on, stack, out = {}, {}, set(), [], []
    counter = 0
    for root in nodes:
        if root in index:
            continue
        work = [(root, iter(succ(root)))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on.add(root)
        while work:
            v, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter
                    counter += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(succ(w))))
                    advanced = True
                    break
                if w in on:
                    low[v] = min(low[v], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[v])
            if low[v] == index[v]:
                comp = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.append(w)
                    if w == v:
                        break
                out.append(comp)
    return out
